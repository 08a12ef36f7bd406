// JSON and YAML texts of the model records.
#include <gtest/gtest.h>

#include <limits>

#include "zuziradi/model.hpp"

namespace zuziradi {
namespace {

// The tests here go through the public text functions, whose results hold either a value or an
// error and are checked before use where a failure would hide its message. YAML output sorts the
// keys, so alias comes first, while JSON output keeps the written order with name first.
TEST(ModelText, EmptyPackageMetaYamlKeysSorted) {
  auto yaml = ToYaml(PackageMeta{});
  ASSERT_TRUE(yaml.ok()) << yaml.error().message();
  EXPECT_EQ(*yaml, "alias: \"\"\nappVersion: \"\"\nlogo: {}\nname: \"\"\nprovider: {}\nversion: \"\"\n");
}

TEST(ModelText, JsonEscapesHtmlCharacters) {
  PackageMeta meta;
  meta.Name = "<a&b>";
  EXPECT_EQ(*ToJson(meta),
            R"({"name":"\u003ca\u0026b\u003e","appVersion":"","version":"","alias":"","logo":{},"provider":{}})");
}

TEST(ModelText, JsonIndented) {
  // The second argument is the indent width. The text ends at the closing brace, without the final
  // newline that the YAML texts have.
  EXPECT_EQ(*ToJson(PackageReference{"n", "1"}, 2), "{\n  \"name\": \"n\",\n  \"version\": \"1\"\n}");
}

TEST(ModelText, RawBytesRoundTripAsBase64) {
  ServicePackage pack;
  std::string bytes;
  // Every byte value occurs once, including zero and sequences that are not valid UTF-8, so a path
  // that treats the bytes as text would damage them.
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  pack.Raw.assign(bytes);
  std::string json = *ToJson(pack);
  // Only the raw member is searched for, as other keys surround it. 256 bytes are 85 groups of
  // three and one byte left over, which gives 344 base64 characters ending in "==".
  EXPECT_NE(json.find(R"("raw":"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==")"),
            std::string::npos);
  auto back = FromJson<ServicePackage>(json);
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_EQ(back->Raw.data(), bytes);
  // The same record goes through YAML too, because that reader and writer have to carry the base64
  // text unchanged as well.
  auto yaml = ToYaml(pack);
  ASSERT_TRUE(yaml.ok());
  auto fromYaml = FromYaml<ServicePackage>(*yaml);
  ASSERT_TRUE(fromYaml.ok()) << fromYaml.error().message();
  EXPECT_EQ(fromYaml->Raw.data(), bytes);
}

TEST(ModelText, DescriptorValueAsYamlMapping) {
  Descriptor d;
  d.Path = "spec.size";
  // The keys are given as b, a. YAML sorts them inside the nested value too, while JSON keeps them
  // as given, so the two expected texts differ in order.
  d.Value.set(Json::parse(R"({"b":1,"a":["x"]})"));
  auto yaml = ToYaml(d);
  ASSERT_TRUE(yaml.ok());
  EXPECT_EQ(*yaml, "path: spec.size\nvalue:\n  a:\n  - x\n  b: 1\n");
  EXPECT_EQ(*ToJson(d), R"({"path":"spec.size","value":{"b":1,"a":["x"]}})");

  auto back = FromYaml<Descriptor>("path: p\nvalue:\n  size: 3\n");
  ASSERT_TRUE(back.ok()) << back.error().message();
  ASSERT_FALSE(back->Value.empty());
  EXPECT_EQ(*ToJson(*back), R"({"path":"p","value":{"size":3}})");
}

TEST(ModelText, NullAndEmptyListsSurviveTheTexts) {
  ServicePackage pack;
  // DeepCopy turns the null Resources list into an empty one, so the original writes null and the
  // copy writes []. Raw is not changed this way: the copy still writes it as null.
  ServicePackage copy = pack.DeepCopy();
  EXPECT_NE(ToJson(pack)->find(R"("resources":null)"), std::string::npos);
  EXPECT_NE(ToJson(copy)->find(R"("resources":[])"), std::string::npos);
  auto yaml = ToYaml(copy);
  ASSERT_TRUE(yaml.ok());
  EXPECT_NE(yaml->find("resources: []\n"), std::string::npos);
  EXPECT_NE(yaml->find("raw: null\n"), std::string::npos);
}

TEST(ModelText, FromYamlReadsOnlyTheFirstDocument) {
  auto meta = FromYaml<PackageMeta>("name: first\n---\nname: second\n");
  ASSERT_TRUE(meta.ok()) << meta.error().message();
  EXPECT_EQ(meta->Name, "first");
  // The rule also holds for JSON input, where a second object follows on the same line with no
  // separator.
  auto json = FromYaml<PackageMeta>(R"({"name":"json"} {"name":"second"})");
  ASSERT_TRUE(json.ok()) << json.error().message();
  EXPECT_EQ(json->Name, "json");
}

TEST(ModelText, FromYamlReadsScalarsIntoTextFieldsAsTexts) {
  // The Kubernetes YAML library turns a number or boolean into text when the
  // field is a text; from JSON the same document is a type error.
  auto meta = FromYaml<PackageMeta>("name: demo\nversion: 1.0\nappVersion: true\n");
  ASSERT_TRUE(meta.ok()) << meta.error().message();
  // The scalar is read as a number first and then printed in its shortest form, so 1.0 becomes "1"
  // and not "1.0".
  EXPECT_EQ(meta->Version, "1");
  EXPECT_EQ(meta->AppVersion, "true");
  auto json = FromYaml<PackageMeta>(R"({"version": 1})");
  ASSERT_FALSE(json.ok());
  EXPECT_EQ(json.error().message(),
            "json: cannot unmarshal number into Go struct field PackageMeta.version of type string");
}

// JSON cannot hold NaN or the infinities: reading them from YAML fails
// where a JSON value or a number takes them (as the Kubernetes YAML library
// fails to turn the document into JSON), so no record ever writes them; a
// text field takes their text.
TEST(ModelText, FromYamlRejectsNumbersJsonCannotHold) {
  const std::string unsupported = "error converting YAML to JSON: json: unsupported value: ";
  // The second member of a pair is either the error message or the JSON of the record. In the
  // third row both fields hold .inf, and the error comes from value, since path could take the
  // text.
  const std::pair<std::string, std::string> cases[] = {
      {"path: p\nvalue: .nan\n", unsupported + "NaN"},
      {"path: p\nvalue: {a: [1, -.inf]}\n", unsupported + "-Inf"},
      {"path: .inf\nvalue: .inf\n", unsupported + "+Inf"},
      {"path: .nan\nvalue: 1.5\n", R"({"path":"NaN","value":1.5})"},
  };
  for (const auto& [yaml, want] : cases) {
    auto d = FromYaml<Descriptor>(yaml);
    // Success and failure share one comparison: a row that wrongly succeeds shows its JSON where
    // the message was expected, and the other way round.
    EXPECT_EQ(d.ok() ? *ToJson(*d) : d.error().message(), want) << yaml;
  }
}

TEST(ModelText, ToJsonRefusesNumbersJsonCannotHold) {
  Descriptor d;
  // The value is set directly, without the YAML reader that would have refused it, so the writer
  // has to do its own check. Its message lacks the YAML conversion prefix.
  d.Value.set(Json(std::numeric_limits<double>::quiet_NaN()));
  auto json = ToJson(d);
  ASSERT_FALSE(json.ok());
  EXPECT_EQ(json.error().message(), "json: unsupported value: NaN");
}

TEST(ModelText, FromJsonRejectsBrokenText) {
  // The first text is cut off after the colon, the second is well formed but has the wrong type.
  // Both have to come back as an error result.
  EXPECT_FALSE(FromJson<PackageMeta>("{\"name\":").ok());
  EXPECT_FALSE(FromJson<PackageMeta>(R"({"name":1})").ok());
}

TEST(ModelText, LifecycleYaml) {
  auto yaml = ToYaml(LifecycleSpec{});
  ASSERT_TRUE(yaml.ok());
  EXPECT_EQ(*yaml, "install:\n  deployments: null\n  strategy: \"\"\nupgrade: {}\n");
}

}  // namespace
}  // namespace zuziradi
