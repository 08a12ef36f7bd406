// Go's Pow, Modf, Max and Min.
#include "gostd/math.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace zuziradi::gostd::math {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool isOddInt(double x) {
  if (std::fabs(x) >= 0x1p53) return false;  // every such float is even
  double integer = 0;
  if (std::modf(x, &integer) != 0) return false;
  return std::fmod(integer, 2) != 0;
}

// The special cases of Pow: true, with the result in out, for those.
bool powSpecial(double x, double y, double& out) {
  if (y == 0 || x == 1) {
    out = 1;
  } else if (y == 1) {
    out = x;
  } else if (std::isnan(x) || std::isnan(y)) {
    out = kNaN;
  } else if (x == 0) {
    if (y < 0) {
      out = isOddInt(y) ? std::copysign(kInf, x) : kInf;
    } else {
      out = isOddInt(y) ? x : 0;
    }
  } else if (std::isinf(y)) {
    if (x == -1) {
      out = 1;
    } else {
      out = (std::fabs(x) < 1) == (y > 0) ? 0 : kInf;
    }
  } else if (std::isinf(x)) {
    if (x < 0) {
      out = Pow(1 / x, -y);
    } else {
      out = y < 0 ? 0 : kInf;
    }
  } else if (y == 0.5) {
    out = std::sqrt(x);
  } else if (y == -0.5) {
    out = 1 / std::sqrt(x);
  } else {
    return false;
  }
  return true;
}

}  // namespace

double Pow(double x, double y) {
  double special = 0;
  if (powSpecial(x, y, special)) return special;

  ModfResult parts = Modf(std::fabs(y));
  double yi = parts.integer;
  double yf = parts.fraction;
  if (yf != 0 && x < 0) return kNaN;
  if (yi >= 0x1p63) {
    // An even power so large that only -1 stays finite and non-zero.
    if (x == -1) return 1;
    return (std::fabs(x) < 1) == (y > 0) ? 0 : kInf;
  }

  // The result is a1 * 2**ae.
  double a1 = 1.0;
  int ae = 0;
  if (yf != 0) {
    if (yf > 0.5) {
      yf -= 1;
      yi += 1;
    }
    a1 = std::exp(yf * std::log(x));
  }

  // Square x for each bit of yi, keeping the mantissa in [0.5, 1) and the
  // powers of two apart so that nothing overflows on the way.
  int xe = 0;
  double x1 = std::frexp(x, &xe);
  for (auto i = static_cast<std::int64_t>(yi); i != 0; i >>= 1) {
    if (xe < -(1 << 12) || (1 << 12) < xe) {
      // The exponent is past any float's: the result under- or overflows.
      ae += xe;
      break;
    }
    if ((i & 1) == 1) {
      a1 *= x1;
      ae += xe;
    }
    x1 *= x1;
    xe <<= 1;
    if (x1 < .5) {
      x1 += x1;
      xe--;
    }
  }

  if (y < 0) {
    a1 = 1 / a1;
    ae = -ae;
  }
  return std::ldexp(a1, ae);
}

ModfResult Modf(double f) {
  if (std::isinf(f)) return {f, kNaN};
  double integer = 0;
  double fraction = std::modf(f, &integer);
  return {integer, fraction};
}

double Max(double x, double y) {
  if ((std::isinf(x) && x > 0) || (std::isinf(y) && y > 0)) return kInf;
  if (std::isnan(x) || std::isnan(y)) return kNaN;
  if (x == 0 && x == y) return std::signbit(x) ? y : x;
  return x > y ? x : y;
}

double Min(double x, double y) {
  if ((std::isinf(x) && x < 0) || (std::isinf(y) && y < 0)) return -kInf;
  if (std::isnan(x) || std::isnan(y)) return kNaN;
  if (x == 0 && x == y) return std::signbit(x) ? x : y;
  return x < y ? x : y;
}

}  // namespace zuziradi::gostd::math
