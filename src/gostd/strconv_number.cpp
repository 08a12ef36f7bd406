// The number half of strconv: Go's float formats built on the exact digits
// of std::to_chars, float parsing on std::from_chars after Go's own syntax
// check, and integer parsing with Go's prefixes, underscores and limits.
#include "gostd/strconv.hpp"

#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace zuziradi::gostd::strconv {

namespace {

constexpr char kLowerDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr char kLowerHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";

char lowerAscii(char c) { return static_cast<char>(c | 0x20); }

// ---------------------------------------------------------------------------
// Formatting

// Decimal digits of a finite, non-negative value: value = 0.D × 10^dp where
// D is `digits` without trailing zeros; zero has no digits and dp 0.
class Digits {
 public:
  std::string_view digits() const { return digits_; }
  int nd() const { return static_cast<int>(digits_.size()); }
  int dp() const { return dp_; }
  char at(int i) const { return digits_[static_cast<std::size_t>(i)]; }

  // The shortest digits that read back as the value at its own width.
  void shortest(double v, bool single) {
    if (v == 0) return clear();
    char* buf = reserve(48);
    auto r = single ? std::to_chars(buf, buf + 48, static_cast<float>(v), std::chars_format::scientific)
                    : std::to_chars(buf, buf + 48, v, std::chars_format::scientific);
    fromScientific(buf, r.ptr);
  }

  // The value correctly rounded to n significant digits (n >= 1).
  void significant(double v, int n) {
    if (v == 0) return clear();
    std::size_t size = static_cast<std::size_t>(n) + 16;
    char* buf = reserve(size);
    auto r = std::to_chars(buf, buf + size, v, std::chars_format::scientific, n - 1);
    fromScientific(buf, r.ptr);
  }

  // The value correctly rounded to prec digits after the decimal point.
  void fixed(double v, int prec) {
    if (v == 0) return clear();
    std::size_t size = static_cast<std::size_t>(prec) + 320;
    char* buf = reserve(size);
    auto r = std::to_chars(buf, buf + size, v, std::chars_format::fixed, prec);
    // "ddd.ddd": gather the digits, dropping leading zeros; dp counts the
    // integer digits that remain.
    char* out = buf;
    int dp = 0;
    bool afterPoint = false;
    for (const char* p = buf; p != r.ptr; ++p) {
      if (*p == '.') {
        afterPoint = true;
        continue;
      }
      if (out == buf && *p == '0') {
        if (afterPoint) --dp;
        continue;
      }
      *out++ = *p;
      if (!afterPoint) ++dp;
    }
    set(buf, out, dp);
  }

 private:
  char* reserve(std::size_t size) {
    if (size <= sizeof small_) return small_;
    big_.resize(size);
    return big_.data();
  }
  void clear() {
    digits_ = {};
    dp_ = 0;
  }
  void set(const char* begin, const char* end, int dp) {
    while (end != begin && end[-1] == '0') --end;
    digits_ = std::string_view(begin, static_cast<std::size_t>(end - begin));
    dp_ = digits_.empty() ? 0 : dp;
  }
  // "d.ddde±xx" as to_chars writes it.
  void fromScientific(char* begin, char* end) {
    char* e = static_cast<char*>(std::memchr(begin, 'e', static_cast<std::size_t>(end - begin)));
    int exponent = 0;
    const char* x = e + 1;
    if (*x == '+') ++x;
    std::from_chars(x, end, exponent);
    char* out = begin + 1;
    for (char* p = begin + 1; p != e; ++p) {
      if (*p != '.') *out++ = *p;
    }
    set(begin, out, exponent + 1);
  }

  std::string_view digits_;
  int dp_ = 0;
  char small_[64];
  std::string big_;
};

void appendZeros(std::string& out, int n) {
  if (n > 0) out.append(static_cast<std::size_t>(n), '0');
}

// d.ddd with prec digits after the point, then the exponent with at least
// two digits.
void appendExponentForm(std::string& out, const Digits& d, int prec, char expChar) {
  out += d.nd() == 0 ? '0' : d.at(0);
  if (prec > 0) {
    out += '.';
    int have = std::min(d.nd(), prec + 1);
    if (have > 1) out.append(d.digits().substr(1, static_cast<std::size_t>(have - 1)));
    appendZeros(out, prec + 1 - std::max(have, 1));
  }
  out += expChar;
  int exp = d.nd() == 0 ? 0 : d.dp() - 1;
  out += exp < 0 ? '-' : '+';
  if (exp < 0) exp = -exp;
  if (exp < 10) out += '0';
  char buf[8];
  auto r = std::to_chars(buf, buf + sizeof buf, exp);
  out.append(buf, r.ptr);
}

// ddd.ddd with prec digits after the point.
void appendFixedForm(std::string& out, const Digits& d, int prec) {
  if (d.dp() > 0) {
    int have = std::min(d.nd(), d.dp());
    out.append(d.digits().substr(0, static_cast<std::size_t>(have)));
    appendZeros(out, d.dp() - have);
  } else {
    out += '0';
  }
  if (prec > 0) {
    out += '.';
    for (int i = 0; i < prec; ++i) {
      int j = d.dp() + i;
      out += (j >= 0 && j < d.nd()) ? d.at(j) : '0';
    }
  }
}

// %g: exponent form when the exponent is below -4 or reaches the
// precision (6 for the shortest digits), trailing zeros not kept.
void appendGeneralForm(std::string& out, const Digits& d, int prec, bool shortest, char expChar) {
  int eprec = prec;
  if (eprec > d.nd() && d.nd() >= d.dp()) eprec = d.nd();
  if (shortest) eprec = 6;
  int exp = d.dp() - 1;
  if (exp < -4 || exp >= eprec) {
    if (prec > d.nd()) prec = d.nd();
    appendExponentForm(out, d, prec - 1, expChar);
    return;
  }
  if (prec > d.dp()) prec = d.nd();
  appendFixedForm(out, d, std::max(prec - d.dp(), 0));
}

struct FloatBits {
  bool neg = false;
  std::uint64_t mant = 0;  // with the implicit leading bit of normal numbers
  int exp = 0;             // unbiased exponent of the leading bit position
  int mantBits = 52;
};

FloatBits decompose(double v, bool single) {
  FloatBits b;
  int expBits, bias;
  std::uint64_t raw;
  if (single) {
    raw = std::bit_cast<std::uint32_t>(static_cast<float>(v));
    b.mantBits = 23;
    expBits = 8;
    bias = -127;
  } else {
    raw = std::bit_cast<std::uint64_t>(v);
    expBits = 11;
    bias = -1023;
  }
  b.neg = (raw >> (expBits + b.mantBits)) != 0;
  int exp = static_cast<int>((raw >> b.mantBits) & ((1u << expBits) - 1));
  b.mant = raw & ((std::uint64_t{1} << b.mantBits) - 1);
  if (exp == 0) {
    exp = 1;  // subnormal
  } else {
    b.mant |= std::uint64_t{1} << b.mantBits;
  }
  b.exp = exp + bias;
  return b;
}

void appendDecimal(std::string& out, std::int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// 'b': decimal mantissa and binary exponent, "4503599627370496p-52".
void appendBinaryForm(std::string& out, const FloatBits& b) {
  if (b.neg) out += '-';
  appendDecimal(out, static_cast<std::int64_t>(b.mant));
  out += 'p';
  int exp = b.exp - b.mantBits;
  if (exp >= 0) out += '+';
  appendDecimal(out, exp);
}

// 'x' and 'X': "0x1.8p+01"; prec -1 keeps every significant hex digit,
// otherwise the mantissa is rounded (half to even) to prec hex digits.
void appendHexForm(std::string& out, FloatBits b, int prec, char fmt) {
  std::uint64_t mant = b.mant;
  int exp = mant == 0 ? 0 : b.exp;
  // Put the leading 1 at bit 60.
  mant <<= 60 - b.mantBits;
  while (mant != 0 && (mant & (std::uint64_t{1} << 60)) == 0) {
    mant <<= 1;
    --exp;
  }
  if (prec >= 0 && prec < 15) {
    unsigned shift = static_cast<unsigned>(prec * 4);
    std::uint64_t rest = (mant << shift) & ((std::uint64_t{1} << 60) - 1);
    mant >>= 60 - shift;
    if ((rest | (mant & 1)) > (std::uint64_t{1} << 59)) ++mant;
    mant <<= 60 - shift;
    if (mant & (std::uint64_t{1} << 61)) {
      mant >>= 1;
      ++exp;
    }
  }
  const char* hex = fmt == 'X' ? kUpperHex : kLowerHex;
  if (b.neg) out += '-';
  out += '0';
  out += fmt;
  out += static_cast<char>('0' + ((mant >> 60) & 1));
  mant <<= 4;
  if (prec < 0 && mant != 0) {
    out += '.';
    while (mant != 0) {
      out += hex[(mant >> 60) & 15];
      mant <<= 4;
    }
  } else if (prec > 0) {
    out += '.';
    for (int i = 0; i < prec; ++i) {
      out += hex[(mant >> 60) & 15];
      mant <<= 4;
    }
  }
  out += fmt == 'X' ? 'P' : 'p';
  out += exp < 0 ? '-' : '+';
  if (exp < 0) exp = -exp;
  if (exp < 10) out += '0';
  appendDecimal(out, exp);
}

}  // namespace

void AppendFloat(std::string& out, double f, char fmt, int prec, int bitSize) {
  bool single = bitSize == 32;
  double v = single ? static_cast<double>(static_cast<float>(f)) : f;
  if (std::isnan(v)) {
    out += "NaN";
    return;
  }
  if (std::isinf(v)) {
    out += v > 0 ? "+Inf" : "-Inf";
    return;
  }
  if (fmt == 'b' || fmt == 'x' || fmt == 'X') {
    FloatBits b = decompose(v, single);
    if (fmt == 'b') {
      appendBinaryForm(out, b);
    } else {
      appendHexForm(out, b, prec, fmt);
    }
    return;
  }
  if (fmt != 'e' && fmt != 'E' && fmt != 'f' && fmt != 'g' && fmt != 'G') {
    out += '%';
    out += fmt;
    return;
  }
  if (std::signbit(v)) out += '-';
  double a = std::fabs(v);
  Digits d;
  bool shortest = prec < 0;
  if (shortest) {
    d.shortest(a, single);
    switch (fmt) {
      case 'e':
      case 'E': prec = std::max(d.nd() - 1, 0); break;
      case 'f': prec = std::max(d.nd() - d.dp(), 0); break;
      default: prec = d.nd(); break;
    }
  } else if (fmt == 'f') {
    d.fixed(a, prec);
  } else if (fmt == 'e' || fmt == 'E') {
    d.significant(a, prec + 1);
  } else {
    if (prec == 0) prec = 1;
    d.significant(a, prec);
  }
  switch (fmt) {
    case 'e':
    case 'E': appendExponentForm(out, d, prec, fmt); break;
    case 'f': appendFixedForm(out, d, prec); break;
    default: appendGeneralForm(out, d, prec, shortest, fmt == 'g' ? 'e' : 'E'); break;
  }
}

std::string FormatFloat(double f, char fmt, int prec, int bitSize) {
  std::string out;
  AppendFloat(out, f, fmt, prec, bitSize);
  return out;
}

std::string FormatUint(std::uint64_t i, int base) {
  assert(base >= 2 && base <= 36);
  if (base < 2 || base > 36) base = 10;
  char buf[65];
  char* p = buf + sizeof buf;
  auto b = static_cast<std::uint64_t>(base);
  do {
    *--p = kLowerDigits[i % b];
    i /= b;
  } while (i != 0);
  return std::string(p, buf + sizeof buf);
}

std::string FormatInt(std::int64_t i, int base) {
  if (i >= 0) return FormatUint(static_cast<std::uint64_t>(i), base);
  // The magnitude of the most negative value does not fit in int64.
  return '-' + FormatUint(std::uint64_t{0} - static_cast<std::uint64_t>(i), base);
}

std::string Itoa(std::int64_t i) { return FormatInt(i, 10); }

std::string FormatBool(bool b) { return b ? "true" : "false"; }

// ---------------------------------------------------------------------------
// Parsing

bool IsRangeError(const Error& err) { return Is(err, kErrRange); }

namespace {

Error numError(std::string_view fn, std::string_view input, std::string_view cause) {
  return Error("strconv." + std::string(fn) + ": parsing " + Quote(input) + ": " + std::string(cause),
               cause == ErrRange ? Error(kErrRange, std::string(cause)) : Error(std::string(cause)));
}

// Whether the underscores of a number literal (with optional sign and base
// prefix) each sit between two digits, or between the prefix and a digit.
bool underscoresOk(std::string_view s) {
  char saw = '^';  // ^ start, 0 digit or prefix, _ underscore, ! other
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  std::size_t i = 0;
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0') {
    char c = lowerAscii(s[1]);
    if (c == 'b' || c == 'o' || c == 'x') {
      i = 2;
      saw = '0';
      hex = c == 'x';
    }
  }
  for (; i < s.size(); ++i) {
    char c = s[i];
    if ((c >= '0' && c <= '9') || (hex && lowerAscii(c) >= 'a' && lowerAscii(c) <= 'f')) {
      saw = '0';
      continue;
    }
    if (c == '_') {
      if (saw != '0') return false;
      saw = '_';
      continue;
    }
    if (saw == '_') return false;
    saw = '!';
  }
  return saw != '_';
}

bool equalFoldAscii(std::string_view s, std::string_view lower) {
  if (s.size() != lower.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    if (c != lower[i]) return false;
  }
  return true;
}

// The parts of a syntactically valid float literal.
struct FloatText {
  bool neg = false;
  bool hex = false;
  std::string mantissa;  // digits and point, underscores removed
  int exponent = 0;      // decimal (or, for hex, binary) exponent
  // Where the first significant digit sits, in powers of the base (of two
  // for hex): positive for magnitudes of one and more.
  int magnitude = 0;
  bool zero = true;
};

bool scanFloat(std::string_view s, FloatText& t) {
  std::size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    t.neg = s[i] == '-';
    ++i;
  }
  if (i + 2 < n && s[i] == '0' && lowerAscii(s[i + 1]) == 'x') {
    t.hex = true;
    i += 2;
  }
  bool underscores = false, sawDot = false, sawDigits = false;
  int nd = 0, dp = 0;
  for (; i < n; ++i) {
    char c = s[i];
    if (c == '_') {
      underscores = true;
      continue;
    }
    if (c == '.') {
      if (sawDot) break;
      sawDot = true;
      dp = nd;
      t.mantissa += c;
      continue;
    }
    bool digit = c >= '0' && c <= '9';
    bool hexLetter = t.hex && lowerAscii(c) >= 'a' && lowerAscii(c) <= 'f';
    if (!digit && !hexLetter) break;
    sawDigits = true;
    t.mantissa += c;
    if (c == '0' && nd == 0) {
      --dp;  // leading zeros move the point, they are not significant
      continue;
    }
    ++nd;
  }
  if (!sawDigits) return false;
  if (!sawDot) dp = nd;
  t.zero = nd == 0;
  char expChar = t.hex ? 'p' : 'e';
  if (i < n && lowerAscii(s[i]) == expChar) {
    ++i;
    if (i >= n) return false;
    int sign = 1;
    if (s[i] == '+') {
      ++i;
    } else if (s[i] == '-') {
      ++i;
      sign = -1;
    }
    if (i >= n || s[i] < '0' || s[i] > '9') return false;
    int e = 0;
    for (; i < n && ((s[i] >= '0' && s[i] <= '9') || s[i] == '_'); ++i) {
      if (s[i] == '_') {
        underscores = true;
        continue;
      }
      // Go stops growing the exponent once it passes 10000.
      if (e < 10000) e = e * 10 + (s[i] - '0');
    }
    t.exponent = sign * e;
  } else if (t.hex) {
    return false;  // a hex mantissa needs its 'p' exponent
  }
  if (i != n) return false;
  if (underscores && !underscoresOk(s)) return false;
  t.magnitude = (t.hex ? dp * 4 : dp) + t.exponent;
  return true;
}

template <class F>
Result<double> convertFloat(std::string_view s, const FloatText& t) {
  std::string text = t.mantissa;
  text += t.hex ? 'p' : 'e';
  text += std::to_string(t.exponent);
  F value{};
  auto r = std::from_chars(text.data(), text.data() + text.size(), value,
                           t.hex ? std::chars_format::hex : std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // from_chars reports both ends; Go only calls overflow an error and
    // gives zero for what is too small.
    if (t.magnitude > 0) return numError("ParseFloat", s, ErrRange);
    return t.neg ? -0.0 : 0.0;
  }
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return numError("ParseFloat", s, ErrSyntax);
  double d = static_cast<double>(value);
  return t.neg ? -d : d;
}

}  // namespace

Result<double> ParseFloat(std::string_view s, int bitSize) {
  // Infinity and NaN, in any letter case; NaN takes no sign.
  std::string_view unsigned_ = s;
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    unsigned_.remove_prefix(1);
  }
  if (equalFoldAscii(unsigned_, "inf") || equalFoldAscii(unsigned_, "infinity")) {
    return neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (equalFoldAscii(s, "nan")) return std::numeric_limits<double>::quiet_NaN();

  FloatText t;
  if (!scanFloat(s, t)) return numError("ParseFloat", s, ErrSyntax);
  if (t.zero) return t.neg ? -0.0 : 0.0;
  if (bitSize == 32) return convertFloat<float>(s, t);
  return convertFloat<double>(s, t);
}

namespace {

// ParseUint's work, reporting failures for function fn and input shown.
Result<std::uint64_t> parseUint(std::string_view s, int base, int bitSize, std::string_view fn,
                                std::string_view shown) {
  if (s.empty()) return numError(fn, shown, ErrSyntax);
  bool base0 = base == 0;
  std::string_view whole = s;
  if (base0) {
    base = 10;
    if (s[0] == '0') {
      char c = s.size() >= 3 ? lowerAscii(s[1]) : '\0';
      if (c == 'b') {
        base = 2;
        s.remove_prefix(2);
      } else if (c == 'o') {
        base = 8;
        s.remove_prefix(2);
      } else if (c == 'x') {
        base = 16;
        s.remove_prefix(2);
      } else {
        base = 8;
        s.remove_prefix(1);
      }
    }
  } else if (base < 2 || base > 36) {
    return numError(fn, shown, "invalid base " + std::to_string(base));
  }
  if (bitSize == 0) {
    bitSize = 64;
  } else if (bitSize < 0 || bitSize > 64) {
    return numError(fn, shown, "invalid bit size " + std::to_string(bitSize));
  }
  const std::uint64_t maxVal = bitSize == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bitSize) - 1;
  const auto b = static_cast<std::uint64_t>(base);
  const std::uint64_t cutoff = ~std::uint64_t{0} / b + 1;
  bool underscores = false;
  bool overflow = false;
  std::uint64_t n = 0;
  for (char c : s) {
    unsigned d;
    if (c == '_' && base0) {
      underscores = true;
      continue;
    }
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (lowerAscii(c) >= 'a' && lowerAscii(c) <= 'z') {
      d = static_cast<unsigned>(lowerAscii(c) - 'a' + 10);
    } else {
      return numError(fn, shown, ErrSyntax);
    }
    if (d >= static_cast<unsigned>(base)) return numError(fn, shown, ErrSyntax);
    // Go reports the range error at the first digit that overflows, before
    // it looks at the rest of the text.
    if (n >= cutoff) {
      overflow = true;
      break;
    }
    n *= b;
    std::uint64_t n1 = n + d;
    if (n1 < n || n1 > maxVal) {
      overflow = true;
      break;
    }
    n = n1;
  }
  if (overflow) return numError(fn, shown, ErrRange);
  if (underscores && !underscoresOk(whole)) return numError(fn, shown, ErrSyntax);
  return n;
}

}  // namespace

Result<std::uint64_t> ParseUint(std::string_view s, int base, int bitSize) {
  return parseUint(s, base, bitSize, "ParseUint", s);
}

namespace {

Result<std::int64_t> parseInt(std::string_view s, int base, int bitSize, std::string_view fn) {
  if (s.empty()) return numError(fn, s, ErrSyntax);
  std::string_view digits = s;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    digits.remove_prefix(1);
  }
  auto un = parseUint(digits, base, bitSize, fn, s);
  if (!un.ok()) return un.error();
  if (bitSize == 0) bitSize = 64;
  const std::uint64_t cutoff = std::uint64_t{1} << (bitSize - 1);
  std::uint64_t u = *un;
  if ((!neg && u >= cutoff) || (neg && u > cutoff)) return numError(fn, s, ErrRange);
  return neg ? static_cast<std::int64_t>(std::uint64_t{0} - u) : static_cast<std::int64_t>(u);
}

}  // namespace

Result<std::int64_t> ParseInt(std::string_view s, int base, int bitSize) {
  return parseInt(s, base, bitSize, "ParseInt");
}

Result<std::int64_t> Atoi(std::string_view s) { return parseInt(s, 10, 0, "Atoi"); }

Result<bool> ParseBool(std::string_view s) {
  if (s == "1" || s == "t" || s == "T" || s == "TRUE" || s == "true" || s == "True") return true;
  if (s == "0" || s == "f" || s == "F" || s == "FALSE" || s == "false" || s == "False") return false;
  return numError("ParseBool", s, ErrSyntax);
}

}  // namespace zuziradi::gostd::strconv
