// The codec against outputs recorded from Go for the same inputs.
#include <gtest/gtest.h>

#include <string>

#include "codec/json_text.hpp"
#include "codec/yaml.hpp"
#include "codec/go_reference_cases.hpp"
#include "zuziradi/codec.hpp"

namespace zuziradi::codec::testing {
namespace {

template <class Convert>
void checkTable(const GoCase* begin, const GoCase* end, Convert convert) {
  for (const GoCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(::testing::Message() << "input: " << ::testing::PrintToString(std::string(c->input)));
    Result<std::string> got = convert(c->input);
    if (c->ok) {
      ASSERT_TRUE(got.ok()) << got.error().message();
      EXPECT_EQ(*got, c->output);
    } else {
      ASSERT_FALSE(got.ok()) << *got;
      EXPECT_EQ(got.error().message(), c->output);
    }
  }
}

TEST(GoReference, YamlToJson) {
  checkTable(std::begin(kYamlToJson), std::end(kYamlToJson), [](std::string_view in) { return YAMLToJSON(in); });
}

TEST(GoReference, JsonToYaml) {
  checkTable(std::begin(kJsonToYaml), std::end(kJsonToYaml), [](std::string_view in) { return JSONToYAML(in); });
}

Result<std::string> reformat(std::string_view in, int indent) {
  auto doc = ParseJson(in);
  if (!doc.ok()) return doc.error();
  return EncodeJson(*doc, indent);
}

TEST(GoReference, JsonCompact) {
  checkTable(std::begin(kJsonCompact), std::end(kJsonCompact), [](std::string_view in) { return reformat(in, 0); });
}

TEST(GoReference, JsonIndented) {
  checkTable(std::begin(kJsonIndent2), std::end(kJsonIndent2), [](std::string_view in) { return reformat(in, 2); });
}

}  // namespace
}  // namespace zuziradi::codec::testing
