/*
 * Checks reading YAML into the JSON document type and writing such documents as YAML, in the forms
 * the Go YAML library uses. The helpers yamlToJson and writeYaml fold success and failure into one
 * string, so a table can list outputs and error texts side by side. The reading tests cover
 * document selection, nesting and alias limits, merge keys and the choice between JSON and YAML.
 * The writing tests cover key order, quoting and number forms, and some read the result back to
 * confirm that nothing changed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codec/json_text.hpp"
#include "codec/yaml.hpp"
#include "support/support.hpp"

namespace zuziradi::codec {
namespace {

std::string yamlToJson(std::string_view yaml) {
  auto doc = ParseYaml(yaml);
  return doc.ok() ? WriteJson(*doc) : "error: " + doc.error().message();
}

TEST(ParseYaml, EmptyDocumentsAreSkippedAndNoDocumentIsEof) {
  // Only the first document with content is returned. What follows it is not parsed, so the broken
  // "--- [" does no harm. An explicit ~ counts as content and gives null, whereas a document
  // holding only comments is skipped.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "error: EOF"},
      {"  \n\n", "error: EOF"},
      {"# only a comment\n", "error: EOF"},
      {"---\n", "error: EOF"},
      {"---\n# c\n---\n", "error: EOF"},
      {"---\na: 1\n", R"({"a":1})"},
      {"---\n---\nb: 2\n", R"({"b":2})"},
      {"a: 1\n---\nb: 2\n", R"({"a":1})"},
      {"a: 1\n--- [\n", R"({"a":1})"},
      {"~\n", "null"},
      {"''\n", R"("")"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(yamlToJson(in), want) << in;
}

TEST(ParseYaml, KeepsDocumentOrderAndIntegers) {
  EXPECT_EQ(yamlToJson("z: 1\na: 18446744073709551615\nm: -9223372036854775808\nf: 1.5\n"),
            R"({"z":1,"a":18446744073709551615,"m":-9223372036854775808,"f":1.5})");
}

TEST(ParseYaml, ErrorsReadAsYamlV2) {
  EXPECT_EQ(yamlToJson("a: 1\n b: 2\n"), "error: yaml: line 2: mapping values are not allowed in this context");
  EXPECT_EQ(yamlToJson("a: [\n"), "error: yaml: line 1: did not find expected node content");
  // This error carries no line number, unlike the two above.
  EXPECT_EQ(yamlToJson("a: *x\n"), "error: yaml: unknown anchor 'x' referenced");
}

TEST(ParseYaml, DeepNestingUpToTheLimit) {
  const int depth = 1000;
  std::string flow = std::string(depth, '[') + std::string(depth, ']');
  EXPECT_EQ(yamlToJson(flow), flow);
  std::string block;
  // Each level is indented two spaces more than the one before, so every "a:" is the value of the
  // previous one and the last has no value.
  for (int i = 0; i < depth; ++i) block += std::string(2 * i, ' ') + "a:\n";
  auto doc = ParseYaml(block);
  ASSERT_TRUE(doc.ok()) << doc.error().message();
  auto yaml = WriteYaml(*doc);
  ASSERT_TRUE(yaml.ok());
  // The writer must reproduce the input exactly, except that the missing innermost value is
  // spelled out: the final line break is cut off and " null" is put before a new one.
  EXPECT_EQ(*yaml, block.substr(0, block.size() - 1) + " null\n");
}

// A key that is a container has no JSON form; the error prints it as Go's
// %#v does, however deeply it nests.
TEST(ParseYaml, ContainerKeysFailWithTheirGoSyntax) {
  EXPECT_EQ(yamlToJson("{[1, x]: 1}"), "error: yaml: invalid map key: []interface {}{1, \"x\"}");
  EXPECT_EQ(yamlToJson("? {b: 1, a: [z]}\n: 1\n"),
            "error: yaml: invalid map key: map[interface {}]interface {}{\"a\":[]interface {}{\"z\"}, \"b\":1}");
  // One level less than the limit, because the mapping that holds the key takes a level of its
  // own.
  const int depth = kMaxNestingDepth - 1;
  std::string key = std::string(depth, '[') + std::string(depth, ']');
  std::string message = yamlToJson("? " + key + "\n: 1\n");
  // Only the start is compared, and only 80 characters are printed on failure, since the message
  // grows with the depth of the key.
  EXPECT_TRUE(message.starts_with("error: yaml: invalid map key: []interface {}{[]interface {}{")) << message.substr(0, 80);
}

TEST(ParseYaml, TooDeepNestingFails) {
  // The error comes at one level past the limit; exactly at the limit the text must still come
  // back unchanged.
  std::string flow = std::string(kMaxNestingDepth + 1, '[') + std::string(kMaxNestingDepth + 1, ']');
  EXPECT_EQ(yamlToJson(flow), "error: yaml: exceeded max depth of 10000");
  std::string ok = std::string(kMaxNestingDepth, '[') + std::string(kMaxNestingDepth, ']');
  EXPECT_EQ(yamlToJson(ok), ok);
}

TEST(ParseYaml, AliasOfADeepValue) {
  // The outer mapping uses one level, so the list under a reaches the limit exactly. The alias
  // under b stands at the same depth and must expand in full.
  const int depth = kMaxNestingDepth - 1;
  std::string yaml = "a: &a " + std::string(depth, '[') + std::string(depth, ']') + "\nb: *a\n";
  auto doc = ParseYaml(yaml);
  ASSERT_TRUE(doc.ok()) << doc.error().message();
  EXPECT_EQ(WriteJson((*doc)["b"]), std::string(depth, '[') + std::string(depth, ']'));
}

TEST(ParseYaml, ExcessiveAliasingFails) {
  // Every line from b to j refers ten times to the line before it. The list a has 10 items, b
  // stands for 100, and j would stand for 10 to the power of 10, all from a short text.
  std::string yaml = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  char prev = 'a';
  for (char c = 'b'; c <= 'j'; ++c, ++prev) {
    yaml += std::string(1, c) + ": &" + c + " [";
    for (int i = 0; i < 10; ++i) yaml += std::string(i ? ", " : "") + "*" + prev;
    yaml += "]\n";
  }
  EXPECT_EQ(yamlToJson(yaml), "error: yaml: document contains excessive aliasing");
}

TEST(ParseYaml, WideMappingWithDuplicateKeys) {
  std::string yaml;
  for (int i = 0; i < 10000; ++i) yaml += "k" + std::to_string(i) + ": " + std::to_string(i) + "\n";
  // The repeated key replaces the value, from the number 42 to a string, without adding a member.
  yaml += "k42: last\n";
  auto doc = ParseYaml(yaml);
  ASSERT_TRUE(doc.ok());
  EXPECT_EQ(doc->size(), 10000u);
  EXPECT_EQ((*doc)["k42"], "last");
}

TEST(ParseYaml, MergeKeysAndAliases) {
  // The b set in x itself wins over the one merged from the anchor, while a comes from the merge.
  // The << key does not appear in the result.
  EXPECT_EQ(yamlToJson("base: &b {a: 1, b: 2}\nx:\n  <<: *b\n  b: 3\nl: &l [1, 2]\nm: *l\n"),
            R"({"base":{"a":1,"b":2},"x":{"a":1,"b":3},"l":[1,2],"m":[1,2]})");
  EXPECT_EQ(yamlToJson("x: {<<: 1}\n"), "error: yaml: map merge requires map or sequence of maps as the value");
}

TEST(ParseYamlValue, EmptyTextIsNull) {
  // The same kind of input gives the error EOF from ParseYaml.
  auto doc = ParseYamlValue("# nothing\n");
  ASSERT_TRUE(doc.ok());
  EXPECT_TRUE(doc->is_null());
}

TEST(ParseYamlOrJson, PeeksAtTheFirst30Bytes) {
  // With 29 spaces the brace is the 30th byte, the last one looked at, so the text is read as
  // JSON. Only the first JSON value is taken, which is why the trailing word is ignored.
  auto json = ParseYamlOrJson(std::string(29, ' ') + "{\"a\": 1} ignored");
  ASSERT_TRUE(json.ok()) << json.error().message();
  EXPECT_EQ(WriteJson(*json), R"({"a":1})");
  // The brace lies beyond the first 30 bytes: read as YAML (a flow mapping).
  auto yaml = ParseYamlOrJson(std::string(30, ' ') + "{\"a\": yes}");
  // The result true also shows which parser ran, since a bare yes is not valid JSON.
  ASSERT_TRUE(yaml.ok()) << yaml.error().message();
  EXPECT_EQ(WriteJson(*yaml), R"({"a":true})");
  auto bad = ParseYamlOrJson("a: [\n");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "error converting YAML to JSON: yaml: line 1: did not find expected node content");
  // Neither the empty input nor the cut JSON below gets the "error converting YAML to JSON" prefix
  // that the YAML syntax error above has.
  auto empty = ParseYamlOrJson("");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().message(), "EOF");
  auto cut = ParseYamlOrJson("{\"a\": ");
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().message(), "unexpected EOF");
}

std::string writeYaml(const Json& doc) {
  auto out = WriteYaml(doc);
  return out.ok() ? *out : "error: " + out.error().message();
}

TEST(WriteYaml, KeysInGoOrderAndBlockStyle) {
  auto doc = ParseJson(R"({"b":1,"a10":{"y":[1,"x",{"k":null}],"x":{}},"a2":[],"B":true,"_":"v","9":"10"})");
  ASSERT_TRUE(doc.ok());
  // Runs of digits compare as numbers, so a2 comes before a10. The quotes on "9", "10" and "y"
  // keep them strings, since plain they would read as numbers or a boolean. List items are not
  // indented below their key.
  EXPECT_EQ(writeYaml(*doc),
            "_: v\n"
            "\"9\": \"10\"\n"
            "B: true\n"
            "a2: []\n"
            "a10:\n"
            "  x: {}\n"
            "  \"y\":\n"
            "  - 1\n"
            "  - x\n"
            "  - k: null\n"
            "b: 1\n");
}

// Key sets whose order the Go YAML library writes the same way on every run.
TEST(YamlKeyLess, OrdersKeysAsGo) {
  for (const auto& row : zztest::ReadTable(zztest::SourcePath("tests/codec/data/yaml_key_order.tsv"))) {
    auto arrow = std::find(row.fields.begin(), row.fields.end(), "=>");
    // Each row holds the keys, the separator and then the keys in their expected order. The check
    // must stop the test, because arrow + 1 would otherwise step past the end of the row.
    ASSERT_NE(arrow, row.fields.end()) << "line " << row.line;
    std::vector<std::string> keys(row.fields.begin(), arrow), want(arrow + 1, row.fields.end());
    std::stable_sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) { return YamlKeyLess(a, b); });
    EXPECT_EQ(keys, want) << "line " << row.line;
  }
}

// Some key sets have no consistent order ("v1alpha1" < "v2" < "v10" <
// "v1alpha1"); Go then writes whatever its map iteration gives. Writing must
// still end, stay within bounds and be the same every time.
TEST(WriteYaml, KeysWithoutConsistentOrderAreWrittenDeterministically) {
  auto doc = ParseJson(R"({"v10":1,"v2":2,"v1alpha1":3,"v1":4,"v1beta1":5,"v1beta2":6,"v2beta1":7,"k8s":8,"k80s":9,"k08s":10,"k8":11})");
  ASSERT_TRUE(doc.ok());
  std::string first = writeYaml(*doc);
  // None of the keys contains the word "error", so finding it could only mean that writeYaml
  // returned its error form.
  EXPECT_EQ(first.find("error"), std::string::npos);
  EXPECT_EQ(writeYaml(*doc), first);
}

TEST(WriteYaml, EmptyMapAndScalarsAtTheTop) {
  EXPECT_EQ(writeYaml(Json::object()), "{}\n");
  EXPECT_EQ(writeYaml(Json::array()), "[]\n");
  EXPECT_EQ(writeYaml(Json("text")), "text\n");
  EXPECT_EQ(writeYaml(Json()), "null\n");
}

TEST(WriteYaml, FloatsAsAfterGoJsonText) {
  Json doc = Json::array({1.0, 3e10, -0.0, 1.5, 1e21, 1e20, 0.000001, 1234567.5});
  // These differ from the JSON forms of the same numbers: 1e20 keeps its exponent, 0.000001
  // becomes 1e-06 and negative zero loses its sign. 3e10 is still written as a whole number.
  EXPECT_EQ(writeYaml(doc), "- 1\n- 30000000000\n- 0\n- 1.5\n- 1e+21\n- 1e+20\n- 1e-06\n- 1.2345675e+06\n");
  EXPECT_EQ(writeYaml(Json::array({std::numeric_limits<double>::infinity()})),
            "error: error marshaling into JSON: json: unsupported value: +Inf");
}

// Written plain, a "<<" key would read back as a merge key: {"<<":{"a":1},"b":2}
// would come back as {"a":1,"b":2}.
TEST(WriteYaml, MergeKeyTextIsQuotedAndReadsBack) {
  // The third document has << as a value, not a key, and must survive the round trip as well.
  for (const char* json : {R"({"<<":{"a":1},"b":2})", R"({"<<":1})", R"({"k":"<<"})"}) {
    std::string yaml = writeYaml(Json::parse(json));
    EXPECT_EQ(yamlToJson(yaml), WriteJson(Json::parse(json))) << yaml;
  }
  EXPECT_EQ(writeYaml(Json::parse(R"({"<<":1})")), "\"<<\": 1\n");
}

TEST(WriteYaml, InvalidUtf8BecomesReplacementCharacter) {
  // The expected bytes are the replacement character itself in UTF-8, where the JSON writer gives
  // an escape instead.
  EXPECT_EQ(writeYaml(Json{{"k", std::string("a\xff")}}), "k: a\xEF\xBF\xBD\n");
}

}  // namespace
}  // namespace zuziradi::codec
