// .helmignore rules, as Helm reads and applies them: shell patterns matched
// against the base name (no "/" in the pattern) or the whole path below the
// chart (a "/" in it, or a leading "/"), a trailing "/" for folders only and
// a leading "!" for negation, which, unlike in .gitignore, ignores every path
// that the pattern does not match.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zuziradi/error.hpp"

namespace zuziradi::helm {

class IgnoreRules {
 public:
  // Rules from the text of a .helmignore file: one rule a line; blank lines
  // and lines starting with "#" skipped. Fails with "double-star (**)
  // syntax is not supported", Go's "syntax error in pattern", or
  // "bufio.Scanner: token too long" for a line of 64 KiB or more.
  static Result<IgnoreRules> Parse(std::string_view text);

  // Adds the rule that every chart has after its own: "templates/.?*".
  void AddDefaults();
  // Adds one rule line.
  Status AddRule(std::string_view line);

  // Whether the path ("/"-separated, relative to the chart) is ignored. The
  // first rule that decides wins: a matching positive rule ignores the path,
  // a negated rule ignores it when it does not match.
  bool Ignore(std::string_view path, bool isDir) const;

 private:
  enum class Kind { BaseName, Path };
  struct Rule {
    std::string pattern;
    bool negate = false;
    bool mustDir = false;
    Kind kind = Kind::BaseName;
  };
  static bool Matches(const Rule& rule, std::string_view path);

  std::vector<Rule> rules_;
};

}  // namespace zuziradi::helm
