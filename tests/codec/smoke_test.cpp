/*
 * Checks that one small YAML text parses and prints as JSON, with yes becoming true.
 */
#include <gtest/gtest.h>

#include "codec/codec.hpp"

namespace zuziradi::codec {
namespace {
TEST(Smoke, RoundTrip) {
  auto doc = ParseYaml("a: 1\nb: [x, yes]\n");
  ASSERT_TRUE(doc.ok()) << doc.error().message();
  EXPECT_EQ(WriteJson(*doc), R"({"a":1,"b":["x",true]})");
}
}  // namespace
}  // namespace zuziradi::codec
