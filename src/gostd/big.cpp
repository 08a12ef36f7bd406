// Arbitrary-precision integers in base 10^9.
#include "gostd/big.hpp"

#include <algorithm>
#include <utility>

namespace zuziradi::gostd::big {

namespace {

// Does schoolbook arithmetic on vectors of nine-digit limbs. The limb helpers know only
// magnitudes; the operators, QuoRem and FromString work out the sign and hand both to the private
// constructor, which restores the one valid form of each number. Comparison and Sign depend on
// that form. The decimal base turns reading and writing text into cutting and joining groups of
// nine digits.
constexpr std::uint32_t kBase = 1000000000;
constexpr int kBaseDigits = 9;

}  // namespace

Int::Int(std::int64_t v) : neg_(v < 0) {
  // The magnitude of INT64_MIN does not fit an int64: work unsigned.
  std::uint64_t m = neg_ ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  while (m != 0) {
    mag_.push_back(static_cast<std::uint32_t>(m % kBase));
    m /= kBase;
  }
}

Int::Int(Limbs magnitude, bool neg) : mag_(std::move(magnitude)) {
  trim(mag_);
  // Set after trimming, so that "-0" or -5 + 5 ends as plain zero.
  neg_ = neg && !mag_.empty();
}

std::optional<Int> Int::FromString(std::string_view s) {
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  Limbs mag;
  // Nine digits a limb, from the end of the text.
  for (std::size_t end = s.size(); end > 0;) {
    // "1234567890" gives the limb 234567890, then 1. Leading zeros in the text may leave zero
    // limbs, which the constructor trims.
    std::size_t begin = end >= kBaseDigits ? end - kBaseDigits : 0;
    std::uint32_t limb = 0;
    for (std::size_t i = begin; i < end; ++i) {
      char c = s[i];
      if (c < '0' || c > '9') return std::nullopt;
      limb = limb * 10 + static_cast<std::uint32_t>(c - '0');
    }
    mag.push_back(limb);
    end = begin;
  }
  return Int(std::move(mag), neg);
}

int Int::Sign() const {
  if (mag_.empty()) return 0;
  return neg_ ? -1 : 1;
}

void Int::trim(Limbs& a) {
  while (!a.empty() && a.back() == 0) a.pop_back();
}

int Int::cmpLimbs(const Limbs& a, const Limbs& b) {
  // More limbs means a larger number only because neither side has leading zero limbs.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

int Int::CmpAbs(const Int& x, const Int& y) { return cmpLimbs(x.mag_, y.mag_); }

int Int::Cmp(const Int& x, const Int& y) {
  if (x.Sign() != y.Sign()) return x.Sign() < y.Sign() ? -1 : 1;
  int c = cmpLimbs(x.mag_, y.mag_);
  // Of two negative numbers the one with the larger magnitude is the smaller.
  return x.neg_ ? -c : c;
}

Int Int::Abs() const { return Int(mag_, false); }
Int Int::Neg() const { return Int(mag_, !neg_); }

Int::Limbs Int::addLimbs(const Limbs& a, const Limbs& b) {
  Limbs out;
  out.reserve(std::max(a.size(), b.size()) + 1);
  std::uint32_t carry = 0;
  for (std::size_t i = 0; i < a.size() || i < b.size(); ++i) {
    // At most 1999999999, which fits 32 bits and needs a single subtraction of the base.
    std::uint32_t sum = carry + (i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0);
    carry = sum >= kBase ? 1 : 0;
    out.push_back(sum - carry * kBase);
  }
  if (carry != 0) out.push_back(carry);
  return out;
}

// With a < b the last borrow would be lost; signedSum and QuoRem compare before calling.
Int::Limbs Int::subLimbs(const Limbs& a, const Limbs& b) {
  Limbs out(a);
  std::uint32_t borrow = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::uint32_t take = borrow + (i < b.size() ? b[i] : 0);
    if (out[i] >= take) {
      out[i] -= take;
      borrow = 0;
    } else {
      out[i] = out[i] + kBase - take;
      borrow = 1;
    }
  }
  trim(out);
  return out;
}

Int::Limbs Int::mulLimbs(const Limbs& a, const Limbs& b) {
  if (a.empty() || b.empty()) return {};
  std::vector<std::uint64_t> acc(a.size() + b.size(), 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < b.size(); ++j) {
      // Stays below about 10^18 even with full limbs, well inside 64 bits.
      std::uint64_t cur = acc[i + j] + static_cast<std::uint64_t>(a[i]) * b[j] + carry;
      acc[i + j] = cur % kBase;
      carry = cur / kBase;
    }
    for (std::size_t k = i + b.size(); carry != 0; ++k) {
      std::uint64_t cur = acc[k] + carry;
      acc[k] = cur % kBase;
      carry = cur / kBase;
    }
  }
  Limbs out(acc.begin(), acc.end());
  trim(out);
  return out;
}

Int Int::signedSum(const Int& x, const Int& y, bool negateY) {
  bool yNeg = negateY ? !y.neg_ : y.neg_;
  // Equal signs add; otherwise the smaller magnitude is taken from the larger, whose sign wins: 3
  // - 5 becomes -(5 - 3).
  if (x.neg_ == yNeg) return Int(addLimbs(x.mag_, y.mag_), x.neg_);
  if (cmpLimbs(x.mag_, y.mag_) >= 0) return Int(subLimbs(x.mag_, y.mag_), x.neg_);
  return Int(subLimbs(y.mag_, x.mag_), yNeg);
}

Int operator+(const Int& x, const Int& y) { return Int::signedSum(x, y, false); }
Int operator-(const Int& x, const Int& y) { return Int::signedSum(x, y, true); }
Int operator*(const Int& x, const Int& y) { return Int(Int::mulLimbs(x.mag_, y.mag_), x.neg_ != y.neg_); }

Int::QuoRemResult Int::QuoRem(const Int& x, const Int& y) {
  // Long division, one base-10^9 digit of the quotient at a time; each
  // digit is the largest d with y*d <= the running remainder, found by
  // bisection.
  Limbs quo(x.mag_.size(), 0);
  Limbs rem;
  for (std::size_t i = x.mag_.size(); i-- > 0;) {
    rem.insert(rem.begin(), x.mag_[i]);
    // A zero limb put into an empty remainder would be a leading zero and mislead cmpLimbs.
    trim(rem);
    if (cmpLimbs(rem, y.mag_) < 0) continue;
    // The remainder was below y before the limb came in, so the digit cannot exceed kBase - 1.
    std::uint32_t lo = 1, hi = kBase - 1;
    while (lo < hi) {
      // Rounds up, since with lo 4 and hi 5 a mid of 4 could repeat forever.
      std::uint32_t mid = lo + (hi - lo + 1) / 2;
      if (cmpLimbs(mulLimbs(y.mag_, Limbs{mid}), rem) <= 0) {
        lo = mid;
      } else {
        hi = mid - 1;
      }
    }
    quo[i] = lo;
    rem = subLimbs(rem, mulLimbs(y.mag_, Limbs{lo}));
  }
  // -7 by 2 gives -3 and -1.
  return {Int(std::move(quo), x.neg_ != y.neg_), Int(std::move(rem), x.neg_)};
}

// Squares once per bit of y: for 3**5 the result goes 3, then 3 * 81 = 243. A y of 0 gives 1,
// whatever x is.
Int Int::Exp(const Int& x, std::uint64_t y) {
  Int result(1);
  Int base = x;
  for (; y != 0; y >>= 1) {
    if ((y & 1) != 0) result = result * base;
    // The square after the last bit would be the largest and go unused.
    if (y > 1) base = base * base;
  }
  return result;
}

std::string Int::String() const {
  if (mag_.empty()) return "0";
  std::string out = neg_ ? "-" : "";
  out += std::to_string(mag_.back());
  for (std::size_t i = mag_.size() - 1; i-- > 0;) {
    std::string limb = std::to_string(mag_[i]);
    // Lower limbs need their leading zeros: limbs 5 and 1 print as "1000000005".
    out.append(kBaseDigits - limb.size(), '0');
    out += limb;
  }
  return out;
}

}  // namespace zuziradi::gostd::big
