// UTF-8 decoding and encoding against results recorded from Go 1.19's
// unicode/utf8 on overlong forms, surrogates, truncated sequences and values
// above U+10FFFF.
#include <gtest/gtest.h>

#include <string>

#include "gostd/utf8.hpp"
#include "support/support.hpp"

namespace zuziradi::gostd::utf8 {
namespace {

// Goes through an integer, so the tables can also hold values that are not valid code points, such
// as surrogates.
char32_t Hex(const std::string& text) { return static_cast<char32_t>(std::stoul(text, nullptr, 16)); }

TEST(Utf8, DecodingMatchesGo) {
  for (const zztest::Row& row : zztest::ReadTable(zztest::SourcePath("tests/gostd/data/utf8_decode.tsv"))) {
    const auto& f = row.fields;
    ASSERT_EQ(f.size(), 8u) << "line " << row.line;
    SCOPED_TRACE("line " + std::to_string(row.line));
    Decoded first = DecodeRune(f[0]);
    EXPECT_EQ(first.rune, Hex(f[1]));
    // The size has to be checked along with the rune: a bad byte and a real U+FFFD both decode to
    // U+FFFD, but with sizes 1 and 3.
    EXPECT_EQ(first.size, std::stoi(f[2]));
    // Reads the same bytes from the end, where a cut-off sequence can give another answer than
    // from the front.
    Decoded last = DecodeLastRune(f[0]);
    EXPECT_EQ(last.rune, Hex(f[3]));
    EXPECT_EQ(last.size, std::stoi(f[4]));
    EXPECT_EQ(ValidString(f[0]) ? "true" : "false", f[5]);
    EXPECT_EQ(RuneCountInString(f[0]), std::stoul(f[6]));
    EXPECT_EQ(ReplaceInvalidBytes(f[0]), f[7]);
  }
}

TEST(Utf8, EncodingMatchesGo) {
  for (const zztest::Row& row : zztest::ReadTable(zztest::SourcePath("tests/gostd/data/utf8_runes.tsv"))) {
    const auto& f = row.fields;
    ASSERT_EQ(f.size(), 4u) << "line " << row.line;
    SCOPED_TRACE("line " + std::to_string(row.line) + ": U+" + f[0]);
    char32_t r = Hex(f[0]);
    EXPECT_EQ(ValidRune(r) ? "true" : "false", f[1]);
    EXPECT_EQ(RuneLen(r), std::stoi(f[2]));
    EXPECT_EQ(EncodeRune(r), f[3]);
    // Starting from a text that is not empty shows that AppendRune adds to it rather than
    // replacing it.
    std::string out = "x";
    AppendRune(out, r);
    EXPECT_EQ(out, "x" + f[3]);
  }
}

TEST(Utf8, DecodeRuneAtReadsFromTheOffset) {
  // The letter a is at offset 0, the two-byte U+00E9 at 1 and 2, and the invalid byte FF at 3.
  std::string_view s = "a\xC3\xA9\xFF";
  EXPECT_EQ(DecodeRuneAt(s, 1).rune, U'\u00E9');
  EXPECT_EQ(DecodeRuneAt(s, 1).size, 2);
  EXPECT_EQ(DecodeRuneAt(s, 2).rune, RuneError);  // a continuation byte
  // An invalid byte still counts as one byte, so a loop that advances by size moves past it.
  EXPECT_EQ(DecodeRuneAt(s, 3).size, 1);
}

}  // namespace
}  // namespace zuziradi::gostd::utf8
