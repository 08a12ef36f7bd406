/*
 * Parses semantic versions leniently or strictly, orders them, and tests them against constraints
 * made of alternative groups of comparisons. NewConstraint rewrites hyphen ranges, splits at "||",
 * checks the shape of each group and lets ParseComparison turn each comparison into an operator, a
 * zero-filled version and dirty flags for the parts left open. Check and Validate rely on Apply,
 * which picks one function per operator; that function returns success or the reason for refusal.
 * Check stops a group at its first failure, while Validate goes on to collect the reasons. The
 * regular expressions are tied to the code by their group numbers.
 */
#include "semver/masterminds.hpp"

#include <algorithm>
#include <utility>

#include "gostd/regexp.hpp"
#include "gostd/strconv.hpp"
#include "gostd/strings.hpp"

namespace zuziradi::semver::masterminds {

namespace {

namespace regexp = gostd::regexp;
namespace strconv = gostd::strconv;
namespace strings = gostd::strings;

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kIdentifierChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-0123456789";

// The library's patterns, character for character, so that Go's regexp
// semantics (leftmost-first alternation, \s as ASCII space) decide the same.
constexpr std::string_view kVersionPattern =
    R"(^v?([0-9]+)(\.[0-9]+)?(\.[0-9]+)?)"
    R"((-([0-9A-Za-z\-]+(\.[0-9A-Za-z\-]+)*))?)"
    R"((\+([0-9A-Za-z\-]+(\.[0-9A-Za-z\-]+)*))?$)";

// A constraint's version: "|" sits inside the classes as the library has it.
#define ZZ_CV                                                 \
  R"(v?([0-9|x|X|\*]+)(\.[0-9|x|X|\*]+)?(\.[0-9|x|X|\*]+)?)" \
  R"((-([0-9A-Za-z\-]+(\.[0-9A-Za-z\-]+)*))?)"                \
  R"((\+([0-9A-Za-z\-]+(\.[0-9A-Za-z\-]+)*))?)"
// The empty alternative between the two bars lets a version without an operator match. Having ">"
// before ">=" does no harm: a version must follow, so on ">=1" the ">" branch fails and matching
// goes on to ">=".
#define ZZ_OPS R"(=||!=|>|<|>=|=>|<=|=<|~|~>|\^)"

const regexp::Regexp& VersionRegexp() {
  // Compiled on the first call and then kept. Initialisation of a function-local static is
  // thread-safe, so concurrent first callers share one object. The accessors below work the same
  // way.
  static const regexp::Regexp re = regexp::Regexp::MustCompile(kVersionPattern);
  return re;
}
// One whole comparison.
const regexp::Regexp& ComparisonRegexp() {
  // ParseComparison relies on these groups: 1 is the operator, 2 the version as written, 3 to 5
  // its dotted parts, 6 the prerelease with its hyphen. ">= 1.2-rc" gives ">=", "1.2-rc", "1",
  // ".2", an empty fifth and "-rc".
  static const regexp::Regexp re = regexp::Regexp::MustCompile(R"(^\s*()" ZZ_OPS R"()\s*()" ZZ_CV R"()\s*$)");
  return re;
}
// "A - B"; groups 1 and 11 are A and B.
const regexp::Regexp& RangeRegexp() {
  // ZZ_CV has nine groups of its own, which with the enclosing one puts B at 11; adding a group
  // there shifts the number. White space is required on both sides of the hyphen, so "1.0.0-2"
  // remains a version with a prerelease.
  static const regexp::Regexp re = regexp::Regexp::MustCompile(R"(\s*()" ZZ_CV R"()\s+-\s+()" ZZ_CV R"()\s*)");
  return re;
}
// The comparisons inside a group.
const regexp::Regexp& FindRegexp() {
  static const regexp::Regexp re = regexp::Regexp::MustCompile(R"(()" ZZ_OPS R"()\s*()" ZZ_CV R"())");
  return re;
}
// A whole group: comparisons separated by white space or a comma.
const regexp::Regexp& GroupRegexp() {
  // Anchored at both ends, so stray text between comparisons fails the group. FindRegexp alone
  // would just step over it.
  static const regexp::Regexp re = regexp::Regexp::MustCompile(
      R"(^(\s*()" ZZ_OPS R"()\s*()" ZZ_CV R"()\s*)((?:\s+|,\s*)()" ZZ_OPS R"()\s*()" ZZ_CV R"()\s*)*$)");
  return re;
}

#undef ZZ_CV
#undef ZZ_OPS

// Whether every byte of s is one of chars (an empty s qualifies).
bool ContainsOnly(std::string_view s, std::string_view chars) {
  return s.find_first_not_of(chars) == std::string_view::npos;
}

Status ValidatePrerelease(std::string_view pre) {
  for (std::string_view part : strings::Split(pre, ".")) {
    // The zero rule covers only identifiers made wholly of digits: "rc.01" is refused, "rc.01a" is
    // not.
    if (ContainsOnly(part, kDigits)) {
      if (part.size() > 1 && part[0] == '0') return Error(std::string(kErrSegmentStartsZero));
    } else if (!ContainsOnly(part, kIdentifierChars)) {
      return Error(std::string(kErrInvalidPrerelease));
    }
  }
  return Ok();
}

Status ValidateMetadata(std::string_view metadata) {
  // Leading zeros are accepted here, unlike in a prerelease.
  for (std::string_view part : strings::Split(metadata, ".")) {
    if (!ContainsOnly(part, kIdentifierChars)) return Error(std::string(kErrInvalidMetadata));
  }
  return Ok();
}

Status ValidateExtras(const std::string& pre, const std::string& metadata) {
  // An empty text means the part is absent and is not checked. ZZ_TRY returns on failure, so a bad
  // prerelease is reported before bad metadata.
  if (!pre.empty()) ZZ_TRY(ValidatePrerelease(pre));
  if (!metadata.empty()) ZZ_TRY(ValidateMetadata(metadata));
  return Ok();
}

int CompareNumbers(std::uint64_t a, std::uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// One prerelease identifier against another; an absent one is "". Numbers
// (texts that parse as uint64) sort before words.
int ComparePrereleasePart(std::string_view s, std::string_view o) {
  if (s == o) return 0;
  // An identifier that is missing ranks lowest, which puts "alpha" below "alpha.1".
  if (s.empty()) return -1;
  if (o.empty()) return 1;
  // A run of digits too large for 64 bits does not parse and is therefore ranked as a word.
  auto o_number = strconv::ParseUint(o, 10, 64);
  auto s_number = strconv::ParseUint(s, 10, 64);
  // Two words compare by bytes, so upper case comes before lower case.
  if (!o_number.ok() && !s_number.ok()) return s > o ? 1 : -1;
  if (!o_number.ok()) return -1;
  if (!s_number.ok()) return 1;
  // Equal numbers written differently compare as "less", as in the library.
  return *s_number > *o_number ? 1 : -1;
}

int ComparePrerelease(std::string_view s, std::string_view o) {
  std::vector<std::string_view> s_parts = strings::Split(s, ".");
  std::vector<std::string_view> o_parts = strings::Split(o, ".");
  // Runs to the longer list and pads the shorter with empty parts: "rc.1" against "rc.1.0" is
  // decided at the third part, where nothing meets "0" and the result is -1.
  std::size_t n = std::max(s_parts.size(), o_parts.size());
  for (std::size_t i = 0; i < n; ++i) {
    std::string_view s_part = i < s_parts.size() ? s_parts[i] : std::string_view();
    std::string_view o_part = i < o_parts.size() ? o_parts[i] : std::string_view();
    if (int d = ComparePrereleasePart(s_part, o_part); d != 0) return d;
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- Version

std::string Version::String() const {
  // Built from the fields, not from original_, so a leading "v" and leading zeros in the input do
  // not show.
  std::string out = strconv::FormatUint(major_, 10);
  out += '.';
  out += strconv::FormatUint(minor_, 10);
  out += '.';
  out += strconv::FormatUint(patch_, 10);
  if (!pre_.empty()) {
    out += '-';
    out += pre_;
  }
  if (!metadata_.empty()) {
    out += '+';
    out += metadata_;
  }
  return out;
}

int Version::Compare(const Version& other) const {
  // Metadata is not consulted, so 1.0.0+a and 1.0.0+b compare as 0.
  if (int d = CompareNumbers(major_, other.major_); d != 0) return d;
  if (int d = CompareNumbers(minor_, other.minor_); d != 0) return d;
  if (int d = CompareNumbers(patch_, other.patch_); d != 0) return d;
  if (pre_.empty() && other.pre_.empty()) return 0;
  // These tests have to precede ComparePrerelease, which would rank an empty prerelease lowest,
  // while a release must rank above its prereleases.
  if (pre_.empty()) return 1;
  if (other.pre_.empty()) return -1;
  return ComparePrerelease(pre_, other.pre_);
}

// Has to run after the other fields are final, because String() reads them. before is the original
// text of the version that was copied.
void Version::Reoriginate(const std::string& before) {
  // Only a lower-case "v" counts as a prefix.
  original_ = (!before.empty() && before[0] == 'v') ? "v" + String() : String();
}

// The receiver stays as it is and a changed copy is returned: "v1.2.3-rc.1+b" gives "v2.0.0".
Version Version::IncMajor() const {
  Version next = *this;
  next.pre_.clear();
  next.metadata_.clear();
  next.major_ = major_ + 1;
  next.minor_ = 0;
  next.patch_ = 0;
  next.Reoriginate(original_);
  return next;
}

// "v1.2.3-rc.1" gives "v1.3.0"; the prefix is taken over from the receiver's original text.
Version Version::IncMinor() const {
  Version next = *this;
  next.pre_.clear();
  next.metadata_.clear();
  next.minor_ = minor_ + 1;
  next.patch_ = 0;
  next.Reoriginate(original_);
  return next;
}

// "1.2.3" gives "1.2.4", but "1.2.3-rc.1" gives "1.2.3". The test below reads the receiver's pre_,
// since the copy's has been cleared by then.
Version Version::IncPatch() const {
  Version next = *this;
  next.pre_.clear();
  next.metadata_.clear();
  // A prerelease comes before its release, so the release is the next patch.
  if (pre_.empty()) next.patch_ = patch_ + 1;
  next.Reoriginate(original_);
  return next;
}

Result<Version> Version::SetPrerelease(std::string_view prerelease) const {
  // An empty text removes the prerelease. The hyphen is not part of the argument, because String()
  // adds it.
  if (!prerelease.empty()) ZZ_TRY(ValidatePrerelease(prerelease));
  Version next = *this;
  next.pre_ = std::string(prerelease);
  next.Reoriginate(original_);
  return next;
}

Result<Version> Version::SetMetadata(std::string_view metadata) const {
  // An empty text removes the metadata. The argument comes without "+", which the check would
  // refuse as an invalid character.
  if (!metadata.empty()) ZZ_TRY(ValidateMetadata(metadata));
  Version next = *this;
  next.metadata_ = std::string(metadata);
  next.Reoriginate(original_);
  return next;
}

Result<Version> NewVersion(std::string_view v) {
  // The lenient reading: a leading "v", leading zeros and missing parts are all accepted.
  // "v01.2.3" is read as 1.2.3, while original_ keeps the text as given.
  std::vector<std::string> m = VersionRegexp().FindStringSubmatch(v);
  if (m.empty()) return Error(std::string(kErrInvalidSemVer));

  Version sv;
  // Groups 5 and 8 leave out the "-" and "+" that groups 4 and 7 include.
  sv.pre_ = m[5];
  sv.metadata_ = m[8];
  sv.original_ = std::string(v);

  // Only a number too large for 64 bits can fail here.
  auto segment = [](std::string_view digits, std::uint64_t& out) -> Status {
    auto n = strconv::ParseUint(digits, 10, 64);
    if (!n.ok()) return Error("Error parsing version segment: " + n.error().message(), n.error());
    out = *n;
    return Ok();
  };
  ZZ_TRY(segment(m[1], sv.major_));
  // Groups 2 and 3 begin with their dot, which substr drops. A missing part leaves its field at
  // the initial value.
  if (!m[2].empty()) ZZ_TRY(segment(std::string_view(m[2]).substr(1), sv.minor_));
  if (!m[3].empty()) ZZ_TRY(segment(std::string_view(m[3]).substr(1), sv.patch_));

  // Still needed after the pattern has matched, because the pattern admits numeric prerelease
  // identifiers with leading zeros such as "rc.01".
  ZZ_TRY(ValidateExtras(sv.pre_, sv.metadata_));
  return sv;
}

Result<Version> StrictNewVersion(std::string_view v) {
  if (v.empty()) return Error(std::string(kErrEmptyString));

  // At most three pieces, so dots in the prerelease or metadata stay in the last one: "1.2.3-a.b"
  // ends with "3-a.b".
  std::vector<std::string_view> parts = strings::SplitN(v, ".", 3);
  if (parts.size() != 3) return Error(std::string(kErrInvalidSemVer));

  Version sv;
  sv.original_ = std::string(v);

  // Metadata is cut off first, as it is the rightmost part; an empty one
  // after "+" or "-" counts as none.
  if (parts[2].find_first_of("-+") != std::string_view::npos) {
    // Traced on "1.2.3+a-b": the cut at "+" leaves "3", so the hyphen in the metadata is not
    // mistaken for the start of a prerelease.
    if (auto plus = strings::Cut(parts[2], "+"); plus.found) {
      sv.metadata_ = std::string(plus.after);
      parts[2] = plus.before;
    }
    if (auto dash = strings::Cut(parts[2], "-"); dash.found) {
      sv.pre_ = std::string(dash.after);
      parts[2] = dash.before;
    }
  }

  for (std::string_view part : parts) {
    // A leading "v" is refused here, as "v1" is not all digits; NewVersion would accept it.
    if (!ContainsOnly(part, kDigits)) return Error(std::string(kErrInvalidCharacters));
    if (part.size() > 1 && part[0] == '0') return Error(std::string(kErrSegmentStartsZero));
  }

  // An empty number fails here with strconv's own text.
  std::uint64_t* fields[] = {&sv.major_, &sv.minor_, &sv.patch_};
  for (int i = 0; i < 3; ++i) {
    auto n = strconv::ParseUint(parts[i], 10, 64);
    if (!n.ok()) return n.error();
    *fields[i] = *n;
  }

  // Comes after the numbers, so when both are bad the error is about the number.
  ZZ_TRY(ValidateExtras(sv.pre_, sv.metadata_));
  return sv;
}

Version New(std::uint64_t major, std::uint64_t minor, std::uint64_t patch, std::string_view pre,
            std::string_view metadata) {
  // Takes the parts as they are, without checking pre or metadata, which is why it returns a plain
  // Version and no Result.
  Version v;
  v.major_ = major;
  v.minor_ = minor;
  v.patch_ = patch;
  v.pre_ = std::string(pre);
  v.metadata_ = std::string(metadata);
  // Last, because String() reads the fields set above. The original text therefore has no "v".
  v.original_ = v.String();
  return v;
}

// ------------------------------------------------------------ Constraints

namespace {

using Comparison = Constraints::Comparison;

// Only a part that is nothing but a wildcard counts; "1x" does not.
bool IsWildcard(std::string_view s) { return s == "x" || s == "X" || s == "*"; }

// "A - B" becomes ">= A, <= B", each time at the first place where the
// matched text (with its surrounding white space) occurs.
std::string RewriteRanges(std::string_view c) {
  // The matches are taken from the unchanged input, while the replacements below work on the copy.
  // Without a match the text is returned as it came.
  std::vector<std::vector<std::string>> matches = RangeRegexp().FindAllStringSubmatch(c, -1);
  std::string out(c);
  for (const auto& m : matches) {
    // "1.2 - 1.4.5" becomes ">= 1.2, <= 1.4.5". The comma is a separator GroupRegexp accepts.
    // Replacing one occurrence per match lets a range that is written twice be rewritten twice.
    out = strings::Replace(out, m[0], ">= " + m[1] + ", <= " + m[11], 1);
  }
  return out;
}

Result<Comparison> ParseComparison(std::string_view c) {
  // The library handles an empty text as "*", but no empty text gets here:
  // a group must hold at least one version to be valid.
  std::vector<std::string> m = ComparisonRegexp().FindStringSubmatch(c);
  if (m.empty()) return Error("improper constraint: " + std::string(c));

  Comparison cmp;
  // Empty when no operator is written; Apply then treats it as "=".
  cmp.op = m[1];
  // Kept as written, wildcards included, for the reasons and for String().
  cmp.text = m[2];

  // Wildcards and missing parts become 0; the prerelease stays and the
  // metadata goes.
  std::string version = m[2];
  // The dot is removed so that IsWildcard can compare the bare part. Both names are views into m,
  // which outlives them.
  std::string_view minor = strings::TrimPrefix(m[4], ".");
  std::string_view patch = strings::TrimPrefix(m[5], ".");
  if (IsWildcard(m[3]) || m[3].empty()) {
    version = "0.0.0" + m[6];
    // minor_dirty and patch_dirty stay unset, and Tilde depends on that: "*" arrives there as
    // 0.0.0 with both clear and takes any release. With minor_dirty set it would demand major
    // version 0.
    cmp.dirty = true;
  } else if (IsWildcard(minor) || m[4].empty()) {
    // Parts after a wildcard minor are ignored, so "1.x.3" reads as 1.0.0.
    version = m[3] + ".0.0" + m[6];
    // patch_dirty is not set although the patch is open too, so code that needs to know looks at
    // minor_dirty first.
    cmp.dirty = cmp.minor_dirty = true;
  } else if (IsWildcard(patch) || m[5].empty()) {
    // m[4] still has its dot: "1.2" and "1.2.x" both become "1.2.0".
    version = m[3] + m[4] + ".0" + m[6];
    cmp.dirty = cmp.patch_dirty = true;
  }

  // Digits mixed with wildcards or "|" ("1x", "1|2") get past the pattern.
  auto parsed = NewVersion(version);
  if (!parsed.ok()) return Error("constraint Parser Error");
  cmp.version = std::move(*parsed);
  return cmp;
}

// The outcome of one comparison: satisfied, or the reason why not.
using Outcome = Status;

// "<version><middle><constraint's version as written><tail>".
Error Reason(const Version& v, std::string_view middle, const Comparison& c, std::string_view tail = {}) {
  // The version is printed in its normal form, the constraint without its operator: 1.0.0 against
  // ">=v2" reads "1.0.0 is less than v2".
  std::string text = v.String();
  text += middle;
  text += c.text;
  text += tail;
  return Error(std::move(text));
}

Error PrereleaseReason(const Version& v) {
  return Error(v.String() + " is a prerelease version and the constraint is only looking for release versions");
}

// A prerelease version is only considered by a comparison with a prerelease.
bool ExcludedPrerelease(const Version& v, const Comparison& c) {
  // Each comparison in a group decides this for itself. 2.0.0-rc.1 passes ">=1.0.0-0" but not
  // ">=1.0.0", and in ">=1.0.0-0 <3.0.0" the second comparison refuses it.
  return !v.Prerelease().empty() && c.version.Prerelease().empty();
}

Outcome NotEqual(const Version& v, const Comparison& c) {
  const Version& cv = c.version;
  // Prereleases are excluded only when parts are open. With a complete version, as in "!=1.0.0",
  // 2.0.0-rc.1 goes straight to the equality test below.
  if (c.dirty) {
    if (ExcludedPrerelease(v, c)) return PrereleaseReason(v);
    // For "!=1.2.x", 2.0.0 passes here and 1.3.0 on the next line, while 1.2.9 falls through to
    // the patch_dirty branch and is refused.
    if (cv.Major() != v.Major()) return Ok();
    if (cv.Minor() != v.Minor() && !c.minor_dirty) return Ok();
    // "!=1" rules out all of 1.x, so the minor and patch versions no longer matter.
    if (c.minor_dirty) return Reason(v, " is equal to ", c);
    if (cv.Patch() != v.Patch() && !c.patch_dirty) return Ok();
    if (c.patch_dirty) {
      if (!v.Prerelease().empty() || !cv.Prerelease().empty()) {
        if (ComparePrerelease(v.Prerelease(), cv.Prerelease()) != 0) return Ok();
      }
      return Reason(v, " is equal to ", c);
    }
  }
  if (v.Equal(cv)) return Reason(v, " is equal to ", c);
  return Ok();
}

Outcome GreaterThan(const Version& v, const Comparison& c) {
  if (ExcludedPrerelease(v, c)) return PrereleaseReason(v);
  const Version& cv = c.version;
  // A plain comparison is not enough with open parts: ">1.2" is stored as 1.2.0, and 1.2.9 ranks
  // above that although it belongs to 1.2.
  if (c.dirty) {
    if (v.Major() > cv.Major()) return Ok();
    // ">1" needs 2 or more; ">1.2" needs 1.3 or more.
    if (v.Major() < cv.Major() || c.minor_dirty) return Reason(v, " is less than or equal to ", c);
    if (c.patch_dirty) {
      if (v.Minor() > cv.Minor()) return Ok();
      return Reason(v, " is less than or equal to ", c);
    }
  }
  if (v.Compare(cv) == 1) return Ok();
  return Reason(v, " is less than or equal to ", c);
}

Outcome LessThan(const Version& v, const Comparison& c) {
  if (ExcludedPrerelease(v, c)) return PrereleaseReason(v);
  // The filled-in zeros already give the right bound, so the dirty flags are not needed: "<1.2"
  // takes 1.1.9 and refuses 1.2.0.
  if (v.Compare(c.version) < 0) return Ok();
  return Reason(v, " is greater than or equal to ", c);
}

Outcome GreaterThanEqual(const Version& v, const Comparison& c) {
  if (ExcludedPrerelease(v, c)) return PrereleaseReason(v);
  // Here too the zeros are the right edge: ">=1.2" starts at 1.2.0.
  if (v.Compare(c.version) >= 0) return Ok();
  return Reason(v, " is less than ", c);
}

Outcome LessThanEqual(const Version& v, const Comparison& c) {
  if (ExcludedPrerelease(v, c)) return PrereleaseReason(v);
  const Version& cv = c.version;
  // A complete version is an exact upper bound. With open parts the zeros mark the lower edge of
  // what is meant, so only the written parts are compared further down.
  if (!c.dirty) {
    if (v.Compare(cv) <= 0) return Ok();
    return Reason(v, " is greater than ", c);
  }
  // "<=1.2" takes all of 1.2.x, and "<=1" all of 1.x.
  if (v.Major() > cv.Major()) return Reason(v, " is greater than ", c);
  if (v.Major() == cv.Major() && v.Minor() > cv.Minor() && !c.minor_dirty) return Reason(v, " is greater than ", c);
  return Ok();
}

Outcome Tilde(const Version& v, const Comparison& c) {
  if (ExcludedPrerelease(v, c)) return PrereleaseReason(v);
  const Version& cv = c.version;
  // The constraint is the lower bound and the checks after it set the upper one: "~1.2.3" takes
  // 1.2.9 and refuses both 1.2.2 and 1.3.0.
  if (v.LessThan(cv)) return Reason(v, " is less than ", c);
  // "~0.0.0" and "~*" take everything from 0.0.0 on.
  if (cv.Major() == 0 && cv.Minor() == 0 && cv.Patch() == 0 && !c.minor_dirty && !c.patch_dirty) return Ok();
  if (v.Major() != cv.Major()) return Reason(v, " does not have same major version as ", c);
  // "~1" leaves the minor version open, so 1.9.0 passes.
  if (v.Minor() != cv.Minor() && !c.minor_dirty) return Reason(v, " does not have same major and minor version as ", c);
  return Ok();
}

// "=" and no operator: a wildcard makes it "~", otherwise it is equality.
Outcome TildeOrEqual(const Version& v, const Comparison& c) {
  if (ExcludedPrerelease(v, c)) return PrereleaseReason(v);
  // "1.2" takes 1.2.7 because its patch is open; "1.2.0" does not.
  if (c.dirty) return Tilde(v, c);
  if (v.Equal(c.version)) return Ok();
  return Reason(v, " is not equal to ", c);
}

Outcome Caret(const Version& v, const Comparison& c) {
  if (ExcludedPrerelease(v, c)) return PrereleaseReason(v);
  const Version& cv = c.version;
  // The lower bound. What follows looks for the leftmost part of the constraint that is not zero
  // and requires it to match: "^1.2.3" takes 1.9.0 but not 2.0.0.
  if (v.LessThan(cv)) return Reason(v, " is less than ", c);
  // From 1.0.0 on, and for "^0", the major version must match.
  if (cv.Major() > 0 || c.minor_dirty) {
    if (v.Major() == cv.Major()) return Ok();
    return Reason(v, " does not have same major version as ", c);
  }
  if (v.Major() > 0) return Reason(v, " does not have same major version as ", c);
  // Below 1.0.0, the minor version must match too ("^0.2", "^0.0").
  if (cv.Minor() > 0 || c.patch_dirty) {
    // "^0.2.3" takes 0.2.9 and refuses 0.3.0.
    if (v.Minor() == cv.Minor()) return Ok();
    return Reason(v, " does not have same minor version as ", c,
                  ". Expected minor versions to match when constraint major version is 0");
  }
  // "^0.0.3" gets this far: 0.1.0 is refused here and 0.0.4 by the patch test below.
  if (v.Minor() > 0) return Reason(v, " does not have same minor version as ", c);
  // Below 0.1.0, only the patch version itself.
  if (cv.Patch() == v.Patch()) return Ok();
  return Reason(v, " does not equal ", c, ". Expect version and constraint to equal when major and minor versions are 0");
}

Outcome Apply(const Version& v, const Comparison& c) {
  const std::string& op = c.op;
  if (op.empty() || op == "=") return TildeOrEqual(v, c);
  if (op == "!=") return NotEqual(v, c);
  if (op == ">") return GreaterThan(v, c);
  if (op == "<") return LessThan(v, c);
  if (op == ">=" || op == "=>") return GreaterThanEqual(v, c);
  if (op == "<=" || op == "=<") return LessThanEqual(v, c);
  if (op == "~" || op == "~>") return Tilde(v, c);
  // Only "^" is left. The operator comes from ZZ_OPS, and its other spellings are all handled
  // above.
  return Caret(v, c);
}

}  // namespace

Result<Constraints> NewConstraint(std::string_view c) {
  // Has to come first, because the group pattern knows no hyphen ranges. The groups below are
  // views into this string, so it must live as long as the loop.
  std::string rewritten = RewriteRanges(c);
  Constraints out;
  for (std::string_view group : strings::Split(rewritten, "||")) {
    // Checked before the search, which would silently skip text it cannot match. An empty group,
    // as left by a trailing "||", is refused as well.
    if (!GroupRegexp().MatchString(group)) return Error("improper constraint: " + std::string(group));
    std::vector<std::string> found = FindRegexp().FindAllString(group, -1);
    if (found.empty()) found.emplace_back(group);
    std::vector<Comparison> comparisons;
    comparisons.reserve(found.size());
    for (const std::string& text : found) {
      auto cmp = ParseComparison(text);
      // One bad comparison fails the whole constraint, even if other groups are fine.
      if (!cmp.ok()) return cmp.error();
      comparisons.push_back(std::move(*cmp));
    }
    out.groups_.push_back(std::move(comparisons));
  }
  return out;
}

bool Constraints::Check(const Version& v) const {
  // One group that holds completely is enough. Without groups the answer is false.
  for (const auto& group : groups_) {
    bool all = true;
    for (const Comparison& c : group) {
      // The reason is dropped here; Validate is the one that keeps it.
      if (!Apply(v, c).ok()) {
        all = false;
        break;
      }
    }
    if (all) return true;
  }
  return false;
}

Validation Constraints::Validate(const Version& v) const {
  Validation result;
  // The prerelease reason is given once, however many comparisons it fails.
  bool prerelease_reported = false;
  for (const auto& group : groups_) {
    bool all = true;
    // No early exit, unlike in Check, so that each failing comparison of the group can add its
    // reason.
    for (const Comparison& c : group) {
      // Tested ahead of Apply, which would return the same prerelease reason again for each
      // comparison concerned.
      if (ExcludedPrerelease(v, c)) {
        if (!prerelease_reported) {
          result.reasons.push_back(PrereleaseReason(v));
          prerelease_reported = true;
        }
        all = false;
      } else if (Outcome o = Apply(v, c); !o.ok()) {
        result.reasons.push_back(o.error());
        all = false;
      }
    }
    // A group that holds discards the reasons gathered from the groups before it.
    if (all) return Validation{true, {}};
  }
  return result;
}

std::string Constraints::String() const {
  std::string out;
  // Prints the parsed form, not the input: "1.2 - 1.4" comes out as ">=1.2 <=1.4", with a blank
  // where the rewriting had put a comma.
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    if (g > 0) out += " || ";
    for (std::size_t i = 0; i < groups_[g].size(); ++i) {
      if (i > 0) out += ' ';
      out += groups_[g][i].op;
      out += groups_[g][i].text;
    }
  }
  return out;
}

}  // namespace zuziradi::semver::masterminds
