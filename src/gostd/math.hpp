// Go's math functions whose results differ from the C library's: Pow (its
// own algorithm, so results match Go's to the last bit for integral
// exponents), Modf, Max and Min with Go's handling of infinities, NaN and
// signed zeros.
#pragma once

namespace zuziradi::gostd::math {

// x**y as Go computes it: special cases first, then repeated squaring for
// the integral part of y. The fractional part of y goes through the C
// library's exp and log, which may differ from Go's in the last bit.
double Pow(double x, double y);

// The integer and fractional parts of f, both with f's sign; for an
// infinity, the infinity and NaN.
struct ModfResult {
  double integer;
  double fraction;
};
ModfResult Modf(double f);

// The larger (smaller) of x and y: +Inf (-Inf) wins over NaN, NaN over
// anything else, +0 is larger than -0.
double Max(double x, double y);
double Min(double x, double y);

}  // namespace zuziradi::gostd::math
