// TOML as BurntSushi's encoder writes it, for values that toToml gets
// (expectations recorded from Helm's toToml in Go).
#include <gtest/gtest.h>

#include <string>

#include "codec/json_text.hpp"
#include "toml/toml.hpp"

namespace zuziradi::toml {
namespace {

// A template value from JSON, integers kept as Go ints (as dict and list
// give them in templates).
tmpl::Value ValueOf(std::string_view json) {
  auto doc = codec::ParseJson(json);
  EXPECT_TRUE(doc.ok()) << json;
  return tmpl::Value::FromJson(*doc, gostd::fmt::JsonView{gostd::fmt::JsonView::Numbers::Int, false});
}

TEST(Toml, EncodesAsTheGoEncoder) {
  const struct {
    const char* json;
    const char* toml;  // or the error
  } cases[] = {
      {R"({"a":[{"x":null,"y":1,"z":2}]})", "[[a]]\n  y = 1\n  z = 2\n"},
      {R"({"m":{"k":[{"a":1,"b":null},{"c":{}}]}})", "[m]\n\n  [[m.k]]\n    a = 1\n\n  [[m.k]]\n    [m.k.c]\n"},
      {R"({})", ""},
      {R"("text")", "toml: top-level values must be Go maps or structs"},
      {R"([1,2])", "toml: top-level values must be Go maps or structs"},
      {R"({"a":[1,null]})", "toml: cannot encode array with nil element"},
  };
  for (const auto& c : cases) {
    auto text = EncodeToml(ValueOf(c.json));
    EXPECT_EQ(text.ok() ? *text : text.error().message(), c.toml) << c.json;
  }
}

}  // namespace
}  // namespace zuziradi::toml
