// Arbitrary-precision signed integers, the part of Go's math/big Int that
// decimal arithmetic needs: sums, products, truncated division, powers and
// decimal text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuziradi::gostd::big {

class Int {
 public:
  // Zero.
  Int() = default;
  explicit Int(std::int64_t v);
  // A decimal integer with an optional sign (Go's SetString(s, 10));
  // nullopt when s is not one.
  static std::optional<Int> FromString(std::string_view s);

  // -1, 0 or +1.
  int Sign() const;
  // -1, 0 or +1 as x < y, x == y, x > y.
  static int Cmp(const Int& x, const Int& y);
  static int CmpAbs(const Int& x, const Int& y);

  Int Abs() const;
  Int Neg() const;
  friend Int operator+(const Int& x, const Int& y);
  friend Int operator-(const Int& x, const Int& y);
  friend Int operator*(const Int& x, const Int& y);

  // Go's QuoRem: the quotient truncated toward zero and the remainder with
  // the sign of x. y must not be zero.
  struct QuoRemResult;
  static QuoRemResult QuoRem(const Int& x, const Int& y);

  // x**y.
  static Int Exp(const Int& x, std::uint64_t y);

  // Decimal text with a leading "-" for negatives (Go's String).
  std::string String() const;

 private:
  // The magnitude in base 10^9, least significant limb first, without
  // leading zero limbs; zero has no limbs and is never negative.
  using Limbs = std::vector<std::uint32_t>;

  Int(Limbs magnitude, bool neg);
  static int cmpLimbs(const Limbs& a, const Limbs& b);
  static Limbs addLimbs(const Limbs& a, const Limbs& b);
  static Limbs subLimbs(const Limbs& a, const Limbs& b);  // a >= b
  static Limbs mulLimbs(const Limbs& a, const Limbs& b);
  static void trim(Limbs& a);
  static Int signedSum(const Int& x, const Int& y, bool negateY);

  Limbs mag_;
  bool neg_ = false;
};

struct Int::QuoRemResult {
  Int quo;
  Int rem;
};

}  // namespace zuziradi::gostd::big
