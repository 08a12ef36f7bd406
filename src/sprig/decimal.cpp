// Decimal arithmetic as github.com/shopspring/decimal does it for sprig's
// addf, subf, mulf and divf: exact sums and products, quotients to 16 places.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "gostd/fmt.hpp"
#include "gostd/strconv.hpp"
#include "sprig/spc_internal.hpp"

namespace zuziradi::sprig::spc {

namespace big = gostd::big;

namespace {

// The library's fixed number of decimal places of a quotient.
constexpr std::int32_t kDivisionPrecision = 16;

big::Int pow10(std::int64_t n) { return big::Int::Exp(big::Int(10), static_cast<std::uint64_t>(n)); }

}  // namespace

Result<Decimal> Decimal::FromFloat(double f) {
  if (std::isnan(f) || std::isinf(f)) return Error(gostd::fmt::Sprintf("Cannot create a Decimal from %v", f));
  if (f == 0) return Decimal(big::Int(), 0);
  // The shortest digits that read back as f, as "d.ddde+x".
  std::string text = gostd::strconv::FormatFloat(f, 'e', -1, 64);
  std::size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  Result<std::int64_t> exp10 = gostd::strconv::Atoi(std::string_view(text).substr(e + 1));
  auto value = big::Int::FromString(digits);
  std::size_t significant = digits.size() - (digits[0] == '-' ? 1 : 0);
  return Decimal(std::move(*value), static_cast<std::int32_t>(*exp10 - static_cast<std::int64_t>(significant) + 1));
}

Decimal Decimal::Rescale(std::int32_t exp) const {
  // Only ever called with a smaller exponent: the value grows exactly.
  if (exp == exp_) return *this;
  return Decimal(value_ * pow10(static_cast<std::int64_t>(exp_) - exp), exp);
}

Decimal Decimal::Add(const Decimal& d) const {
  std::int32_t exp = std::min(exp_, d.exp_);
  return Decimal(Rescale(exp).value_ + d.Rescale(exp).value_, exp);
}

Decimal Decimal::Sub(const Decimal& d) const {
  std::int32_t exp = std::min(exp_, d.exp_);
  return Decimal(Rescale(exp).value_ - d.Rescale(exp).value_, exp);
}

Result<Decimal> Decimal::Mul(const Decimal& d) const {
  std::int64_t exp = static_cast<std::int64_t>(exp_) + d.exp_;
  if (exp > std::numeric_limits<std::int32_t>::max() || exp < std::numeric_limits<std::int32_t>::min()) {
    return Error("exponent " + std::to_string(exp) + " overflows an int32!");
  }
  return Decimal(value_ * d.value_, static_cast<std::int32_t>(exp));
}

int Decimal::Cmp(const Decimal& a, const Decimal& b) {
  std::int32_t exp = std::min(a.exp_, b.exp_);
  return big::Int::Cmp(a.Rescale(exp).value_, b.Rescale(exp).value_);
}

Result<Decimal> Decimal::Div(const Decimal& d) const {
  if (d.value_.Sign() == 0) return Error("decimal division by 0");
  // The truncated quotient as a multiple of 10**-16, and its remainder: both
  // operands scaled to integers first (the library's QuoRem).
  const std::int32_t scale = -kDivisionPrecision;
  // The library subtracts in int32, wrapping, before it widens.
  auto e = static_cast<std::int32_t>(static_cast<std::uint32_t>(exp_) - static_cast<std::uint32_t>(d.exp_) -
                                     static_cast<std::uint32_t>(scale));
  big::Int dividend = value_;
  big::Int divisor = d.value_;
  std::int32_t remainderExp = 0;
  if (e < 0) {
    divisor = divisor * pow10(-static_cast<std::int64_t>(e));
    remainderExp = exp_;
  } else {
    dividend = dividend * pow10(e);
    remainderExp = scale + d.exp_;
  }
  big::Int::QuoRemResult qr = big::Int::QuoRem(dividend, divisor);
  Decimal quotient(std::move(qr.quo), scale);
  // Rounds half away from zero: compare twice the remainder, at the scale
  // of the last place, with the divisor.
  Decimal twiceRemainder(qr.rem.Abs() * big::Int(2), remainderExp + kDivisionPrecision);
  if (Cmp(twiceRemainder, Decimal(d.value_.Abs(), d.exp_)) < 0) return quotient;
  Decimal unit(big::Int(1), -kDivisionPrecision);
  if (value_.Sign() * d.value_.Sign() < 0) return quotient.Sub(unit);
  return quotient.Add(unit);
}

double Decimal::Float64() const {
  std::string digits = value_.Abs().String();
  const bool neg = value_.Sign() < 0;
  // Far outside the float range the text need not be parsed (and its
  // exponent could be longer than the parser reads).
  const std::int64_t magnitude = static_cast<std::int64_t>(digits.size()) + exp_;
  const double inf = std::numeric_limits<double>::infinity();
  if (value_.Sign() != 0 && magnitude > 400) return neg ? -inf : inf;
  if (value_.Sign() == 0 || magnitude < -400) return neg ? -0.0 : 0.0;
  Result<double> f = gostd::strconv::ParseFloat(digits + "e" + std::to_string(exp_), 64);
  if (!f.ok()) return neg ? -inf : inf;  // only overflow fails here
  return neg ? -*f : *f;
}

}  // namespace zuziradi::sprig::spc
