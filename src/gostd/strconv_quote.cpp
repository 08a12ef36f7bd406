// Go's quoting and unquoting of string and rune literals (strconv.Quote and
// friends, strconv.Unquote).
#include "gostd/strconv.hpp"
#include "gostd/unicode.hpp"
#include "gostd/utf8.hpp"

namespace zuziradi::gostd::strconv {

namespace {

enum class Escape {
  kPrintable,  // keep runes that unicode::IsPrint accepts
  kASCII,      // keep printable ASCII only
  kGraphic,    // keep runes that unicode::IsGraphic accepts
};

void AppendHex(std::string& out, char32_t value, int digits) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHexDigits[(value >> shift) & 0xF];
}

void AppendEscapedRune(std::string& out, char32_t r, char quote, Escape mode) {
  if (r == static_cast<char32_t>(quote) || r == '\\') {
    out += '\\';
    out += static_cast<char>(r);
    return;
  }
  if (mode == Escape::kASCII) {
    if (r < utf8::RuneSelf && unicode::IsPrint(r)) {
      out += static_cast<char>(r);
      return;
    }
  } else if (unicode::IsPrint(r) || (mode == Escape::kGraphic && unicode::IsGraphic(r))) {
    utf8::AppendRune(out, r);
    return;
  }
  switch (r) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\v': out += "\\v"; return;
    default: break;
  }
  if (r < ' ' || r == 0x7F) {
    out += "\\x";
    AppendHex(out, r, 2);
  } else if (!utf8::ValidRune(r) || r < 0x10000) {
    out += "\\u";
    AppendHex(out, utf8::ValidRune(r) ? r : utf8::RuneError, 4);
  } else {
    out += "\\U";
    AppendHex(out, r, 8);
  }
}

void AppendQuoted(std::string& out, std::string_view s, Escape mode) {
  out.reserve(out.size() + s.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    utf8::Decoded d = utf8::DecodeRuneAt(s, i);
    if (d.size == 1 && d.rune == utf8::RuneError) {
      // A byte that starts no valid sequence keeps its value as \xHH.
      out += "\\x";
      AppendHex(out, static_cast<unsigned char>(s[i]), 2);
    } else {
      AppendEscapedRune(out, d.rune, '"', mode);
    }
    i += d.size;
  }
  out += '"';
}

std::string QuotedRune(char32_t r, Escape mode) {
  std::string out = "'";
  AppendEscapedRune(out, utf8::ValidRune(r) ? r : utf8::RuneError, '\'', mode);
  out += '\'';
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads one character or escape sequence at the start of s inside a literal
// quoted with quote, appends its bytes to out and drops it from s. False on
// a syntax error.
bool UnquoteChar(std::string_view& s, char quote, std::string& out) {
  if (s.empty() || s[0] == quote) return false;
  if (static_cast<unsigned char>(s[0]) >= utf8::RuneSelf) {
    // Multi-byte runes are copied; an invalid byte comes out as U+FFFD.
    utf8::Decoded d = utf8::DecodeRune(s);
    utf8::AppendRune(out, d.rune);
    s.remove_prefix(d.size);
    return true;
  }
  if (s[0] != '\\') {
    out += s[0];
    s.remove_prefix(1);
    return true;
  }
  if (s.size() < 2) return false;
  char c = s[1];
  s.remove_prefix(2);
  switch (c) {
    case 'a': out += '\a'; return true;
    case 'b': out += '\b'; return true;
    case 'f': out += '\f'; return true;
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case 'v': out += '\v'; return true;
    case '\\': out += '\\'; return true;
    case '\'':
    case '"':
      if (c != quote) return false;
      out += c;
      return true;
    case 'x':
    case 'u':
    case 'U': {
      std::size_t digits = c == 'x' ? 2 : c == 'u' ? 4 : 8;
      if (s.size() < digits) return false;
      char32_t value = 0;
      for (std::size_t k = 0; k < digits; ++k) {
        int digit = HexValue(s[k]);
        if (digit < 0) return false;
        value = (value << 4) | static_cast<char32_t>(digit);
      }
      s.remove_prefix(digits);
      if (c == 'x') {
        // A single byte, which need not be valid UTF-8 on its own.
        out += static_cast<char>(value);
        return true;
      }
      if (!utf8::ValidRune(value)) return false;
      utf8::AppendRune(out, value);
      return true;
    }
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7': {
      char32_t value = static_cast<char32_t>(c - '0');
      if (s.size() < 2) return false;
      for (std::size_t k = 0; k < 2; ++k) {
        if (s[k] < '0' || s[k] > '7') return false;
        value = (value << 3) | static_cast<char32_t>(s[k] - '0');
      }
      s.remove_prefix(2);
      if (value > 255) return false;
      out += static_cast<char>(value);
      return true;
    }
    default: return false;
  }
}

Error SyntaxError() { return Error(std::string(ErrSyntax)); }

}  // namespace

std::string Quote(std::string_view s) {
  std::string out;
  AppendQuoted(out, s, Escape::kPrintable);
  return out;
}

std::string QuoteToASCII(std::string_view s) {
  std::string out;
  AppendQuoted(out, s, Escape::kASCII);
  return out;
}

std::string QuoteToGraphic(std::string_view s) {
  std::string out;
  AppendQuoted(out, s, Escape::kGraphic);
  return out;
}

std::string QuoteRune(char32_t r) { return QuotedRune(r, Escape::kPrintable); }
std::string QuoteRuneToASCII(char32_t r) { return QuotedRune(r, Escape::kASCII); }

void AppendQuote(std::string& out, std::string_view s) { AppendQuoted(out, s, Escape::kPrintable); }

bool CanBackquote(std::string_view s) {
  while (!s.empty()) {
    utf8::Decoded d = utf8::DecodeRune(s);
    s.remove_prefix(d.size);
    if (d.size > 1) {
      // Multi-byte runes are taken as printable, except the invisible BOM.
      if (d.rune == 0xFEFF) return false;
      continue;
    }
    char32_t r = d.rune;
    if (r == utf8::RuneError) return false;
    if ((r < ' ' && r != '\t') || r == '`' || r == 0x7F) return false;
  }
  return true;
}

Result<std::string> Unquote(std::string_view s) {
  if (s.size() < 2) return SyntaxError();
  char quote = s[0];
  std::size_t close = s.find(quote, 1);
  if (close == std::string_view::npos) return SyntaxError();
  std::size_t end = close + 1;  // after the first closing quote, ignoring escapes

  if (quote == '`') {
    if (end != s.size()) return SyntaxError();
    // Raw literals drop their carriage returns and are not checked for UTF-8.
    std::string out;
    for (char c : s.substr(1, end - 2)) {
      if (c != '\r') out += c;
    }
    return out;
  }
  if (quote != '"' && quote != '\'') return SyntaxError();

  std::string_view head = s.substr(0, end);
  if (head.find('\\') == std::string_view::npos && head.find('\n') == std::string_view::npos) {
    // No escapes: the text between the quotes as it is, when valid.
    std::string_view body = s.substr(1, end - 2);
    bool valid;
    if (quote == '"') {
      valid = utf8::ValidString(body);
    } else {
      // One rune, or nothing at all: Go accepts '' as the empty text.
      utf8::Decoded d = utf8::DecodeRune(body);
      valid = static_cast<std::size_t>(d.size) == body.size() && !(d.rune == utf8::RuneError && d.size == 1);
    }
    if (valid) {
      if (end != s.size()) return SyntaxError();
      return std::string(body);
    }
  }

  std::string out;
  std::string_view rest = s.substr(1);
  while (!rest.empty() && rest[0] != quote) {
    if (rest[0] == '\n' || !UnquoteChar(rest, quote, out)) return SyntaxError();
    // A rune literal holds a single character.
    if (quote == '\'') break;
  }
  if (rest.empty() || rest[0] != quote) return SyntaxError();
  rest.remove_prefix(1);
  if (!rest.empty()) return SyntaxError();
  return out;
}

}  // namespace zuziradi::gostd::strconv
