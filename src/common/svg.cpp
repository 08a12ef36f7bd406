// Recognising binary and SVG content.
#include <re2/re2.h>

#include "common/common.hpp"

namespace zuziradi::common {
namespace {

constexpr std::size_t kBinaryProbeBytes = 24;

// Length of the valid UTF-8 sequence at s[i], or 0 when the byte there does
// not begin one (overlong forms, surrogates and values above U+10FFFF are
// invalid, as Go's decoder sees them).
std::size_t validSequenceLength(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  if (b < 0x80) return 1;
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) n = 2;
  else if (b == 0xE0) n = 3, lo = 0xA0;
  else if (b == 0xED) n = 3, hi = 0x9F;
  else if (b >= 0xE1 && b <= 0xEF) n = 3;
  else if (b == 0xF0) n = 4, lo = 0x90;
  else if (b == 0xF4) n = 4, hi = 0x8F;
  else if (b >= 0xF1 && b <= 0xF3) n = 4;
  else return 0;
  if (i + n > s.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return n;
}

// Every byte that is not part of valid UTF-8 becomes U+FFFD, which is how
// Go's regular expressions read such bytes; RE2 would not match them at all.
std::string toValidUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (std::size_t n = validSequenceLength(s, i); n > 0) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

const RE2& htmlCommentPattern() {
  static const RE2 re(R"((?i)<!--([\s\S]*?)-->)");
  return re;
}

const RE2& svgPattern() {
  static const RE2 re(R"((?i)^\s*(?:<\?xml[^>]*>\s*)?(?:<!doctype svg[^>]*>\s*)?<svg[^>]*>[^*]*<\/svg>\s*$)");
  return re;
}

}  // namespace

bool binary(std::string_view buf) {
  if (buf.size() < kBinaryProbeBytes) return false;
  for (std::size_t i = 0; i < kBinaryProbeBytes; ++i) {
    if (static_cast<unsigned char>(buf[i]) <= 8) return true;
  }
  return false;
}

bool IsSVG(std::string_view buf) {
  if (binary(buf)) return false;
  std::string content = toValidUtf8(buf);
  RE2::GlobalReplace(&content, htmlCommentPattern(), "");
  return RE2::PartialMatch(content, svgPattern());
}

}  // namespace zuziradi::common
