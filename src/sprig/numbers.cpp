// sprig's number functions: integer arithmetic on cast's conversions, float
// arithmetic in decimal, rounding, conversions and integer sequences.
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gostd/math.hpp"
#include "gostd/strconv.hpp"
#include "sprig/spc_internal.hpp"
#include "template/value.hpp"

namespace zuziradi::sprig::spc {

using tmpl::GoInt;
using tmpl::Kind;
using tmpl::Value;
using tmpl::Variadic;

// ---------------------------------------------------------------------------
// cast's conversions

std::int64_t TruncateFloat(double f) {
  if (!(f >= -0x1p63 && f < 0x1p63)) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(f);
}

namespace {

// cast reads "12.0" and "12.000" as "12": a point followed by nothing but
// zeros (one at least) is dropped; "12." and "12.5" stay as they are.
std::string_view trimZeroDecimal(std::string_view s) {
  bool sawZero = false;
  for (std::size_t i = s.size(); i > 0; --i) {
    char c = s[i - 1];
    if (c == '.') {
      if (sawZero) return s.substr(0, i - 1);
    } else if (c == '0') {
      sawZero = true;
    } else {
      return s;
    }
  }
  return s;
}

}  // namespace

std::int64_t ToInt64(const Value& v) {
  switch (v.kind()) {
    case Kind::Int: return v.integer();
    case Kind::Uint: return static_cast<std::int64_t>(v.unsignedInteger());
    case Kind::Float: return TruncateFloat(v.floating());
    case Kind::Bool: return v.boolean() ? 1 : 0;
    case Kind::String: {
      Result<std::int64_t> i = gostd::strconv::ParseInt(trimZeroDecimal(v.text()), 0, 0);
      return i.ok() ? *i : 0;
    }
    default: return 0;
  }
}

double ToFloat64(const Value& v) {
  switch (v.kind()) {
    case Kind::Int: return static_cast<double>(v.integer());
    case Kind::Uint: return static_cast<double>(v.unsignedInteger());
    case Kind::Float: return v.floating();
    case Kind::Bool: return v.boolean() ? 1 : 0;
    case Kind::String: {
      Result<double> f = gostd::strconv::ParseFloat(v.text(), 64);
      return f.ok() ? *f : 0;
    }
    default: return 0;
  }
}

namespace {

// ---------------------------------------------------------------------------
// Integers: Go's int64 arithmetic, wrapping on overflow

std::int64_t wrapAdd(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

std::int64_t wrapSub(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

std::int64_t wrapMul(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

constexpr std::string_view kDivideByZero = "runtime error: integer divide by zero";
constexpr std::int64_t kMinInt64 = std::numeric_limits<std::int64_t>::min();

Result<std::int64_t> divide(const Value& a, const Value& b) {
  std::int64_t x = ToInt64(a), y = ToInt64(b);
  if (y == 0) return Error(std::string(kDivideByZero));
  if (x == kMinInt64 && y == -1) return x;  // Go's overflow rule
  return x / y;
}

Result<std::int64_t> modulo(const Value& a, const Value& b) {
  std::int64_t x = ToInt64(a), y = ToInt64(b);
  if (y == 0) return Error(std::string(kDivideByZero));
  if (y == -1) return 0;
  return x % y;
}

std::int64_t extreme(const Value& first, const Variadic<Value>& rest, bool largest) {
  std::int64_t best = ToInt64(first);
  for (const Value& v : rest) {
    std::int64_t x = ToInt64(v);
    if (largest ? x > best : x < best) best = x;
  }
  return best;
}

// rand.Intn(max-min) + min.
Result<GoInt> randInt(GoInt min, GoInt max) {
  std::int64_t span = wrapSub(max, min);
  if (span <= 0) return Error("invalid argument to Intn");
  std::random_device seed;
  std::mt19937_64 engine(seed());
  std::uniform_int_distribution<std::int64_t> pick(0, span - 1);
  return GoInt(wrapAdd(pick(engine), min));
}

// ---------------------------------------------------------------------------
// Floats

using DecimalOp = Result<Decimal> (*)(const Decimal&, const Decimal&);

Result<Decimal> decimalAdd(const Decimal& a, const Decimal& b) { return a.Add(b); }
Result<Decimal> decimalSub(const Decimal& a, const Decimal& b) { return a.Sub(b); }
Result<Decimal> decimalMul(const Decimal& a, const Decimal& b) { return a.Mul(b); }
Result<Decimal> decimalDiv(const Decimal& a, const Decimal& b) { return a.Div(b); }

// sprig's execDecimalOp: every operand through float64 into a decimal,
// folded left to right, the result back to the nearest float64.
Result<double> decimalFold(const Value& first, std::span<const Value> rest, DecimalOp op) {
  Result<Decimal> acc = Decimal::FromFloat(ToFloat64(first));
  if (!acc.ok()) return acc.error();
  for (const Value& v : rest) {
    Result<Decimal> d = Decimal::FromFloat(ToFloat64(v));
    if (!d.ok()) return d.error();
    acc = op(*acc, *d);
    if (!acc.ok()) return acc.error();
  }
  return acc->Float64();
}

double extremeFloat(const Value& first, const Variadic<Value>& rest, bool largest) {
  double best = ToFloat64(first);
  for (const Value& v : rest)
    best = largest ? gostd::math::Max(best, ToFloat64(v)) : gostd::math::Min(best, ToFloat64(v));
  return best;
}

// Rounds a at places decimals, up when the fraction at that scale reaches
// roundOn (also below zero, where the fraction is negative).
double round(const Value& a, GoInt places, const Variadic<double>& roundOn) {
  double threshold = roundOn.empty() ? .5 : roundOn[0];
  double pow = gostd::math::Pow(10, static_cast<double>(places.value));
  double digit = pow * ToFloat64(a);
  double rounded = gostd::math::Modf(digit).fraction >= threshold ? std::ceil(digit) : std::floor(digit);
  return rounded / pow;
}

// strconv.Atoi: 0 for what does not parse, the nearest int64 for what is out
// of range.
GoInt atoi(const std::string& s) {
  Result<std::int64_t> i = gostd::strconv::Atoi(s);
  if (i.ok()) return *i;
  if (!gostd::strconv::IsRangeError(i.error())) return 0;
  return s.starts_with('-') ? kMinInt64 : std::numeric_limits<std::int64_t>::max();
}

// Octal text of the value (fmt.Sprint) as a number; 0 when it is none.
std::int64_t toDecimal(const Value& v) {
  Result<std::int64_t> i = gostd::strconv::ParseInt(tmpl::ToString(v), 8, 64);
  return i.ok() ? *i : 0;
}

// ---------------------------------------------------------------------------
// Sequences

// Longer sequences are refused: a list of them would take memory beyond
// any chart's needs (Go builds them, however long).
constexpr std::size_t kMaxSequence = 1'000'000;

// sprig's untilStep: from start towards stop (excluded) by step; empty when
// step does not lead there. Steps wrap around as Go's ints do.
Result<std::vector<std::int64_t>> untilStep(std::int64_t start, std::int64_t stop, std::int64_t step) {
  std::vector<std::int64_t> out;
  bool down = stop < start;
  if (down ? step >= 0 : step <= 0) return out;
  for (std::int64_t i = start; down ? i > stop : i < stop; i = wrapAdd(i, step)) {
    if (out.size() == kMaxSequence) {
      return Error("the sequence would have more than " + std::to_string(kMaxSequence) + " elements");
    }
    out.push_back(i);
  }
  return out;
}

// The capacity Go's append leaves a []int that grew from empty to n
// elements one at a time: Go 1.17's growth (Helm 3.9.4's compiler), doubling
// below 1024 elements and by a quarter above, each new array rounded up to
// an allocation size class.
std::size_t appendedIntsCap(std::size_t n) {
  static constexpr std::size_t kSizeClasses[] = {
      8,    16,   24,    32,    48,    64,    80,    96,    112,   128,   144,   160,   176,   192,   208,   224,  240,
      256,  288,  320,   352,   384,   416,   448,   480,   512,   576,   640,   704,   768,   896,   1024,  1152, 1280,
      1408, 1536, 1792,  2048,  2304,  2688,  3072,  3200,  3456,  4096,  4864,  5376,  6144,  6528,  6784,  6912, 8192,
      9472, 9728, 10240, 10880, 12288, 13568, 14336, 16384, 18432, 19072, 20480, 21760, 24576, 27264, 28672, 32768};
  constexpr std::size_t kElem = 8, kPage = 8192;
  auto roundUp = [&](std::size_t bytes) {
    for (std::size_t c : kSizeClasses) {
      if (bytes <= c) return c;
    }
    return (bytes + kPage - 1) / kPage * kPage;
  };
  std::size_t cap = 0;
  while (cap < n) {
    const std::size_t needed = cap + 1;
    std::size_t next = cap * 2;
    if (needed > next) {
      next = needed;
    } else if (cap >= 1024) {
      next = cap;
      while (next < needed) next += next / 4;
    }
    cap = roundUp(next * kElem) / kElem;
  }
  return cap;
}

Result<Value> intList(Result<std::vector<std::int64_t>> ints) {
  if (!ints.ok()) return ints.error();
  std::vector<Value> items;
  items.reserve(ints->size());
  for (std::int64_t i : *ints) items.push_back(Value::Int(i));
  Value list = Value::List(tmpl::Type::SliceOf(tmpl::Type::Int()), std::move(items));
  list.list().SetSpare(appendedIntsCap(ints->size()) - ints->size());
  return list;
}

// sprig's seq, like Unix seq: "seq END", "seq START END", "seq START STEP
// END", counting down when END is below START; the numbers joined by spaces.
Result<std::string> seq(const Variadic<GoInt>& params) {
  std::int64_t start = 1, end = 0, step = 1;
  switch (params.size()) {
    case 1:
      end = params[0];
      step = end < start ? -1 : 1;
      break;
    case 2:
      start = params[0];
      end = params[1];
      step = end < start ? -1 : 1;
      break;
    case 3:
      start = params[0];
      step = params[1];
      end = params[2];
      if (end < start && step > 0) return std::string();
      break;
    default: return std::string();
  }
  // The end is included: one increment past it (wrapping, as in Go).
  Result<std::vector<std::int64_t>> ints = untilStep(start, wrapAdd(end, end < start ? -1 : 1), step);
  if (!ints.ok()) return ints.error();
  std::string out;
  for (std::int64_t i : *ints) {
    if (!out.empty()) out += ' ';
    out += std::to_string(i);
  }
  return out;
}

}  // namespace

void AddNumberFunctions(tmpl::FuncMap& funcs) {
  // Conversions.
  funcs.Add("atoi", [](std::string s) { return atoi(s); });
  funcs.Add("int64", [](Value v) -> std::int64_t { return ToInt64(v); });
  funcs.Add("int", [](Value v) { return GoInt(ToInt64(v)); });
  funcs.Add("float64", [](Value v) { return ToFloat64(v); });
  funcs.Add("toDecimal", [](Value v) -> std::int64_t { return toDecimal(v); });

  // Integer arithmetic.
  funcs.Add("add1", [](Value i) -> std::int64_t { return wrapAdd(ToInt64(i), 1); });
  funcs.Add("add", [](Variadic<Value> i) -> std::int64_t {
    std::int64_t sum = 0;
    for (const Value& v : i) sum = wrapAdd(sum, ToInt64(v));
    return sum;
  });
  funcs.Add("sub", [](Value a, Value b) -> std::int64_t { return wrapSub(ToInt64(a), ToInt64(b)); });
  funcs.Add("div", [](Value a, Value b) { return divide(a, b); });
  funcs.Add("mod", [](Value a, Value b) { return modulo(a, b); });
  funcs.Add("mul", [](Value a, Variadic<Value> v) -> std::int64_t {
    std::int64_t product = ToInt64(a);
    for (const Value& b : v) product = wrapMul(product, ToInt64(b));
    return product;
  });
  funcs.Add("randInt", [](GoInt min, GoInt max) { return randInt(min, max); });
  funcs.Add("biggest", [](Value a, Variadic<Value> i) -> std::int64_t { return extreme(a, i, true); });
  funcs.Add("max", [](Value a, Variadic<Value> i) -> std::int64_t { return extreme(a, i, true); });
  funcs.Add("min", [](Value a, Variadic<Value> i) -> std::int64_t { return extreme(a, i, false); });

  // Float arithmetic.
  funcs.Add("add1f", [](Value i) {
    const Value one[] = {Value::Int(1)};
    return decimalFold(i, one, decimalAdd);
  });
  funcs.Add("addf", [](Variadic<Value> i) { return decimalFold(Value::Float64(0), i.items, decimalAdd); });
  funcs.Add("subf", [](Value a, Variadic<Value> v) { return decimalFold(a, v.items, decimalSub); });
  funcs.Add("divf", [](Value a, Variadic<Value> v) { return decimalFold(a, v.items, decimalDiv); });
  funcs.Add("mulf", [](Value a, Variadic<Value> v) { return decimalFold(a, v.items, decimalMul); });
  funcs.Add("maxf", [](Value a, Variadic<Value> i) { return extremeFloat(a, i, true); });
  funcs.Add("minf", [](Value a, Variadic<Value> i) { return extremeFloat(a, i, false); });
  funcs.Add("ceil", [](Value a) { return std::ceil(ToFloat64(a)); });
  funcs.Add("floor", [](Value a) { return std::floor(ToFloat64(a)); });
  funcs.Add("round", [](Value a, GoInt p, Variadic<double> r) { return round(a, p, r); });

  // Sequences.
  funcs.Add("seq", [](Variadic<GoInt> params) { return seq(params); });
  funcs.Add("until", [](GoInt count) { return intList(untilStep(0, count, count < 0 ? -1 : 1)); });
  funcs.Add("untilStep", [](GoInt start, GoInt stop, GoInt step) { return intList(untilStep(start, stop, step)); });
}

}  // namespace zuziradi::sprig::spc
