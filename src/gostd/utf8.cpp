/*
 * Decodes, checks and writes UTF-8 one rune at a time. Decoding and validation rest on one strict
 * check of the sequence at the start of a text, so they agree on which bytes are invalid. The
 * scanning loops advance by the width found and count an invalid byte as one, so they end on any
 * input.
 */
#include "gostd/utf8.hpp"

namespace zuziradi::gostd::utf8 {

namespace {

// The length of the valid sequence at the start of s, 0 when there is none.
int validLength(std::string_view s) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  auto continuation = [&](std::size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return i < s.size() && byte(i) >= lo && byte(i) <= hi;
  };
  // Reads the first byte unchecked, so s must not be empty; the callers test that first.
  unsigned char c = byte(0);
  if (c < 0x80) return 1;
  // C0 and C1 could only start overlong forms of values below 0x80, so two-byte leads begin at C2.
  if (c >= 0xC2 && c <= 0xDF) return continuation(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    // After E0 a second byte below A0 would be overlong; after ED one above 9F would give a
    // surrogate (ED A0 80 would be U+D800).
    unsigned char lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    return continuation(1, lo, hi) && continuation(2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    // F0 90 starts at U+10000, the first value that needs four bytes; F4 8F ends at U+10FFFF.
    unsigned char lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    return continuation(1, lo, hi) && continuation(2) && continuation(3) ? 4 : 0;
  }
  return 0;
}

char32_t decodeValid(std::string_view s, int len) {
  auto byte = [&](int i) { return static_cast<unsigned char>(s[i]); };
  if (len == 1) return byte(0);
  // The shift leaves the lead byte's payload bits: E2 82 AC has length 3, so the mask is 0x0F and
  // r goes 0x2, 0x82, 0x20AC.
  char32_t r = byte(0) & (0x7F >> len);
  for (int k = 1; k < len; ++k) r = (r << 6) | (byte(k) & 0x3F);
  return r;
}

}  // namespace

Decoded DecodeRune(std::string_view s) {
  if (s.empty()) return {RuneError, 0};
  int len = validLength(s);
  if (len == 0) return {RuneError, 1};
  return {decodeValid(s, len), len};
}

Decoded DecodeLastRune(std::string_view s) {
  if (s.empty()) return {RuneError, 0};
  std::size_t end = s.size();
  std::size_t lim = end >= UTFMax ? end - UTFMax : 0;
  std::size_t start = end - 1;
  // Walk back over continuation bytes to the byte that could start a rune.
  while (start > lim && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  Decoded d = DecodeRune(s.substr(start));
  // The rune must reach the end of the text. In "a" followed by 80 the walk stops at "a", whose
  // width 1 falls short, so the stray byte is reported alone.
  if (start + d.size != end) return {RuneError, 1};
  return d;
}

bool ValidString(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    int len = validLength(s.substr(i));
    if (len == 0) return false;
    i += len;
  }
  return true;
}

bool ValidRune(char32_t r) { return r < 0xD800 || (r > 0xDFFF && r <= MaxRune); }

int RuneLen(char32_t r) {
  if (!ValidRune(r)) return -1;
  if (r < 0x80) return 1;
  if (r < 0x800) return 2;
  if (r < 0x10000) return 3;
  return 4;
}

std::size_t RuneCountInString(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++count) i += DecodeRune(s.substr(i)).size;
  return count;
}

void AppendRune(std::string& out, char32_t r) {
  if (!ValidRune(r)) r = RuneError;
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

std::string EncodeRune(char32_t r) {
  std::string out;
  AppendRune(out, r);
  return out;
}

std::string ReplaceInvalidBytes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    int len = validLength(s.substr(i));
    // Skips a single byte, so a cut-off E2 82 gives two U+FFFD.
    if (len == 0) {
      AppendRune(out, RuneError);
      ++i;
    } else {
      out.append(s, i, len);
      i += len;
    }
  }
  return out;
}

}  // namespace zuziradi::gostd::utf8
