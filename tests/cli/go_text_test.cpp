// Quoting as Go's %q and %#q print it; expectations recorded from Go 1.19.

#include <gtest/gtest.h>

#include "cli/go_text.hpp"

namespace zuziradi::cli {
namespace {

// Compares quoted texts, quoted bytes and parsed boolean words with fixed expectations. Each
// QuoteCase goes through two functions, GoQuote for the text alone and GoQuoteListBackquoted for a
// list of one, so a row shows where the two forms part. The cases lean towards the edges: control
// characters, broken UTF-8 and code points that don't print.
struct QuoteCase {
  std::string text;
  std::string quoted;      // %q
  std::string backquoted;  // %#q of a one-item list
};

TEST(GoText, QuotesTexts) {
  const std::vector<QuoteCase> cases = {
      {"", "\"\"", "[``]"},
      {"abc", "\"abc\"", "[`abc`]"},
      {"a\"b", "\"a\\\"b\"", "[`a\"b`]"},
      {"a\\b", "\"a\\\\b\"", "[`a\\b`]"},
      {"a'b", "\"a'b\"", "[`a'b`]"},
      {"a`b", "\"a`b\"", "[\"a`b\"]"},
      {"\a\b\f\n\r\t\v", "\"\\a\\b\\f\\n\\r\\t\\v\"", "[\"\\a\\b\\f\\n\\r\\t\\v\"]"},
      {std::string(1, '\0'), "\"\\x00\"", "[\"\\x00\"]"},
      {"\x7f", "\"\\x7f\"", "[\"\\x7f\"]"},
      {"\x80", "\"\\x80\"", "[\"\\x80\"]"},
      {"\xc3", "\"\\xc3\"", "[\"\\xc3\"]"},
      {"\xc3\xa9", "\"\xc3\xa9\"", "[`\xc3\xa9`]"},
      {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\"", "[\"\\xed\\xa0\\x80\"]"},          // a surrogate
      {"\xf4\x90\x80\x80", "\"\\xf4\\x90\\x80\\x80\"", "[\"\\xf4\\x90\\x80\\x80\"]"},  // above U+10FFFF
      {"\xe0\x80\x80", "\"\\xe0\\x80\\x80\"", "[\"\\xe0\\x80\\x80\"]"},          // overlong
      {"\u00a0", "\"\\u00a0\"", "[`\u00a0`]"},
      {"\u00ad", "\"\\u00ad\"", "[`\u00ad`]"},
      {"\u0085", "\"\\u0085\"", "[`\u0085`]"},
      {"\u2028", "\"\\u2028\"", "[`\u2028`]"},
      {"\ufeff", "\"\\ufeff\"", "[\"\\ufeff\"]"},
      {"\U0001F600", "\"\U0001F600\"", "[`\U0001F600`]"},
      {"\U000e0001", "\"\\U000e0001\"", "[`\U000e0001`]"},
      {"\ue000", "\"\\ue000\"", "[`\ue000`]"},
      {"\ufffd", "\"\ufffd\"", "[`\ufffd`]"},
      {"\ufffe", "\"\\ufffe\"", "[`\ufffe`]"},
      {"\u65e5\u672c", "\"\u65e5\u672c\"", "[`\u65e5\u672c`]"},
      {"\u061c", "\"\\u061c\"", "[`\u061c`]"},
      {"\u200b", "\"\\u200b\"", "[`\u200b`]"},
      {"a\tb", "\"a\\tb\"", "[`a\tb`]"},
      {"x\x01", "\"x\\x01\"", "[\"x\\x01\"]"},
  };
  for (const QuoteCase& c : cases) {
    EXPECT_EQ(GoQuote(c.text), c.quoted) << c.quoted;
    EXPECT_EQ(GoQuoteListBackquoted({c.text}), c.backquoted) << c.quoted;
  }
  // The form is chosen for each item, so one backquote does not change its neighbours.
  EXPECT_EQ(GoQuoteListBackquoted({"foo", "a`b", "bar"}), "[`foo` \"a`b\" `bar`]");
}

TEST(GoText, QuotesBytesAsCharacters) {
  const std::vector<std::pair<unsigned char, std::string>> cases = {
      {'a', "'a'"},         {'\'', "'\\''"},       {'"', "'\"'"},         {'\\', "'\\\\'"},
      {0, "'\\x00'"},       {1, "'\\x01'"},        {'\n', "'\\n'"},       {0x7f, "'\\x7f'"},
      {0x80, "'\\u0080'"},  {0x9f, "'\\u009f'"},   {0xa0, "'\\u00a0'"},   {0xa1, "'\u00a1'"},
      {0xad, "'\\u00ad'"},  {0xc3, "'\u00c3'"},    {0xff, "'\u00ff'"},
  };
  // Shown as a number on failure, since many of these bytes don't print.
  for (const auto& [byte, quoted] : cases) EXPECT_EQ(GoQuoteByte(byte), quoted) << int(byte);
}

TEST(GoText, ParsesBooleanWords) {
  for (std::string_view yes : {"1", "t", "T", "TRUE", "true", "True"}) EXPECT_EQ(GoParseBool(yes), true) << yes;
  for (std::string_view no : {"0", "f", "F", "FALSE", "false", "False"}) EXPECT_EQ(GoParseBool(no), false) << no;
  // Mixed case and a leading space are refused: words are matched whole, with no trimming.
  for (std::string_view bad : {"", "yes", "tRUE", "on", "2", " true"}) EXPECT_EQ(GoParseBool(bad), std::nullopt) << bad;
  // The percent sign comes through as it is, neither doubled nor read as a format.
  EXPECT_EQ(GoParseBoolError("50%"), "strconv.ParseBool: parsing \"50%\": invalid syntax");
}

}  // namespace
}  // namespace zuziradi::cli
