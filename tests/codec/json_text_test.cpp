/*
 * Checks the JSON reader and writer against the forms Go produces: key order, number formats,
 * escapes, error texts and nesting limits. Most tests parse a text with ParseJson and print it
 * with WriteJson, so that one string comparison covers both directions. EncodeJson is used where
 * writing itself can fail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "codec/json_text.hpp"

namespace zuziradi::codec {
namespace {

TEST(JsonText, KeepsDocumentOrderIntegersAndLastDuplicate) {
  auto doc = ParseJson(R"({"z":1,"a":2,"z":3,"big":18446744073709551615,"neg":-9223372036854775808,"f":1.0})");
  ASSERT_TRUE(doc.ok()) << doc.error().message();
  // The second z replaces the value but keeps the place of the first. The two long integers are
  // the ends of the unsigned and signed 64-bit ranges, and would lose digits as doubles. 1.0 is
  // printed as 1 although it is still stored as a float.
  EXPECT_EQ(WriteJson(*doc), R"({"z":3,"a":2,"big":18446744073709551615,"neg":-9223372036854775808,"f":1})");
  EXPECT_TRUE((*doc)["big"].is_number_unsigned());
  EXPECT_TRUE((*doc)["f"].is_number_float());
}

TEST(JsonText, GoFloatForms) {
  struct Case {
    double value;
    const char* json;
  };
  // The pairs sit on both sides of the switch to exponent form: 1e20 is written out and 1e21 is
  // not, 1e-6 is written out and 1e-7 is not. The extremes are the smallest and largest positive
  // doubles.
  const Case cases[] = {{0, "0"},         {-0.0, "-0"},      {1e21, "1e+21"},   {1e20, "100000000000000000000"},
                        {1e-6, "0.000001"}, {1e-7, "1e-7"},    {1.5e-7, "1.5e-7"}, {123.456, "123.456"},
                        {5e-324, "5e-324"}, {1.7976931348623157e308, "1.7976931348623157e+308"}, {0.1, "0.1"}};
  for (const auto& c : cases) EXPECT_EQ(FormatGoFloat(c.value), c.json) << c.value;
}

TEST(JsonText, NonFiniteFloatsFailWhenChecked) {
  Json doc = {{"a", std::numeric_limits<double>::infinity()}};
  auto out = EncodeJson(doc);
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().message(), "json: unsupported value: +Inf");
  auto nan = EncodeJson(Json::array({std::nan("")}));
  ASSERT_FALSE(nan.ok());
  EXPECT_EQ(nan.error().message(), "json: unsupported value: NaN");
}

TEST(JsonText, EscapesAsGo) {
  Json doc = std::string("<a&b>\xe2\x80\xa8\x01\b\f\x7f\xff\"\\/é");
  EXPECT_EQ(WriteJson(doc), R"("\u003ca\u0026b\u003e\u2028\u0001\u0008\u000c)"
                            "\x7f"
                            R"(\ufffd\"\\/é")");
}

TEST(JsonText, FirstValueOnly) {
  auto doc = ParseFirstJsonValue("{\"a\":1} trailing [");
  ASSERT_TRUE(doc.ok()) << doc.error().message();
  EXPECT_EQ(WriteJson(*doc), R"({"a":1})");
  // Input that stops inside a value gives "unexpected EOF"; input with no value at all gives plain
  // "EOF".
  auto cut = ParseFirstJsonValue("{\"a\":");
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().message(), "unexpected EOF");
  auto empty = ParseFirstJsonValue("  ");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().message(), "EOF");
}

TEST(JsonText, NumberOutOfRangeIsReportedAfterSyntax) {
  auto big = ParseJson("[1e400]");
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error().message(), "json: cannot unmarshal number 1e400 into Go value of type float64");
  // Both faults are in this text, and the syntax error wins although the number comes first.
  auto bad = ParseJson("[1e400,]");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "invalid character ']' looking for beginning of value");
}

TEST(JsonText, SortKeysSortsEveryObjectByBytes) {
  auto doc = ParseJson(R"({"b":{"y":1,"X":2},"a":[{"d":1,"c":2}],"É":0,"Z":0})");
  ASSERT_TRUE(doc.ok());
  SortKeys(*doc);
  // Comparing bytes puts upper case before lower case and É, which starts with the byte C3, after
  // all ASCII keys. The array keeps its order, but the object inside it is sorted.
  EXPECT_EQ(WriteJson(*doc), R"({"Z":0,"a":[{"c":2,"d":1}],"b":{"X":2,"y":1},"É":0})");
}

TEST(JsonText, WideObjectWithDuplicates) {
  std::string text = "{";
  // Each member ends with a comma, so the two repeated keys can be appended directly. They must
  // not add to the 10000 members.
  for (int i = 0; i < 10000; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += "\"k5000\":-1,\"k9999\":-2}";
  auto doc = ParseJson(text);
  ASSERT_TRUE(doc.ok()) << doc.error().message();
  EXPECT_EQ(doc->size(), 10000u);
  EXPECT_EQ((*doc)["k5000"], -1);
  EXPECT_EQ((*doc)["k9999"], -2);
  EXPECT_EQ(doc->begin().key(), "k0");
}

std::string nested(int depth, char open, char close) {
  return std::string(depth, open) + std::string(depth, close);
}

TEST(JsonText, DeepNestingWorksUpToGosLimit) {
  // The limit itself must still work; the test after this one goes one level deeper and expects an
  // error.
  for (int depth : {1000, kMaxNestingDepth}) {
    auto doc = ParseJson(nested(depth, '[', ']'));
    ASSERT_TRUE(doc.ok()) << depth << ": " << doc.error().message();
    EXPECT_EQ(WriteJson(*doc), nested(depth, '[', ']'));
  }
  std::string objects;
  for (int i = 0; i < 1000; ++i) objects += "{\"a\":";
  objects += "1" + std::string(1000, '}');
  auto doc = ParseJson(objects);
  ASSERT_TRUE(doc.ok());
  EXPECT_EQ(WriteJson(*doc), objects);
}

TEST(JsonText, DeeperNestingFailsCleanly) {
  auto doc = ParseJson(nested(kMaxNestingDepth + 1, '[', ']'));
  ASSERT_FALSE(doc.ok());
  EXPECT_EQ(doc.error().message(), "invalid character '[' exceeded max depth");
}

}  // namespace
}  // namespace zuziradi::codec
