/*
 * Renders text the way Go's quoting verbs do and reads Go's boolean words. A text is taken apart
 * by DecodeRune one character at a time; invalid bytes become \x escapes, and the rest goes
 * through AppendEscapedRune, which asks IsPrint whether to copy the character as UTF-8 or to
 * escape it. CanBackquote walks a text with the same decoder to tell whether back quotes can hold
 * it. No mutable state is shared between calls.
 */
#include "cli/go_text.hpp"

#include <array>
#include <cstdint>

namespace zuziradi::cli {
namespace {

constexpr char32_t kRuneError = 0xFFFD;

// Decodes one UTF-8 character at the start of text; width 1 with kRuneError
// for an invalid or truncated sequence, overlong forms and surrogates.
struct Decoded {
  char32_t rune;
  std::size_t width;
};

// Needs a non-empty text, since the first byte is read unchecked; GoQuote and CanBackquote loop
// only while text remains. The lead byte picks the length and each following byte adds six bits:
// C3 A9 gives (3 << 6) | 0x29 = 0xE9.
Decoded DecodeRune(std::string_view text) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) return {b0, 1};
  const Decoded invalid{kRuneError, 1};
  // The size test comes before the read, so a sequence cut off at the end of text counts as
  // invalid.
  auto continuation = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (!continuation(1)) return invalid;
    return {static_cast<char32_t>(((b0 & 0x1F) << 6) | (byte(1) & 0x3F)), 2};
  }
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (!continuation(1) || !continuation(2)) return invalid;
    const char32_t r = ((b0 & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    // E0 80 80 would decode to 0, which belongs in one byte, so results below 0x800 are refused.
    if (r < 0x800 || (r >= 0xD800 && r <= 0xDFFF)) return invalid;
    return {r, 3};
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (!continuation(1) || !continuation(2) || !continuation(3)) return invalid;
    const char32_t r = ((b0 & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
                       (byte(3) & 0x3F);
    if (r < 0x10000 || r > 0x10FFFF) return invalid;
    return {r, 4};
  }
  return invalid;
}

void AppendUtf8(std::string& out, char32_t r) {
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    out += static_cast<char>(0xC0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    out += static_cast<char>(0xE0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  }
}

struct Range {
  char32_t first, last;
};

// Characters above Latin-1 that Go does not print as they are: spaces other
// than the ASCII blank, line and paragraph separators, format characters,
// private use areas and non-characters. Characters that Unicode leaves
// unassigned are not listed, so they are printed as they are.
constexpr std::array kNotPrintable{
    Range{0x0600, 0x0605},   Range{0x061C, 0x061C},   Range{0x06DD, 0x06DD},
    Range{0x070F, 0x070F},   Range{0x0890, 0x0891},   Range{0x08E2, 0x08E2},
    Range{0x1680, 0x1680},   Range{0x180E, 0x180E},   Range{0x2000, 0x200F},
    Range{0x2028, 0x202F},   Range{0x205F, 0x2064},   Range{0x2066, 0x206F},
    Range{0x3000, 0x3000},   Range{0xD800, 0xF8FF},   Range{0xFDD0, 0xFDEF},
    Range{0xFEFF, 0xFEFF},   Range{0xFFF9, 0xFFFB},   Range{0x110BD, 0x110BD},
    Range{0x110CD, 0x110CD}, Range{0x13430, 0x1343F}, Range{0x1BCA0, 0x1BCA3},
    Range{0x1D173, 0x1D17A}, Range{0xE0001, 0xE0001}, Range{0xE0020, 0xE007F},
    Range{0xF0000, 0x10FFFF},
};

bool IsPrint(char32_t r) {
  if (r < 0x100) return (r >= 0x20 && r <= 0x7E) || (r >= 0xA1 && r != 0xAD);
  // Masking drops the plane and the lowest bit, so 0x1FFFE and 0x1FFFF both become 0xFFFE.
  if ((r & 0xFFFE) == 0xFFFE) return false;  // U+xxFFFE and U+xxFFFF
  for (const Range& range : kNotPrintable) {
    if (r >= range.first && r <= range.last) return false;
  }
  return true;
}

void AppendHex(std::string& out, std::uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

void AppendEscapedRune(std::string& out, char32_t r, char quote) {
  // Tested before IsPrint, since both characters are printable and would be copied unescaped. Only
  // the surrounding kind of quote is escaped, so ' stays plain inside GoQuote.
  if (r == static_cast<char32_t>(quote) || r == U'\\') {
    out += '\\';
    out += static_cast<char>(r);
    return;
  }
  if (IsPrint(r)) {
    AppendUtf8(out, r);
    return;
  }
  switch (r) {
    case U'\a': out += "\\a"; return;
    case U'\b': out += "\\b"; return;
    case U'\f': out += "\\f"; return;
    case U'\n': out += "\\n"; return;
    case U'\r': out += "\\r"; return;
    case U'\t': out += "\\t"; return;
    case U'\v': out += "\\v"; return;
    default: break;
  }
  if (r < U' ' || r == 0x7F) {
    out += "\\x";
    AppendHex(out, r, 2);
  } else if (r < 0x10000) {
    out += "\\u";
    AppendHex(out, r, 4);
  } else {
    out += "\\U";
    AppendHex(out, r, 8);
  }
}

bool CanBackquote(std::string_view text) {
  while (!text.empty()) {
    const Decoded d = DecodeRune(text);
    text.remove_prefix(d.width);
    // A width above 1 means valid UTF-8, so a real U+FFFD passes here and only undecodable bytes
    // fail the kRuneError test below.
    if (d.width > 1) {
      if (d.rune == 0xFEFF) return false;
      continue;
    }
    if (d.rune == kRuneError) return false;
    if ((d.rune < U' ' && d.rune != U'\t') || d.rune == U'`' || d.rune == 0x7F) return false;
  }
  return true;
}

}  // namespace

std::string GoQuote(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    const Decoded d = DecodeRune(text);
    // The width tells a broken byte from a real U+FFFD, which is three bytes long and is copied as
    // it is.
    if (d.width == 1 && d.rune == kRuneError) {
      out += "\\x";
      AppendHex(out, static_cast<unsigned char>(text[0]), 2);
    } else {
      AppendEscapedRune(out, d.rune, '"');
    }
    text.remove_prefix(d.width);
  }
  out += '"';
  return out;
}

std::string GoQuoteByte(unsigned char byte) {
  std::string out = "'";
  AppendEscapedRune(out, byte, '\'');
  out += '\'';
  return out;
}

std::string GoQuoteListBackquoted(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ' ';
    // An item with a back quote, a line break or invalid UTF-8 falls back to double quotes; an
    // empty item gives two back quotes.
    out += CanBackquote(items[i]) ? "`" + items[i] + "`" : GoQuote(items[i]);
  }
  out += ']';
  return out;
}

// Words are compared letter for letter, so "tRUE", " true" and the empty word give nullopt.
std::optional<bool> GoParseBool(std::string_view word) {
  for (std::string_view yes : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (word == yes) return true;
  }
  for (std::string_view no : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (word == no) return false;
  }
  return std::nullopt;
}

std::string GoParseBoolError(std::string_view word) {
  return "strconv.ParseBool: parsing " + GoQuote(word) + ": invalid syntax";
}

}  // namespace zuziradi::cli
