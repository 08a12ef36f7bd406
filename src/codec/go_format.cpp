/*
 * Turns doubles into Go-style text and checks, repairs, builds and quotes UTF-8. Both float
 * formatters turn away non-finite values first, then have shortestDigits split the number into
 * bare digits and a decimal point position, from which a fixed or exponent layout is written; they
 * differ in where they switch layouts. The text functions step through their input by what
 * ValidUtf8Length returns, with 0 meaning that the byte at hand is bad and gets handled alone.
 * Nothing here keeps state between calls.
 */
#include "codec/go_format.hpp"
#include "codec/json_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace zuziradi::codec {

namespace {

// The shortest decimal digits of a finite value and its decimal point
// position: value = 0.d1d2d3... * 10^pointPosition.
struct Digits {
  // Holds no sign and no point. 123456.5 is digits "1234565" with pointPosition 6; 0.00015 is
  // digits "15" with pointPosition -3.
  std::string digits;
  int pointPosition = 0;
  bool negative = false;
};

Digits shortestDigits(double value, int bits) {
  char buf[64];
  auto result = bits == 32 ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(value), std::chars_format::scientific)
                           : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view text(buf, result.ptr - buf);
  Digits d;
  if (!text.empty() && text[0] == '-') {
    d.negative = true;
    text.remove_prefix(1);
  }
  std::size_t e = text.find('e');
  for (char c : text.substr(0, e)) {
    if (c != '.') d.digits += c;
  }
  int exponent = 0;
  std::string_view expText = text.substr(e + 1);
  // from_chars takes a minus sign but no plus sign; left in place, the '+' of "1e+06" would stop
  // the parse and leave the exponent 0.
  if (!expText.empty() && expText[0] == '+') expText.remove_prefix(1);
  std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
  // Zero prints as one digit "0"; it has no meaningful exponent.
  if (d.digits == "0") {
    // A position of 1 makes appendFixedForm print a plain "0". The sign is already recorded, so
    // negative zero comes out as "-0".
    d.pointPosition = 1;
    return d;
  }
  d.pointPosition = exponent + 1;
  return d;
}

// Writes one digit, the rest after a point, then a signed exponent of at least two digits. Digits
// "15" with pointPosition -6 have exponent -7 and give "1.5e-07". The callers write the minus sign
// of the number.
void appendExponentForm(std::string& out, const Digits& d) {
  out += d.digits[0];
  if (d.digits.size() > 1) {
    out += '.';
    out.append(d.digits, 1);
  }
  int exponent = d.digits == "0" ? 0 : d.pointPosition - 1;
  out += 'e';
  out += exponent < 0 ? '-' : '+';
  int magnitude = std::abs(exponent);
  if (magnitude < 10) out += '0';
  out += std::to_string(magnitude);
}

// Pads with zeros wherever the point lies outside the digits. "15" at position 4 gives "1500"; at
// position -3 it has 2 + 3 = 5 decimals, of which j = -3 to -1 yield zeros, giving "0.00015".
void appendFixedForm(std::string& out, const Digits& d) {
  int nd = static_cast<int>(d.digits.size());
  if (d.pointPosition > 0) {
    for (int i = 0; i < d.pointPosition; ++i) out += i < nd ? d.digits[i] : '0';
  } else {
    out += '0';
  }
  int decimals = std::max(nd - d.pointPosition, 0);
  if (decimals > 0) {
    out += '.';
    for (int i = 0; i < decimals; ++i) {
      int j = d.pointPosition + i;
      out += (j >= 0 && j < nd) ? d.digits[j] : '0';
    }
  }
}

std::string nonFinite(double value) {
  if (std::isnan(value)) return "NaN";
  return value > 0 ? "+Inf" : "-Inf";
}

}  // namespace

std::string FormatFloatG(double value, int bits) {
  if (!std::isfinite(value)) return nonFinite(value);
  // A finite double can overflow a float: 1e300 with bits 32 becomes "+Inf". This has to be caught
  // before shortestDigits does the same narrowing.
  if (bits == 32 && !std::isfinite(static_cast<float>(value))) return nonFinite(static_cast<float>(value));
  Digits d = shortestDigits(value, bits);
  std::string out;
  if (d.negative) out += '-';
  int exponent = d.pointPosition - 1;
  // 999999 has exponent 5 and stays fixed, while 1000000 has exponent 6 and becomes "1e+06". At
  // the low end 0.0001, with exponent -4, is still fixed.
  if (d.digits != "0" && (exponent < -4 || exponent >= 6)) {
    appendExponentForm(out, d);
  } else {
    appendFixedForm(out, d);
  }
  return out;
}

// encoding/json's float64 form: fixed notation for 1e-6 <= |x| < 1e21,
// otherwise exponent form with "e-07" shortened to "e-7".
std::string FormatGoFloat(double value) {
  if (!std::isfinite(value)) return nonFinite(value);
  Digits d = shortestDigits(value, 64);
  std::string out;
  if (d.negative) out += '-';
  double magnitude = std::fabs(value);
  if (magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21)) {
    appendExponentForm(out, d);
    std::size_t n = out.size();
    // In "1e-07" the last four characters are "e-07", and erasing the zero leaves "1e-7". "1e-10"
    // has no zero there, and "1e+21" has a plus sign, so both stay as they are.
    if (n >= 4 && out[n - 4] == 'e' && out[n - 3] == '-' && out[n - 2] == '0') out.erase(n - 2, 1);
  } else {
    appendFixedForm(out, d);
  }
  return out;
}

// Reads p[0] at once, so `n` must be at least 1. Continuation bytes and the leads C0, C1 and F5
// upward match no range and fall through to 0.
std::size_t ValidUtf8Length(const unsigned char* p, std::size_t n) {
  unsigned char c = p[0];
  if (c < 0x80) return 1;
  // The bound on i makes a sequence cut off by the end of the input count as invalid.
  auto cont = [&](std::size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return i < n && p[i] >= lo && p[i] <= hi;
  };
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    // The second byte carries the special limits: after E0 it starts at A0, which rules out
    // overlong forms, and after ED it ends at 9F, which rules out surrogates.
    unsigned char lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    return cont(1, lo, hi) && cont(2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    // After F0 a second byte below 90 would be an overlong form; after F4 one above 8F would
    // exceed U+10FFFF.
    unsigned char lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    return cont(1, lo, hi) && cont(2) && cont(3) ? 4 : 0;
  }
  return 0;
}

bool IsValidUtf8(std::string_view text) {
  auto p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = ValidUtf8Length(p + i, n - i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string ToValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  auto p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    std::size_t len = ValidUtf8Length(p + i, n - i);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      // Moves one byte, not one sequence, so a cut-off E2 82 yields two replacement characters.
      ++i;
    } else {
      out.append(text.data() + i, len);
      i += len;
    }
  }
  return out;
}

// Picks the length from the size of cp and does not check it, so the caller must pass a real code
// point. U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

namespace {

// Needs a sequence that ValidUtf8Length accepted, with its length. The shifted mask strips the
// length marker from the lead byte: 1F for two bytes, 0F for three, 07 for four.
char32_t decodeValid(const unsigned char* p, std::size_t len) {
  if (len == 1) return p[0];
  char32_t cp = p[0] & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (p[k] & 0x3F);
  return cp;
}

// Go's unicode.IsPrint for the characters that the quoting below meets most;
// other non-ASCII characters count as printable except the C1 controls, the
// no-break and line/paragraph separators, soft hyphen, BOM and private use.
bool isGoPrintable(char32_t cp) {
  if (cp < 0x20 || cp == 0x7F) return false;
  if (cp < 0x7F) return true;
  if (cp < 0xA1) return false;  // C1 controls and U+00A0
  if (cp == 0xAD || cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF) return false;
  if (cp >= 0x200B && cp <= 0x200F) return false;
  if (cp >= 0xE000 && cp <= 0xF8FF) return false;
  if (cp == 0xFFFE || cp == 0xFFFF) return false;
  return true;
}

}  // namespace

std::string GoQuote(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  auto p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    std::size_t len = ValidUtf8Length(p + i, n - i);
    if (len == 0) {
      // Keeps the raw byte readable instead of replacing it: FF becomes \xff.
      out += "\\x";
      out += kHex[p[i] >> 4];
      out += kHex[p[i] & 15];
      ++i;
      continue;
    }
    char32_t cp = decodeValid(p + i, len);
    // Advances before the switch because its cases go straight to the next round of the loop.
    i += len;
    switch (cp) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\a': out += "\\a"; continue;
      case '\b': out += "\\b"; continue;
      case '\f': out += "\\f"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\v': out += "\\v"; continue;
      default: break;
    }
    if (isGoPrintable(cp)) {
      AppendUtf8(out, cp);
    } else if (cp < 0x80) {
      out += "\\x";
      out += kHex[cp >> 4];
      out += kHex[cp & 15];
    } else {
      char buf[16];
      std::snprintf(buf, sizeof buf, cp < 0x10000 ? "\\u%04x" : "\\U%08x", static_cast<unsigned>(cp));
      out += buf;
    }
  }
  out += '"';
  return out;
}

}  // namespace zuziradi::codec
