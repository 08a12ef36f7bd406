// gostd's math (Pow, Modf, Max, Min) and big (Int) against results recorded
// from Go 1.19 (tests/gostd/data/math_big.tsv).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gostd/big.hpp"
#include "gostd/math.hpp"
#include "gostd/strconv.hpp"
#include "support/support.hpp"

namespace zuziradi::gostd {
namespace {

// A number that cannot be parsed fails the test but does not end it; the row goes on with 0.
// ASSERT_TRUE would not compile here, as it returns without a value.
double num(const std::string& s) {
  auto f = strconv::ParseFloat(s, 64);
  EXPECT_TRUE(f.ok()) << s;
  return f.ok() ? *f : 0;
}

// Precision -1 asks for the shortest text that reads back as the same double, so comparing texts
// compares the values.
std::string text(double f) { return strconv::FormatFloat(f, 'g', -1, 64); }

big::Int bigInt(const std::string& s) {
  auto i = big::Int::FromString(s);
  EXPECT_TRUE(i.has_value()) << s;
  return i.value_or(big::Int());
}

// One row: the results of its operation, in the row's order.
std::vector<std::string> results(const std::vector<std::string>& f) {
  // The first field names the operation and the operands follow. The wanted results are in the
  // list too, but are not looked at here.
  const std::string& op = f[0];
  if (op == "pow") return {text(math::Pow(num(f[1]), num(f[2])))};
  if (op == "modf") {
    math::ModfResult r = math::Modf(num(f[1]));
    return {text(r.integer), text(r.fraction)};
  }
  if (op == "max") return {text(math::Max(num(f[1]), num(f[2])))};
  if (op == "min") return {text(math::Min(num(f[1]), num(f[2])))};
  if (op == "quorem") {
    big::Int::QuoRemResult r = big::Int::QuoRem(bigInt(f[1]), bigInt(f[2]));
    return {r.quo.String(), r.rem.String()};
  }
  if (op == "arith") {
    big::Int x = bigInt(f[1]), y = bigInt(f[2]);
    return {(x + y).String(), (x - y).String(), (x * y).String()};
  }
  if (op == "exp") return {big::Int::Exp(big::Int(std::stoll(f[1])), std::stoull(f[2])).String()};
  // Text that is not a number is a result of its own, recorded as "fail"; bigInt would report it
  // as a test failure.
  if (op == "parse") {
    auto i = big::Int::FromString(f[1]);
    return {i ? i->String() : "fail"};
  }
  ADD_FAILURE() << "unknown operation " << op;
  return {};
}

TEST(GostdMathBig, MatchesGo) {
  const auto path = zztest::SourcePath("tests/gostd/data/math_big.tsv");
  for (const zztest::Row& row : zztest::ReadTable(path)) {
    // The count includes the operation's name: the results of "modf" start at index 2, those of
    // "pow" at index 3. Whole lists are compared, so a missing result fails as well.
    const std::size_t operands = row.fields[0] == "modf" || row.fields[0] == "parse" ? 2 : 3;
    const std::vector<std::string> want(row.fields.begin() + static_cast<std::ptrdiff_t>(operands), row.fields.end());
    EXPECT_EQ(results(row.fields), want) << path << ":" << row.line;
  }
}

TEST(GostdMathBig, SignsAndComparisons) {
  // The smallest std::int64_t has no positive counterpart in that type, so its magnitude cannot be
  // had by plain negation.
  EXPECT_EQ(big::Int(INT64_MIN).String(), "-9223372036854775808");
  EXPECT_EQ(big::Int(-5).Abs().String(), "5");
  EXPECT_EQ(big::Int(5).Neg().Sign(), -1);
  // Zero has no sign, so negating it must not give a negative zero.
  EXPECT_EQ(big::Int(0).Neg().Sign(), 0);
  EXPECT_EQ(big::Int::Cmp(big::Int(-3), big::Int(2)), -1);
  // With signs -3 is above -4; by magnitude, in the next line, 3 is above 2 although -3 is the
  // smaller number.
  EXPECT_EQ(big::Int::Cmp(big::Int(-3), big::Int(-4)), 1);
  EXPECT_EQ(big::Int::CmpAbs(big::Int(-3), big::Int(2)), 1);
  EXPECT_EQ(big::Int::Cmp(bigInt("1000000000"), big::Int(1000000000)), 0);
}

}  // namespace
}  // namespace zuziradi::gostd
