#include "kube/field_errors.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>

namespace zuziradi::kube {

std::string_view ErrorTypeText(ErrorType type) {
  switch (type) {
    case ErrorType::Required: return "Required value";
    case ErrorType::Forbidden: return "Forbidden";
    case ErrorType::TooLong: return "Too long";
    case ErrorType::Internal: return "Internal error";
    case ErrorType::Invalid: return "Invalid value";
    case ErrorType::NotSupported: return "Unsupported value";
    case ErrorType::Duplicate: return "Duplicate value";
    case ErrorType::NotFound: return "Not found";
    case ErrorType::TooMany: return "Too many";
  }
  return "";
}

FieldPath::FieldPath(std::string_view name) : last_(std::make_shared<const Element>(Element{nullptr, false, std::string(name)})) {}

FieldPath FieldPath::Append(bool subscript, std::string text) const {
  FieldPath p;
  p.last_ = std::make_shared<const Element>(Element{last_, subscript, std::move(text)});
  return p;
}

FieldPath FieldPath::Child(std::string_view name) const { return Append(false, std::string(name)); }

FieldPath FieldPath::Index(std::size_t i) const { return Append(true, std::to_string(i)); }

FieldPath FieldPath::Key(std::string_view key) const { return Append(true, std::string(key)); }

std::string FieldPath::String() const {
  std::vector<const Element*> elements;
  std::size_t size = 0;
  for (const Element* e = last_.get(); e; e = e->parent.get()) {
    elements.push_back(e);
    size += e->text.size() + 2;
  }
  std::string out;
  out.reserve(size);
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    const Element& e = **it;
    if (e.subscript) {
      out += '[';
      out += e.text;
      out += ']';
    } else {
      if (!out.empty()) out += '.';
      out += e.text;
    }
  }
  return out;
}

std::string FieldError::Body() const {
  std::string s(ErrorTypeText(Type));
  switch (Type) {
    case ErrorType::Required:
    case ErrorType::Forbidden:
    case ErrorType::TooLong:
    case ErrorType::Internal:
      break;
    default:
      s += ": ";
      s += BadValue;
  }
  if (!Detail.empty()) {
    s += ": ";
    s += Detail;
  }
  return s;
}

std::string FieldError::Text() const { return Field + ": " + Body(); }

FieldError RequiredError(const FieldPath& path, std::string detail) {
  return {ErrorType::Required, path.String(), "", std::move(detail)};
}

FieldError ForbiddenError(const FieldPath& path, std::string detail) {
  return {ErrorType::Forbidden, path.String(), "", std::move(detail)};
}

FieldError TooLongError(const FieldPath& path, std::int64_t maxBytes) {
  return {ErrorType::TooLong, path.String(), "", "must have at most " + std::to_string(maxBytes) + " bytes"};
}

FieldError InvalidError(const FieldPath& path, std::string renderedValue, std::string detail) {
  return {ErrorType::Invalid, path.String(), std::move(renderedValue), std::move(detail)};
}

FieldError NotSupportedError(const FieldPath& path, std::string renderedValue,
                             const std::vector<std::string_view>& supported) {
  std::string detail;
  if (!supported.empty()) {
    detail = "supported values: ";
    for (std::size_t i = 0; i < supported.size(); ++i) {
      if (i) detail += ", ";
      detail += GoQuote(supported[i]);
    }
  }
  return {ErrorType::NotSupported, path.String(), std::move(renderedValue), std::move(detail)};
}

std::string AggregateText(const FieldErrors& errors) {
  std::vector<std::string> texts;
  std::set<std::string, std::less<>> seen;
  for (const auto& e : errors) {
    std::string t = e.Text();
    if (seen.insert(t).second) texts.push_back(std::move(t));
  }
  if (texts.empty()) return "";
  if (texts.size() == 1) return texts.front();
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i) out += ", ";
    out += texts[i];
  }
  out += "]";
  return out;
}

char32_t DecodeRune(std::string_view s, std::size_t i, std::size_t& width) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  width = 1;
  if (c < 0x80) return c;
  std::size_t n;
  char32_t r, min;
  if ((c & 0xE0) == 0xC0) { n = 2; r = c & 0x1F; min = 0x80; }
  else if ((c & 0xF0) == 0xE0) { n = 3; r = c & 0x0F; min = 0x800; }
  else if ((c & 0xF8) == 0xF0) { n = 4; r = c & 0x07; min = 0x10000; }
  else return 0xFFFD;
  if (i + n > s.size()) return 0xFFFD;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0xFFFD;
    r = (r << 6) | (b(i + k) & 0x3F);
  }
  if (r < min || r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) return 0xFFFD;
  width = n;
  return r;
}

bool GoIsPrint(char32_t r) {
  if (r < 0x20) return false;
  if (r < 0x7F) return true;
  if (r <= 0xA0) return false;
  if (r == 0xAD) return false;
  if (r <= 0xFF) return true;
  // Separators (Z*), format characters (Cf), private use, surrogates and
  // noncharacters are not printable; other code points are taken as assigned
  // letters, marks, numbers, punctuation or symbols.
  struct Range { char32_t lo, hi; };
  static constexpr Range kNotPrint[] = {
      {0x0378, 0x0379}, {0x0600, 0x0605}, {0x061C, 0x061C}, {0x06DD, 0x06DD}, {0x070F, 0x070F},
      {0x08E2, 0x08E2}, {0x1680, 0x1680}, {0x180E, 0x180E}, {0x2000, 0x200F}, {0x2028, 0x202F},
      {0x205F, 0x2064}, {0x2066, 0x206F}, {0x3000, 0x3000}, {0xD800, 0xF8FF}, {0xFDD0, 0xFDEF},
      {0xFEFF, 0xFEFF}, {0xFFF0, 0xFFFB}, {0xFFFE, 0xFFFF}, {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
      {0x13430, 0x13438}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
      {0xF0000, 0x10FFFF}};
  for (const auto& range : kNotPrint) {
    if (r >= range.lo && r <= range.hi) return false;
  }
  if ((r & 0xFFFE) == 0xFFFE) return false;
  return true;
}

std::string GoQuote(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    std::size_t width;
    char32_t r = DecodeRune(s, i, width);
    if (r == 0xFFFD && width == 1 && static_cast<unsigned char>(s[i]) >= 0x80) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      i += 1;
      continue;
    }
    if (r == '"' || r == '\\') {
      out += '\\';
      out += static_cast<char>(r);
    } else if (GoIsPrint(r)) {
      out.append(s.substr(i, width));
    } else {
      switch (r) {
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        default: {
          int digits;
          if (r < 0x80) { out += "\\x"; digits = 2; }
          else if (r <= 0xFFFF) { out += "\\u"; digits = 4; }
          else { out += "\\U"; digits = 8; }
          for (int d = digits - 1; d >= 0; --d) out += kHex[(r >> (4 * d)) & 15];
        }
      }
    }
    i += width;
  }
  out += '"';
  return out;
}

std::string GoFloat(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  // sci: [-]d[.ddd]e[+-]XX
  bool neg = sci[0] == '-';
  if (neg) sci.erase(0, 1);
  auto epos = sci.find('e');
  std::string mant = sci.substr(0, epos);
  int exp = std::stoi(sci.substr(epos + 1));
  std::string digits;
  for (char c : mant) {
    if (c != '.') digits += c;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = neg ? "-" : "";
  // %v decides with precision 6: exponent form below 1e-4 and from 1e6 on.
  if (exp < -4 || exp >= 6) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += exp < 0 ? '-' : '+';
    int a = exp < 0 ? -exp : exp;
    if (a < 10) out += '0';
    out += std::to_string(a);
    return out;
  }
  if (exp < 0) {
    out += "0.";
    out += std::string(static_cast<std::size_t>(-exp - 1), '0');
    out += digits;
  } else if (static_cast<std::size_t>(exp) + 1 >= digits.size()) {
    out += digits;
    out += std::string(static_cast<std::size_t>(exp) + 1 - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(exp) + 1);
    out += '.';
    out += digits.substr(static_cast<std::size_t>(exp) + 1);
  }
  return out;
}

}  // namespace zuziradi::kube
