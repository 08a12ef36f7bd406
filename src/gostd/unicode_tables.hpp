// The generated character tables behind unicode.cpp (unicode_tables.cpp,
// written by scripts/gen-unicode-tables.py).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "gostd/unicode.hpp"

namespace zuziradi::gostd::unicode::tables {

// General categories; Cn (unassigned) is 0.
enum Category : std::uint8_t {
  Cn, Lu, Ll, Lt, Lm, Lo, Mn, Mc, Me, Nd, Nl, No, Pc, Pd, Ps, Pe, Pi, Pf, Po,
  Sm, Sc, Sk, So, Zs, Zl, Zp, Cc, Cf, Cs, Co,
};

// Every run of code points with one category, from U+0000 on, as
// (first << 8) | category, sorted.
extern const std::span<const std::uint32_t> kCategoryRuns;
extern const std::uint8_t kLatin1Category[256];

// The White_Space property.
extern const std::span<const Range> kWhiteSpace;

// A delta that marks an alternating run: upper case at even offsets from
// lo, its lower case form at the odd offset after it.
inline constexpr std::int32_t kAlternate = INT32_MAX;
enum CaseIndex { kUpper = 0, kLower = 1, kTitle = 2 };
struct CaseRange {
  char32_t lo;
  char32_t hi;
  std::int32_t delta[3];  // indexed by CaseIndex
};
// The simple case mappings, sorted, without overlaps.
extern const std::span<const CaseRange> kCaseRanges;

struct FoldPair {
  char32_t from;
  char32_t to;
};
// SimpleFold's answers for the code points where the next member of the
// case-folding class is not what the case mappings give; sorted by from.
extern const std::span<const FoldPair> kCaseOrbit;

struct Script {
  std::string_view name;
  std::uint32_t start;  // its first range in kScriptRanges
  std::uint32_t count;  // its number of ranges
};
// The code points of every script as sorted ranges, adjacent ones merged,
// one script after the other.
extern const std::span<const Range> kScriptRanges;
// The scripts, sorted by name.
extern const std::span<const Script> kScripts;

}  // namespace zuziradi::gostd::unicode::tables
