#include <cstdint>

#include "archive/folder_reader.hpp"
#include "framework/framework.hpp"

namespace zuziradi::framework {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the UTF-8 sequence at text[pos], advancing pos; U+FFFD for an
// invalid or truncated sequence (consuming one byte).
char32_t NextRune(std::string_view text, size_t& pos) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 0;
  if (lead >= 0xF5) length = 0;
  if (length == 0 || pos + length > text.size()) {
    ++pos;
    return kReplacement;
  }
  char32_t rune = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    rune = (rune << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are invalid.
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (rune < kMinimum[length] || (rune >= 0xD800 && rune <= 0xDFFF) || rune > 0x10FFFF) {
    ++pos;
    return kReplacement;
  }
  pos += length;
  return rune;
}

// The representative of a rune's case-folding orbit, for the orbits that hold
// ASCII letters; any other rune stands for itself.
char32_t Fold(char32_t rune) {
  if (rune >= 'A' && rune <= 'Z') return rune + ('a' - 'A');
  if (rune == 0x212A) return 'k';  // KELVIN SIGN
  if (rune == 0x017F) return 's';  // LATIN SMALL LETTER LONG S
  return rune;
}

bool IsHelmChartName(std::string_view name) { return EqualFold(name, "Chart.yaml"); }
bool IsTalvoLifecycleName(std::string_view name) { return EqualFold(name, "lifecycle.yaml"); }
bool IsOperatorPackageName(std::string_view name) { return name.ends_with(".package.yaml"); }

}  // namespace

bool EqualFold(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (Fold(NextRune(a, i)) != Fold(NextRune(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}

Result<ServiceType> recognizeServicePackageType(std::string_view filePath) {
  std::string path(filePath);
  auto names = archive::ReadSortedNames(path);
  if (!names.ok()) return Error("error reading filepath " + path + ": " + names.error().message());
  for (const std::string& name : *names) {
    if (IsHelmChartName(name)) return ServiceType(kServiceTypeHelm);
    if (IsTalvoLifecycleName(name)) return ServiceType(kServiceTypeTalvo);
    if (IsOperatorPackageName(name)) return ServiceType(kServiceTypeOperator);
  }
  return Error("can't recognize package type, please check if the package has a right file structure");
}

}  // namespace zuziradi::framework
