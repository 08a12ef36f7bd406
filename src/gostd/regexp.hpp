// Regular expressions as Go's regexp package has them: Go's syntax, its
// error texts, leftmost-first matching, and its rules for empty matches in
// FindAll, ReplaceAll and Split, on top of RE2.
//
// Texts are searched as Go reads them: UTF-8 in which each byte that does
// not start a valid sequence reads as U+FFFD. Offsets are byte offsets into
// the text as given. Unicode classes and case folding are Go 1.19's
// (Unicode 13.0), not RE2's.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zuziradi/error.hpp"

namespace zuziradi::gostd::regexp {

// A match's location, as Go's []int: [2i] and [2i+1] bound group i (group 0
// is the whole match), -1 for a group that took no part. Empty: no match.
using Loc = std::vector<std::ptrdiff_t>;

class Regexp {
 public:
  // The empty pattern, which matches the empty text at every position.
  Regexp();

  // Go's regexp.Compile, with its error texts ("error parsing regexp:
  // missing closing ): `(abc`").
  static Result<Regexp> Compile(std::string_view expr);
  // For patterns written into the program, where an invalid one is a bug:
  // prints Go's panic text ("panic: regexp: Compile(`a(`): error parsing
  // regexp: ...") to standard error and calls std::abort().
  static Regexp MustCompile(std::string_view expr);

  // The pattern as given.
  const std::string& String() const;
  int NumSubexp() const;
  // One name per group, [0] for the whole match; "" for unnamed groups.
  const std::vector<std::string>& SubexpNames() const;
  // The first group with this name, -1 when there is none.
  int SubexpIndex(std::string_view name) const;

  bool MatchString(std::string_view s) const;
  // The leftmost match; "" when there is none.
  std::string FindString(std::string_view s) const;
  Loc FindStringIndex(std::string_view s) const;
  // The texts of the leftmost match and its groups ("" for a group that
  // took no part); empty when there is no match.
  std::vector<std::string> FindStringSubmatch(std::string_view s) const;
  Loc FindStringSubmatchIndex(std::string_view s) const;

  // Successive matches, at most n of them (all when n < 0). An empty match
  // right after the previous match is skipped.
  std::vector<std::string> FindAllString(std::string_view s, int n) const;
  std::vector<Loc> FindAllStringIndex(std::string_view s, int n) const;
  std::vector<std::vector<std::string>> FindAllStringSubmatch(std::string_view s, int n) const;
  std::vector<Loc> FindAllStringSubmatchIndex(std::string_view s, int n) const;

  // Every match replaced by repl, in which $1, $name and ${name} stand for
  // a group's text as in ExpandString.
  std::string ReplaceAllString(std::string_view src, std::string_view repl) const;
  std::string ReplaceAllLiteralString(std::string_view src, std::string_view repl) const;
  std::string ReplaceAllStringFunc(std::string_view src,
                                   const std::function<std::string(std::string_view)>& repl) const;

  // Appends tmpl to dst with $1, $name, ${1} and ${name} replaced by the
  // group's text in src at match (a Loc of src); "$$" is "$". A name is the
  // longest run of letters, digits and "_" ($1x is ${1x}); a reference to a
  // group that does not exist or took no part is empty; a "$" followed by
  // no name is kept.
  void ExpandString(std::string& dst, std::string_view tmpl, std::string_view src, const Loc& match) const;

  // The texts between the matches, at most n of them (all when n < 0;
  // none when n is 0); the last holds the unsplit rest.
  std::vector<std::string> Split(std::string_view s, int n) const;

  // The compiled form, shared by copies; opaque outside regexp.cpp.
  struct Impl;

 private:
  explicit Regexp(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

  std::shared_ptr<const Impl> impl_;
};

// s with \.+*?()|[]{}^$ escaped, a pattern that matches s literally.
std::string QuoteMeta(std::string_view s);

// Whether s contains a match of pattern; fails as Compile does.
Result<bool> MatchString(std::string_view pattern, std::string_view s);

}  // namespace zuziradi::gostd::regexp
