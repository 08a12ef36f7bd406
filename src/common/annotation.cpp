// Splitting list-valued annotations.
#include "common/common.hpp"

namespace zuziradi::common {
namespace {

// The white space that Go's strings.TrimSpace removes: ASCII blanks and the
// Unicode space characters (NEL, NBSP, U+1680, U+2000..U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000), here as their UTF-8 forms.
constexpr std::string_view kUnicodeSpaces[] = {
    "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80"};

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view trimSpace(std::string_view s) {
  for (bool trimmed = true; trimmed && !s.empty();) {
    trimmed = false;
    if (isAsciiSpace(s.front())) {
      s.remove_prefix(1);
      trimmed = true;
      continue;
    }
    for (auto space : kUnicodeSpaces) {
      if (s.starts_with(space)) {
        s.remove_prefix(space.size());
        trimmed = true;
        break;
      }
    }
  }
  for (bool trimmed = true; trimmed && !s.empty();) {
    trimmed = false;
    if (isAsciiSpace(s.back())) {
      s.remove_suffix(1);
      trimmed = true;
      continue;
    }
    for (auto space : kUnicodeSpaces) {
      if (s.ends_with(space)) {
        s.remove_suffix(space.size());
        trimmed = true;
        break;
      }
    }
  }
  return s;
}

}  // namespace

List<std::string> AttributesFromAnnotation(const Map<std::string>& annotations, std::string_view k) {
  List<std::string> out = List<std::string>::Empty();
  const std::string* value = annotations.find(k);
  if (!value) return out;
  std::string_view rest = *value;
  while (true) {
    auto comma = rest.find(',');
    out.push_back(std::string(trimSpace(rest.substr(0, comma))));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return out;
}

}  // namespace zuziradi::common
