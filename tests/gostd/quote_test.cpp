// Quoting and unquoting against results recorded from Go 1.19's strconv:
// listed texts and runes (invalid UTF-8, non-printable and unassigned runes,
// every escape), digests of the quoted form of every rune, and Unquote's
// acceptance rules.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "gostd/strconv.hpp"
#include "gostd/utf8.hpp"
#include "support/support.hpp"

namespace zuziradi::gostd::strconv {
namespace {

std::string Data(const char* name) { return zztest::SourcePath(std::string("tests/gostd/data/") + name).string(); }

TEST(Quote, TextsMatchGo) {
  for (const zztest::Row& row : zztest::ReadTable(Data("quote_strings.tsv"))) {
    const auto& f = row.fields;
    // The fields are the text, its three quoted forms and whether it can stand between backquotes.
    ASSERT_EQ(f.size(), 5u) << "line " << row.line;
    SCOPED_TRACE("line " + std::to_string(row.line));
    EXPECT_EQ(Quote(f[0]), f[1]);
    EXPECT_EQ(QuoteToASCII(f[0]), f[2]);
    EXPECT_EQ(QuoteToGraphic(f[0]), f[3]);
    EXPECT_EQ(CanBackquote(f[0]) ? "true" : "false", f[4]);
    // The text starts out filled, to show that AppendQuote adds to it and does not replace it.
    std::string appended = "x=";
    AppendQuote(appended, f[0]);
    EXPECT_EQ(appended, "x=" + f[1]);
  }
}

TEST(Quote, RunesMatchGo) {
  for (const zztest::Row& row : zztest::ReadTable(Data("quote_runes.tsv"))) {
    const auto& f = row.fields;
    ASSERT_EQ(f.size(), 3u) << "line " << row.line;
    SCOPED_TRACE("line " + std::to_string(row.line) + ": U+" + f[0]);
    // The rune is given in hexadecimal without a prefix, hence the base of 16.
    char32_t r = static_cast<char32_t>(std::stoul(f[0], nullptr, 16));
    EXPECT_EQ(QuoteRune(r), f[1]);
    EXPECT_EQ(QuoteRuneToASCII(r), f[2]);
  }
}

// Joins the quoted forms of all runes into four long texts and compares one digest for each with
// the recorded one. A wrong digest tells which function differs, but not at which rune.
TEST(Quote, EveryRuneMatchesGo) {
  std::map<std::string, std::string> want;
  for (const zztest::Row& row : zztest::ReadTable(Data("quote_all.tsv"))) {
    ASSERT_EQ(row.fields.size(), 2u) << "line " << row.line;
    want[row.fields[0]] = row.fields[1];
  }
  std::string rune, ascii, text, graphic;
  // The loop takes in the surrogates too. The rune functions get them as numbers, the text
  // functions only as whatever EncodeRune makes of them.
  for (char32_t r = 0; r <= utf8::MaxRune; ++r) {
    rune += QuoteRune(r);
    ascii += QuoteRuneToASCII(r);
    std::string encoded = utf8::EncodeRune(r);
    // AppendQuote writes straight into the long text, so its digest is the one recorded under
    // "Quote".
    AppendQuote(text, encoded);
    graphic += QuoteToGraphic(encoded);
  }
  EXPECT_EQ(zztest::Fnv64(rune), want["QuoteRune"]);
  EXPECT_EQ(zztest::Fnv64(ascii), want["QuoteRuneToASCII"]);
  EXPECT_EQ(zztest::Fnv64(text), want["Quote"]);
  EXPECT_EQ(zztest::Fnv64(graphic), want["QuoteToGraphic"]);
}

TEST(Quote, UnquoteMatchesGo) {
  for (const zztest::Row& row : zztest::ReadTable(Data("quote_unquote.tsv"))) {
    const auto& f = row.fields;
    ASSERT_EQ(f.size(), 3u) << "line " << row.line;
    SCOPED_TRACE("line " + std::to_string(row.line));
    Result<std::string> got = Unquote(f[0]);
    // The second field decides what the third one is: the unquoted text after "ok", otherwise the
    // wanted error message.
    if (f[1] == "ok") {
      ASSERT_TRUE(got.ok()) << f[0] << ": " << got.error().message();
      EXPECT_EQ(got.value(), f[2]);
    } else {
      ASSERT_FALSE(got.ok()) << f[0] << " gave " << got.value();
      EXPECT_EQ(got.error().message(), f[2]);
    }
  }
}

}  // namespace
}  // namespace zuziradi::gostd::strconv
