// Semantic versions and version ranges as the Go library
// github.com/blang/semver/v4 (v4.0.0) has them: the versions of Operator
// bundles (a ClusterServiceVersion's spec.version) and of upgrade graphs
// (the keys of the available versions, "olm.skipRange").
//
//   Version        Parse (strict Semantic Versioning 2.0.0), ParseTolerant
//                  (white space, one leading "v", missing minor or patch,
//                  leading zeros), Compare by precedence, String
//   Range          ParseRange ("<1.2.0 >=1.0.0 || 2.x", "!=1.0.0"), Contains
//
// Error texts are the library's, quirks included: a range token that holds
// an "x" anywhere is rewritten as a wildcard ("~1.x" becomes "1.0.0", and a
// prerelease with an "x" leaves a bare operator behind), and tokens of one
// character between blanks are dropped. One deviation: an empty alternative
// ("1.0.0 || || 2.0.0") is refused when parsed, where the library would
// crash when the range is tested.
//
// Helm's chart versions use another library's semantics (masterminds.hpp);
// the two share no code or types.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zuziradi/error.hpp"

namespace zuziradi::semver::blang {

// One prerelease identifier: a number or an alphanumeric text.
struct PRVersion {
  std::string VersionStr;
  std::uint64_t VersionNum = 0;
  bool IsNum = false;

  // -1, 0 or 1: numbers by value, texts by bytes, a number below a text.
  int Compare(const PRVersion& other) const;
  std::string String() const;
};

struct Version {
  std::uint64_t Major = 0;
  std::uint64_t Minor = 0;
  std::uint64_t Patch = 0;
  std::vector<PRVersion> Pre;
  std::vector<std::string> Build;  // no part in precedence

  // "MAJOR.MINOR.PATCH[-PRE.PRE][+BUILD.BUILD]".
  std::string String() const;
  // -1, 0 or 1 by Semantic Versioning precedence.
  int Compare(const Version& other) const;
  bool operator<(const Version& other) const { return Compare(other) < 0; }
};

// MAJOR.MINOR.PATCH with optional "-prerelease" and "+build".
Result<Version> Parse(std::string_view s);
// Parse after trimming white space and one "v", filling a missing minor or
// patch with 0 and dropping leading zeros of the three parts.
Result<Version> ParseTolerant(std::string_view s);

// A set of versions given as alternatives ("||") of comparisons that must
// all hold.
class Range {
 public:
  bool Contains(const Version& v) const;

 private:
  friend Result<Range> ParseRange(std::string_view s);
  enum class Op { EQ, NE, GT, GE, LT, LE };
  struct Comparison {
    Op op;
    Version version;
  };
  std::vector<std::vector<Comparison>> alternatives_;
};

Result<Range> ParseRange(std::string_view s);

}  // namespace zuziradi::semver::blang
