// Semantic versions and version constraints as the Go library
// github.com/Masterminds/semver/v3 (v3.2.0) has them: Helm's chart versions,
// dependency version ranges and the template functions semver and
// semverCompare.
//
//   Version      NewVersion (lenient: "v1", "1.2", leading zeros in numbers),
//                StrictNewVersion (X.Y.Z only), New, Compare, Inc*, Set*
//   Constraints  NewConstraint ("~1.2", "^2", ">= 1.2, < 3", "1.2.x || 2.x",
//                "1.2 - 1.4.5"), Check, Validate (with the reason texts)
//
// Results and error texts are the library's, quirks included: a version
// with a prerelease never satisfies a constraint without one (except that
// Check lets a plain "!= X.Y.Z" through), "^*" takes only 0.0.0 where "*"
// and "~*" take every release, "improper constraint" quotes the text after
// hyphen ranges were rewritten ("1 - 2 - 3" gives ">= 1, <= 2- 3"), digits
// mixed with wildcards ("1x") give "constraint Parser Error", and the strict
// parser takes empty prerelease and metadata identifiers.
//
// Another semver library (blang/semver, for Operator bundles) lives beside
// this one in src/semver/; the two do not share code or types.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zuziradi/error.hpp"

namespace zuziradi::semver::masterminds {

// The texts of the library's parse errors (its Err* values).
inline constexpr std::string_view kErrInvalidSemVer = "Invalid Semantic Version";
inline constexpr std::string_view kErrEmptyString = "Version string empty";
inline constexpr std::string_view kErrInvalidCharacters = "Invalid characters in version";
inline constexpr std::string_view kErrSegmentStartsZero = "Version segment starts with 0";
inline constexpr std::string_view kErrInvalidMetadata = "Invalid Metadata string";
inline constexpr std::string_view kErrInvalidPrerelease = "Invalid Prerelease string";

class Version {
 public:
  // The zero version: 0.0.0 with an empty Original().
  Version() = default;

  std::uint64_t Major() const { return major_; }
  std::uint64_t Minor() const { return minor_; }
  std::uint64_t Patch() const { return patch_; }
  const std::string& Prerelease() const { return pre_; }
  const std::string& Metadata() const { return metadata_; }
  // The text the version was parsed from ("v1.2" for 1.2.0).
  const std::string& Original() const { return original_; }
  // "MAJOR.MINOR.PATCH[-PRERELEASE][+METADATA]", without a "v".
  std::string String() const;

  // -1, 0 or 1. Metadata is ignored; a prerelease sorts before its release;
  // prerelease identifiers compare as numbers when both are numbers.
  int Compare(const Version& other) const;
  bool LessThan(const Version& other) const { return Compare(other) < 0; }
  bool GreaterThan(const Version& other) const { return Compare(other) > 0; }
  bool Equal(const Version& other) const { return Compare(other) == 0; }

  // The next versions, without prerelease and metadata. IncPatch of a
  // prerelease only drops the prerelease (1.2.3-a gives 1.2.3). Original()
  // becomes String() with the original's leading "v", if it had one.
  Version IncMajor() const;
  Version IncMinor() const;
  Version IncPatch() const;
  // A copy with a new prerelease or metadata (given without "-" or "+");
  // an empty text removes it. Fails as parsing would on an invalid one.
  Result<Version> SetPrerelease(std::string_view prerelease) const;
  Result<Version> SetMetadata(std::string_view metadata) const;

 private:
  friend Result<Version> NewVersion(std::string_view);
  friend Result<Version> StrictNewVersion(std::string_view);
  friend Version New(std::uint64_t, std::uint64_t, std::uint64_t, std::string_view, std::string_view);

  // original_ refreshed after a change: String() with the old "v" prefix.
  void Reoriginate(const std::string& before);

  std::uint64_t major_ = 0;
  std::uint64_t minor_ = 0;
  std::uint64_t patch_ = 0;
  std::string pre_;
  std::string metadata_;
  std::string original_;
};

// The lenient parser: an optional "v", then 1 to 3 numbers (missing ones are
// 0, leading zeros allowed), an optional prerelease and metadata.
Result<Version> NewVersion(std::string_view v);
// Exactly MAJOR.MINOR.PATCH without leading zeros or "v". The prerelease
// and metadata are checked as NewVersion checks them, except that empty
// identifiers pass ("1.2.3-a..b", and "1.2.3-" whose String() is "1.2.3").
Result<Version> StrictNewVersion(std::string_view v);
// A version from its parts, unchecked; Original() is its String().
Version New(std::uint64_t major, std::uint64_t minor, std::uint64_t patch, std::string_view pre,
            std::string_view metadata);

// What Constraints::Validate finds: whether the version satisfies the
// constraints and, when it does not, why: one text per failed comparison,
// but the prerelease reason only once.
struct Validation {
  bool ok = false;
  std::vector<Error> reasons;
};

class Constraints {
 public:
  // Whether v satisfies every comparison of at least one "||" group.
  bool Check(const Version& v) const;
  // As Check, with the reasons for a failure. It differs from Check in one
  // respect, as the library does: a prerelease v fails every comparison
  // whose version has no prerelease, "!=" included.
  Validation Validate(const Version& v) const;
  // The comparisons as written (operator and version text), joined by " "
  // within a group and by " || " between groups.
  std::string String() const;

  // One comparison, such as ">= 1.2.x".
  struct Comparison {
    std::string op;    // the operator as written: "", "=", "!=", ">", "<", ">=", "=>", "<=", "=<", "~", "~>", "^"
    std::string text;  // the version as written ("v1.2.x")
    Version version;   // text with wildcards and missing parts as 0 (and then without metadata)
    bool dirty = false;        // some part was a wildcard or missing
    bool minor_dirty = false;  // from the minor part on
    bool patch_dirty = false;  // only the patch part
  };

 private:
  friend Result<Constraints> NewConstraint(std::string_view);

  std::vector<std::vector<Comparison>> groups_;
};

// Parses constraints: "||" separates groups; within a group, comparisons are
// separated by commas or white space; "A - B" is ">= A, <= B".
Result<Constraints> NewConstraint(std::string_view c);

}  // namespace zuziradi::semver::masterminds
