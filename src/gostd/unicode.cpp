/*
 * Answers questions about character class, case mapping and named tables, mostly by binary search
 * over sorted constant tables with shortcuts for ASCII or Latin-1. A class test finds the one
 * category of a code point, turns it into a bit and checks that bit against a mask of accepted
 * categories. Case mapping finds the range holding the code point and applies its delta; folding
 * first consults a table of exceptions and then falls back on case mapping. No state changes
 * between calls, so they need no order, but the searches depend on the tables staying sorted.
 */
#include "gostd/unicode.hpp"

#include <algorithm>
#include <iterator>

#include "gostd/unicode_tables.hpp"

namespace zuziradi::gostd::unicode {

namespace {

using namespace tables;

// Categories run from 0 to Co, which is 29, so each gets its own bit of a 32-bit mask; a value of
// 32 or more would make the shift undefined.
constexpr std::uint32_t Bit(Category c) { return std::uint32_t{1} << c; }

constexpr std::uint32_t kLetter = Bit(Lu) | Bit(Ll) | Bit(Lt) | Bit(Lm) | Bit(Lo);
constexpr std::uint32_t kMark = Bit(Mn) | Bit(Mc) | Bit(Me);
constexpr std::uint32_t kNumber = Bit(Nd) | Bit(Nl) | Bit(No);
constexpr std::uint32_t kPunct = Bit(Pc) | Bit(Pd) | Bit(Ps) | Bit(Pe) | Bit(Pi) | Bit(Pf) | Bit(Po);
constexpr std::uint32_t kSymbol = Bit(Sm) | Bit(Sc) | Bit(Sk) | Bit(So);
constexpr std::uint32_t kPrint = kLetter | kMark | kNumber | kPunct | kSymbol;
constexpr std::uint32_t kGraphic = kPrint | Bit(Zs);

// Indexed by Category.
constexpr std::string_view kCategoryNames[] = {
    "Cn", "Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl", "No", "Pc", "Pd", "Ps",
    "Pe", "Pi", "Pf", "Po", "Sm", "Sc", "Sk", "So", "Zs", "Zl", "Zp", "Cc", "Cf", "Cs", "Co",
};
static_assert(std::size(kCategoryNames) == Co + 1);

// The categories a name of Go's unicode.Categories stands for; 0 for other
// names, Cn among them.
std::uint32_t CategoryMask(std::string_view name) {
  std::uint32_t mask = 0;
  // Starting at Lu is what keeps Cn out: "C" yields Cc, Cf, Cs and Co, while "Lu" yields a single
  // bit.
  for (int c = Lu; c <= Co; ++c) {
    const std::string_view n = kCategoryNames[c];
    if (n == name || (name.size() == 1 && n[0] == name[0])) mask |= Bit(static_cast<Category>(c));
  }
  return mask;
}

// The code points of the categories in mask, from the category runs.
std::vector<Range> CategoryRanges(std::uint32_t mask) {
  std::vector<Range> out;
  for (std::size_t i = 0; i < kCategoryRuns.size(); ++i) {
    if ((Bit(static_cast<Category>(kCategoryRuns[i] & 0xFF)) & mask) == 0) continue;
    const char32_t lo = kCategoryRuns[i] >> 8;
    // A run stores only its start, so it ends just before the next run, and the last one reaches
    // to MaxRune.
    const char32_t hi = i + 1 < kCategoryRuns.size() ? (kCategoryRuns[i + 1] >> 8) - 1 : MaxRune;
    // Accepted runs that touch become one range: with mask L, an Lu run ending at 0xDE and an Ll
    // run starting at 0xDF are joined.
    if (!out.empty() && out.back().hi + 1 == lo) {
      out.back().hi = hi;
    } else {
      out.push_back({lo, hi});
    }
  }
  return out;
}

Category CategoryOf(char32_t r) {
  if (r <= MaxLatin1) return static_cast<Category>(kLatin1Category[r]);
  // This must precede the shift below, which would drop high bits of values above 0xFFFFFF.
  if (r > MaxRune) return Cn;
  // The last run that starts at or before r.
  std::uint32_t key = (static_cast<std::uint32_t>(r) << 8) | 0xFF;
  // The low byte 0xFF exceeds any category, so a run starting exactly at r still sorts before the
  // key: for r = 0x100 the key is 0x100FF, and a run 0x10001 is found. The first run starts at
  // U+0000, so it - 1 exists.
  auto it = std::upper_bound(kCategoryRuns.begin(), kCategoryRuns.end(), key);
  return static_cast<Category>(*(it - 1) & 0xFF);
}

bool In(char32_t r, std::uint32_t mask) { return (Bit(CategoryOf(r)) & mask) != 0; }

// The case range holding r, or nullptr.
const CaseRange* CaseRangeOf(char32_t r) {
  auto it = std::upper_bound(kCaseRanges.begin(), kCaseRanges.end(), r,
                             [](char32_t v, const CaseRange& range) { return v < range.lo; });
  // Here r lies before the first range, and stepping back would leave the table.
  if (it == kCaseRanges.begin()) return nullptr;
  --it;
  return r <= it->hi ? &*it : nullptr;
}

// Code points outside the case ranges map to themselves. The kAlternate test must come before the
// addition, since that marker is not a real distance.
char32_t MapCase(char32_t r, CaseIndex which) {
  const CaseRange* range = CaseRangeOf(r);
  if (range == nullptr) return r;
  std::int32_t delta = range->delta[which];
  if (delta == kAlternate) {
    // Even offsets hold the upper case letter, the odd one after it its
    // lower case form; title case is upper case here.
    char32_t pair = range->lo + ((r - range->lo) & ~char32_t{1});
    return which == kLower ? pair + 1 : pair;
  }
  return static_cast<char32_t>(static_cast<std::int32_t>(r) + delta);
}

}  // namespace

bool IsLetter(char32_t r) { return In(r, kLetter); }
bool IsDigit(char32_t r) {
  if (r <= MaxLatin1) return r >= '0' && r <= '9';
  return CategoryOf(r) == Nd;
}
bool IsNumber(char32_t r) { return In(r, kNumber); }
bool IsUpper(char32_t r) { return CategoryOf(r) == Lu; }
bool IsLower(char32_t r) { return CategoryOf(r) == Ll; }
bool IsTitle(char32_t r) { return CategoryOf(r) == Lt; }
bool IsMark(char32_t r) { return In(r, kMark); }
bool IsPunct(char32_t r) { return In(r, kPunct); }
bool IsSymbol(char32_t r) { return In(r, kSymbol); }
bool IsControl(char32_t r) { return r <= MaxLatin1 && kLatin1Category[r] == Cc; }

bool IsSpace(char32_t r) {
  if (r <= MaxLatin1) {
    switch (r) {
      case '\t':
      case '\n':
      case '\v':
      case '\f':
      case '\r':
      case ' ':
      case 0x85:
      case 0xA0: return true;
      default: return false;
    }
  }
  return std::any_of(kWhiteSpace.begin(), kWhiteSpace.end(),
                     [r](const Range& range) { return r >= range.lo && r <= range.hi; });
}

bool IsGraphic(char32_t r) { return In(r, kGraphic); }
// kPrint leaves out Zs, so the ASCII space is let in by hand, while U+00A0 is graphic but not
// printable.
bool IsPrint(char32_t r) { return r == ' ' || In(r, kPrint); }

char32_t ToUpper(char32_t r) {
  if (r <= MaxASCII) return r >= 'a' && r <= 'z' ? r - ('a' - 'A') : r;
  return MapCase(r, kUpper);
}

char32_t ToLower(char32_t r) {
  if (r <= MaxASCII) return r >= 'A' && r <= 'Z' ? r + ('a' - 'A') : r;
  return MapCase(r, kLower);
}

char32_t ToTitle(char32_t r) {
  if (r <= MaxASCII) return r >= 'a' && r <= 'z' ? r - ('a' - 'A') : r;
  return MapCase(r, kTitle);
}

char32_t SimpleFold(char32_t r) {
  if (r > MaxRune) return r;
  auto it = std::lower_bound(kCaseOrbit.begin(), kCaseOrbit.end(), r,
                             [](const FoldPair& pair, char32_t v) { return pair.from < v; });
  // The exceptions come first because orbits of more than two members cannot be walked by
  // switching between lower and upper case.
  if (it != kCaseOrbit.end() && it->from == r) return it->to;
  if (char32_t lower = ToLower(r); lower != r) return lower;
  return ToUpper(r);
}

std::optional<std::vector<Range>> NamedTable(std::string_view name) {
  // Categories are tried before scripts; an empty name matches no category and goes on to the
  // script search.
  if (const std::uint32_t mask = CategoryMask(name); mask != 0) return CategoryRanges(mask);
  auto it = std::lower_bound(kScripts.begin(), kScripts.end(), name,
                             [](const Script& s, std::string_view v) { return s.name < v; });
  if (it == kScripts.end() || it->name != name) return std::nullopt;
  const auto ranges = kScriptRanges.subspan(it->start, it->count);
  return std::vector<Range>(ranges.begin(), ranges.end());
}

}  // namespace zuziradi::gostd::unicode
