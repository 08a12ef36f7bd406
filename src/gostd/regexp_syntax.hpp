// The parser behind regexp.cpp. It reads a pattern as Go's regexp/syntax
// package does (with the Perl flags regexp.Compile uses) and builds the same
// tree, so that it accepts and rejects the same patterns with the same
// errors and gives each accepted pattern Go's meaning, including Go 1.19's
// Unicode 13 tables and case folding. The tree is written back out in a
// plain form for RE2: explicit character classes, no case folding flags and
// no group names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zuziradi::gostd::regexp::syntax {

struct Parsed {
  bool ok = false;
  // When !ok: Go's error code text ("missing closing )") and the fragment
  // of the pattern it quotes.
  std::string_view code;
  std::string fragment;

  // When ok: the number of capturing groups, the name of each group
  // ("" for unnamed ones; [0] stands for the whole match), and the pattern
  // for RE2, whose groups are numbered as Go numbers them.
  int numCap = 0;
  std::vector<std::string> names;
  std::string re2Pattern;
  // Whether the pattern holds \B, the one assertion RE2 can find true
  // between two bytes of one character, where Go never looks.
  bool hasNoWordBoundary = false;
};

Parsed Parse(std::string_view expr);

// Go's error code for a pattern beyond its size limits.
inline constexpr std::string_view kInternalError = "regexp/syntax: internal error";

}  // namespace zuziradi::gostd::regexp::syntax
