// strconv's number formatting and parsing against results recorded from
// Go 1.19 (tests/gostd/data/float_*.tsv, parse_integers.tsv).
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "gostd/strconv.hpp"
#include "support/support.hpp"

namespace zuziradi::gostd::strconv {
namespace {

// A float64 as the tables write it: Go's shortest form, NaN, +Inf, -Inf.
double TableDouble(const std::string& text) {
  // The special values are spelled out here so that only finite numbers reach from_chars.
  if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (text == "+Inf") return std::numeric_limits<double>::infinity();
  if (text == "-Inf") return -std::numeric_limits<double>::infinity();
  double v = 0;
  // from_chars is independent of the locale and of the ParseFloat under test, so a fault there
  // cannot hide itself in the expected values.
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // The pointer check rejects text with something left over, such as "1.5x", which from_chars
  // would otherwise accept as 1.5.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) throw std::runtime_error("bad table value " + text);
  return v;
}

int TableInt(const std::string& text) { return std::stoi(text); }

// Puts a result in the form of the table: the value, or "error: " and the message. Booleans need
// their own branch because std::to_string(true) gives "1".
template <class T>
std::string Show(const Result<T>& r) {
  if (!r.ok()) return "error: " + r.error().message();
  if constexpr (std::is_same_v<T, bool>) {
    return *r ? "true" : "false";
  } else {
    return std::to_string(*r);
  }
}

TEST(StrconvNumber, FormatFloatMatchesGo) {
  for (const zztest::Row& row : zztest::ReadTable(zztest::SourcePath("tests/gostd/data/float_format.tsv"))) {
    const auto& f = row.fields;
    ASSERT_EQ(f.size(), 5u) << "line " << row.line;
    double v = TableDouble(f[0]);
    // The columns are value, format letter, precision, bit size and expected text. Only the first
    // character of the format column is used.
    EXPECT_EQ(FormatFloat(v, f[1][0], TableInt(f[2]), TableInt(f[3])), f[4])
        << "line " << row.line << ": FormatFloat(" << f[0] << ", '" << f[1] << "', " << f[2] << ", " << f[3] << ")";
  }
}

TEST(StrconvNumber, AppendFloatAppends) {
  std::string out = "x=";
  AppendFloat(out, 0.1, 'g', -1, 32);
  AppendFloat(out, -2.5, 'e', 1, 64);
  // Nothing separates the two numbers, which shows that each call keeps the text already there and
  // adds only its own digits.
  EXPECT_EQ(out, "x=0.1-2.5e+00");
}

// The shortest digits must read back to the same value at both widths.
TEST(StrconvNumber, ShortestFormsReadBack) {
  // A fixed seed gives the same sequence on every run, so a failure can be repeated.
  std::mt19937_64 random(20240601);
  for (int i = 0; i < 20000; ++i) {
    // Random bits, rather than random numbers in a range, reach all exponents, both signs and
    // subnormal values.
    auto v = std::bit_cast<double>(random());
    // Infinities and NaN have no digits to read back. Skipping here also skips the float half of
    // this round.
    if (!std::isfinite(v)) continue;
    for (char fmt : {'g', 'e', 'f', 'x'}) {
      std::string text = FormatFloat(v, fmt, -1, 64);
      auto back = ParseFloat(text, 64);
      ASSERT_TRUE(back.ok()) << text;
      // Comparing bits tells -0 from 0, which == would treat as equal.
      ASSERT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(v)) << text;
    }
    auto f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (!std::isfinite(f)) continue;
    // Widening f to double is exact. The bit size of 32 asks for the fewest digits that single out
    // the float, often fewer than the same value needs as a double.
    std::string text = FormatFloat(f, 'g', -1, 32);
    auto back = ParseFloat(text, 32);
    ASSERT_TRUE(back.ok()) << text;
    // ParseFloat returns a double for both widths, so the value is narrowed before its bits are
    // compared with f.
    ASSERT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(*back)), std::bit_cast<std::uint32_t>(f)) << text;
  }
}

TEST(StrconvNumber, ParseFloatMatchesGo) {
  for (const zztest::Row& row : zztest::ReadTable(zztest::SourcePath("tests/gostd/data/float_parse.tsv"))) {
    const auto& f = row.fields;
    ASSERT_EQ(f.size(), 3u) << "line " << row.line;
    SCOPED_TRACE("line " + std::to_string(row.line) + ": ParseFloat(\"" + f[0] + "\", " + f[1] + ")");
    auto got = ParseFloat(f[0], TableInt(f[1]));
    if (f[2].starts_with("error: ")) {
      ASSERT_FALSE(got.ok()) << *got;
      EXPECT_EQ("error: " + got.error().message(), f[2]);
      // The cause is dereferenced below, so a null one has to stop the test here.
      ASSERT_NE(got.error().cause(), nullptr);
      // An error row is either a range error, known by the end of its text, or a syntax error. The
      // cause and IsRangeError both have to agree with that.
      bool range = f[2].ends_with(ErrRange);
      EXPECT_EQ(got.error().cause()->message(), range ? ErrRange : ErrSyntax);
      EXPECT_EQ(IsRangeError(got.error()), range);
      continue;
    }
    ASSERT_TRUE(got.ok()) << got.error().message();
    double want = TableDouble(f[2]);
    // NaN has many bit patterns, so only the kind of value is checked; all other values are
    // compared bit for bit.
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(*got));
    } else {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(*got), std::bit_cast<std::uint64_t>(want)) << *got << " want " << f[2];
    }
  }
}

TEST(StrconvNumber, IntegersMatchGo) {
  for (const zztest::Row& row : zztest::ReadTable(zztest::SourcePath("tests/gostd/data/parse_integers.tsv"))) {
    const auto& f = row.fields;
    const std::string& op = f[0];
    SCOPED_TRACE("line " + std::to_string(row.line) + ": " + op + "(\"" + f[1] + "\")");
    if (op == "ParseInt" || op == "ParseUint") {
      ASSERT_EQ(f.size(), 5u);
      int base = TableInt(f[2]), bits = TableInt(f[3]);
      // The two parsers return different result types, so each goes through Show first to give
      // both branches a string.
      std::string got = op == "ParseInt" ? Show(ParseInt(f[1], base, bits)) : Show(ParseUint(f[1], base, bits));
      EXPECT_EQ(got, f[4]) << "base " << base << " bitSize " << bits;
    } else if (op == "Atoi") {
      ASSERT_EQ(f.size(), 3u);
      EXPECT_EQ(Show(Atoi(f[1])), f[2]);
    } else if (op == "ParseBool") {
      ASSERT_EQ(f.size(), 3u);
      EXPECT_EQ(Show(ParseBool(f[1])), f[2]);
    } else if (op == "FormatInt") {
      EXPECT_EQ(FormatInt(std::stoll(f[1]), TableInt(f[2])), f[3]);
    } else if (op == "FormatUint") {
      // Read with stoull because unsigned values above 9223372036854775807 do not fit the stoll
      // used for FormatInt.
      EXPECT_EQ(FormatUint(std::stoull(f[1]), TableInt(f[2])), f[3]);
    } else {
      ADD_FAILURE() << "unknown operation";
    }
  }
}

TEST(StrconvNumber, ParseFailuresCarryTheirCause) {
  // Twenty nines are valid digits but exceed the largest 64-bit integer, 9223372036854775807, so
  // this is a range error and not a syntax error.
  auto range = ParseInt("99999999999999999999", 10, 64);
  ASSERT_FALSE(range.ok());
  EXPECT_TRUE(IsRangeError(range.error()));
  EXPECT_EQ(range.error().root().message(), ErrRange);

  auto syntax = Atoi("12a");
  ASSERT_FALSE(syntax.ok());
  EXPECT_FALSE(IsRangeError(syntax.error()));
  EXPECT_EQ(syntax.error().root().message(), ErrSyntax);

  // A base outside the allowed range is a third kind of failure with its own text, neither
  // ErrRange nor ErrSyntax.
  auto base = ParseUint("1", 99, 64);
  ASSERT_FALSE(base.ok());
  EXPECT_EQ(base.error().root().message(), "invalid base 99");

  EXPECT_EQ(FormatBool(true), "true");
  EXPECT_EQ(FormatBool(false), "false");
  EXPECT_EQ(Itoa(-42), "-42");
}

}  // namespace
}  // namespace zuziradi::gostd::strconv
