// What the collection functions (numbers, defaults, dictionaries, lists,
// semantic versions) share: the groups' registration, the conversions of the
// cast library, sprig's emptiness test and the decimal arithmetic of the
// float functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "gostd/big.hpp"
#include "template/funcs.hpp"
#include "zuziradi/error.hpp"

namespace zuziradi::sprig::spc {

void AddNumberFunctions(tmpl::FuncMap& funcs);
void AddDefaultFunctions(tmpl::FuncMap& funcs);
void AddDictFunctions(tmpl::FuncMap& funcs);
void AddListFunctions(tmpl::FuncMap& funcs);
void AddSemverFunctions(tmpl::FuncMap& funcs);

// The text of Go's runtime panic on a nil map, slice or pointer that sprig
// dereferences (reflect.TypeOf(nil).Kind(), a nil *Version, ...).
inline constexpr std::string_view kNilDereference = "runtime error: invalid memory address or nil pointer dereference";

// Go's float-to-integer conversion on amd64: truncation toward zero; NaN
// and values out of range give the most negative int64.
std::int64_t TruncateFloat(double f);

// cast.ToInt64 / ToInt (the same on 64-bit platforms): integers as they are
// (unsigned ones wrapped), floats truncated, strings as Go integer literals
// (base prefixes, "1.0" read as 1), booleans as 0 or 1, anything else 0.
std::int64_t ToInt64(const tmpl::Value& v);
// cast.ToFloat64: numbers converted, strings parsed as floats, booleans as 0
// or 1, anything else 0.
double ToFloat64(const tmpl::Value& v);

// sprig's empty: nil, false, 0, "", and empty lists and maps; objects
// (structs, non-nil pointers) never are.
inline bool Empty(const tmpl::Value& v) { return !v.IsTrue(); }

// A decimal number value * 10**exp, with the arithmetic of
// github.com/shopspring/decimal v1.2.0 that sprig's float functions use.
class Decimal {
 public:
  // The float's shortest decimal form; NaN and infinities fail with the
  // library's panic text ("Cannot create a Decimal from +Inf").
  static Result<Decimal> FromFloat(double f);

  Decimal Add(const Decimal& d) const;
  Decimal Sub(const Decimal& d) const;
  // Fails when the exponent leaves the int32 range.
  Result<Decimal> Mul(const Decimal& d) const;
  // The quotient rounded half away from zero to 16 decimal places; fails
  // on a zero divisor ("decimal division by 0").
  Result<Decimal> Div(const Decimal& d) const;
  // The nearest float64.
  double Float64() const;

 private:
  Decimal(gostd::big::Int value, std::int32_t exp) : value_(std::move(value)), exp_(exp) {}
  Decimal Rescale(std::int32_t exp) const;
  static int Cmp(const Decimal& a, const Decimal& b);

  gostd::big::Int value_;
  std::int32_t exp_ = 0;
};

}  // namespace zuziradi::sprig::spc
