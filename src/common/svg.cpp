// Recognising binary and SVG content.
#include "common/common.hpp"
#include "gostd/regexp.hpp"

namespace zuziradi::common {
namespace {

constexpr std::size_t kBinaryProbeBytes = 24;

// Compiled once, on the first call. The lazy `*?` ends a comment at its first "-->", so content
// between two comments is kept.
const gostd::regexp::Regexp& htmlCommentPattern() {
  static const auto re = gostd::regexp::Regexp::MustCompile(R"((?i)<!--([\s\S]*?)-->)");
  return re;
}

const gostd::regexp::Regexp& svgPattern() {
  static const auto re = gostd::regexp::Regexp::MustCompile(
      R"((?i)^\s*(?:<\?xml[^>]*>\s*)?(?:<!doctype svg[^>]*>\s*)?<svg[^>]*>[^*]*<\/svg>\s*$)");
  return re;
}

}  // namespace

bool binary(std::string_view buf) {
  if (buf.size() < kBinaryProbeBytes) return false;
  for (std::size_t i = 0; i < kBinaryProbeBytes; ++i) {
    // The limit of 8 leaves out tab (9) and line feed (10). The cast keeps bytes from 0x80 up from
    // comparing as negative.
    if (static_cast<unsigned char>(buf[i]) <= 8) return true;
  }
  return false;
}

bool IsSVG(std::string_view buf) {
  if (binary(buf)) return false;
  // Comments go first, since a "*" inside one would fail the pattern.
  return svgPattern().MatchString(htmlCommentPattern().ReplaceAllString(buf, ""));
}

}  // namespace zuziradi::common
