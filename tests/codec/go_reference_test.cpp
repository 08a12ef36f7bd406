// The codec against outputs recorded from Go for the same inputs
// (tests/codec/data/go_reference.tsv).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "codec/json_text.hpp"
#include "support/support.hpp"
#include "zuziradi/codec.hpp"

namespace zuziradi::codec {
namespace {

// Parses and prints again; a parse error is returned as the result, so rows that expect a failure
// can compare its message.
Result<std::string> reformat(std::string_view in, int indent) {
  auto doc = ParseJson(in);
  if (!doc.ok()) return doc.error();
  return EncodeJson(*doc, indent);
}

TEST(GoReference, ConversionsMatchGo) {
  // The keys are the names used in the first column of the table, so a new kind of row needs an
  // entry here.
  const std::map<std::string, std::function<Result<std::string>(std::string_view)>> conversions = {
      {"yaml2json", [](std::string_view in) { return YAMLToJSON(in); }},
      {"json2yaml", [](std::string_view in) { return JSONToYAML(in); }},
      {"json", [](std::string_view in) { return reformat(in, 0); }},
      {"json-indent2", [](std::string_view in) { return reformat(in, 2); }},
  };
  auto rows = zztest::ReadTable(zztest::SourcePath("tests/codec/data/go_reference.tsv"));
  // Without this check an empty table would pass, as the loop would compare nothing.
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    ASSERT_EQ(row.fields.size(), 4u) << "line " << row.line;
    // The tuple holds references into row.fields, so the names stay valid as long as the row does.
    const auto& [name, input, outcome, want] = std::tie(row.fields[0], row.fields[1], row.fields[2], row.fields[3]);
    SCOPED_TRACE(::testing::Message() << "line " << row.line << ": " << name);
    auto convert = conversions.find(name);
    ASSERT_NE(convert, conversions.end());
    Result<std::string> got = convert->second(input);
    // The last column is the expected output for "ok" rows and the expected error message for the
    // others.
    if (outcome == "ok") {
      ASSERT_TRUE(got.ok()) << got.error().message();
      EXPECT_EQ(*got, want);
    } else {
      ASSERT_FALSE(got.ok()) << *got;
      EXPECT_EQ(got.error().message(), want);
    }
  }
}

}  // namespace
}  // namespace zuziradi::codec
