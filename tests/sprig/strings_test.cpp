// sprig's string functions beyond the golden cases (golden_test.cpp): the
// properties of the random ones and of the size guards.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include "codec/json_text.hpp"
#include "sprig/render.hpp"
#include "sprig/sprig.hpp"
#include "support/support.hpp"
#include "template/set.hpp"

namespace zuziradi::sprig {
namespace {

using tmpl::Value;
using testing::Data;
using testing::Render;

// Random strings: the length asked for, every character from the alphabet,
// and (for long ones) more than one distinct character.
TEST(SprigStringsRandom, LengthAndAlphabet) {
  // Each alphabet must hold every character its function may return; the one for randAscii is the
  // 95 printable ASCII characters, from space to tilde.
  const struct {
    std::string_view name;
    std::string_view alphabet;
  } kinds[] = {
      {"randAlpha", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"},
      {"randAlphaNum", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"},
      {"randNumeric", "0123456789"},
      {"randAscii",
       " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"},
  };
  for (const auto& kind : kinds) {
    const std::string name(kind.name);
    for (int n : {0, 1, 7, 300}) {
      const std::string out = Render("{{ " + name + " " + std::to_string(n) + " }}", Value());
      ASSERT_EQ(out.size(), static_cast<std::size_t>(n)) << name << " " << n << ": " << out;
      for (char c : out) EXPECT_NE(kind.alphabet.find(c), std::string_view::npos) << name << ": " << c;
      // Only the longest string is checked for variety: even with just ten digits to draw from,
      // 300 random draws practically never give five or fewer distinct ones.
      if (n == 300) {
        EXPECT_GT(std::set<char>(out.begin(), out.end()).size(), 5u) << name;
      }
    }
    // A negative count gives an empty text, not an error. The bar after the action shows that
    // rendering went on to the end.
    EXPECT_EQ(Render("{{ " + name + " -4 }}|", Value()), "|") << name;
  }
  EXPECT_NE(Render("{{ randAlphaNum 32 }}", Value()), Render("{{ randAlphaNum 32 }}", Value()));
}

// shuffle: a permutation of the runes (invalid bytes read as U+FFFD).
TEST(SprigStringsRandom, ShuffleKeepsTheRunes) {
  // The three umlauts take two bytes each in UTF-8, so a shuffle of single bytes could tear them
  // apart.
  const std::string text = "abcdefghijklmnopqrstuvwxyz0123456789ÄÖÜ";
  const std::string out = Render("{{ shuffle \"" + text + "\" }}", Value());
  // Sorting the bytes removes the order, so equal results mean that nothing was lost, added or
  // changed.
  auto sorted = [](std::string s) {
    std::sort(s.begin(), s.end());
    return s;
  };
  EXPECT_EQ(sorted(out), sorted(text));
  EXPECT_NE(out, Render("{{ shuffle \"" + text + "\" }}", Value()));
  // Without runes to swap the text comes back as it is. The template's own string literal decodes
  // \xff to one invalid byte, which comes out as the three bytes of U+FFFD.
  EXPECT_EQ(Render("{{ shuffle \"\" }}|{{ shuffle \"é\" }}|{{ shuffle \"\\xff\" }}", Value()), "|é|\xEF\xBF\xBD");
}

// Results beyond the output limit fail before they are built; those within
// it are unaffected.
TEST(SprigStringsLimits, LargeResultsFail) {
  tmpl::Limits limits;
  limits.maxOutputBytes = 1000;
  const std::string tooLarge = "the result would exceed the template output limit of 1000 bytes";
  // Sizes just over 1000 bytes: 501 * 2 = 1002 for the first repeat, 1 + 1000 + 1 = 1002 for
  // nindent, 101 * 10 = 1010 for replace. The empty pattern matches at 101 places around 100
  // characters, giving 1010 + 100 = 1110. The inner repeat calls stay within the limit, so the
  // error must come from the function in the name column.
  const struct {
    std::string_view text;
    std::string_view name;
  } cases[] = {
      {"{{ repeat 501 \"ab\" }}", "repeat"},
      {"{{ repeat 4611686018427387903 \"ab\" }}", "repeat"},
      {"{{ indent 600 \"a\\nb\" }}", "indent"},
      {"{{ nindent 1000 \"a\" }}", "nindent"},
      {"{{ replace \"a\" \"xxxxxxxxxx\" (repeat 101 \"a\") }}", "replace"},
      {"{{ regexReplaceAll \"\" (repeat 100 \"a\") \"xxxxxxxxxx\" }}", "regexReplaceAll"},
      {"{{ mustRegexReplaceAllLiteral \"a\" (repeat 101 \"a\") \"xxxxxxxxxx\" }}", "mustRegexReplaceAllLiteral"},
      {"{{ wrapWith 1 \"xxxxxxxxxx\" (repeat 100 \"a\") }}", "wrapWith"},
      {"{{ randAlpha 1001 }}", "randAlpha"},
      {"{{ randAscii 9223372036854775807 }}", "randAscii"},
  };
  for (const auto& c : cases) {
    const std::string out = Render(c.text, Value(), limits);
    EXPECT_TRUE(out.ends_with("error calling " + std::string(c.name) + ": " + tooLarge)) << c.text << ": " << out;
  }
  // The limit itself is still allowed: 500 * 2 is exactly 1000 bytes.
  EXPECT_EQ(Render("{{ repeat 500 \"ab\" | len }}", Value(), limits), "1000");
  EXPECT_EQ(Render("{{ regexReplaceAll \"(a)\" (repeat 200 \"a\") \"$1$1\" | len }}", Value(), limits), "400");
  // The negative count is reported even though repeating an empty text could never reach the
  // limit.
  EXPECT_EQ(Render("{{ repeat -1 \"\" }}", Value(), limits),
            "error: template: t:1:3: executing \"t\" at <repeat -1 \"\">: error calling repeat: strings: negative "
            "Repeat count");
}

}  // namespace
}  // namespace zuziradi::sprig
