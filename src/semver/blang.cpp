// Versions and ranges of github.com/blang/semver/v4, step by step as the
// library takes them, so that every error text and quirk comes out the same.
#include "semver/blang.hpp"

#include <utility>

#include "gostd/strconv.hpp"
#include "gostd/strings.hpp"
#include "gostd/unicode.hpp"
#include "gostd/utf8.hpp"

namespace zuziradi::semver::blang {
namespace {

namespace strings = gostd::strings;
namespace strconv = gostd::strconv;

// Neither set holds the dot, because the text is split at dots first. The hyphen is in kAlphanum,
// so "rc-1" is a single identifier.
constexpr std::string_view kNumbers = "0123456789";
constexpr std::string_view kAlphanum = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-0123456789";

// Every character of s is in set (sets are ASCII, so bytes decide).
bool containsOnly(std::string_view s, std::string_view set) {
  // An empty s passes. newPRVersion therefore tests for emptiness itself, while parseNumber leaves
  // it to ParseUint to refuse.
  for (char c : s) {
    if (set.find(c) == std::string_view::npos) return false;
  }
  return true;
}

// A lone "0" is fine; "00" and "01" are not.
bool hasLeadingZeroes(std::string_view s) { return s.size() > 1 && s[0] == '0'; }

std::string quote(std::string_view s) { return strconv::Quote(s); }

// The kind chosen here decides how PRVersion::Compare ranks the identifier: "11" becomes the
// number 11, "11a" stays a text. The digit test has to come first, since digits also belong to
// kAlphanum.
Result<PRVersion> newPRVersion(std::string_view s) {
  if (s.empty()) return Error("Prerelease is empty");
  PRVersion v;
  if (containsOnly(s, kNumbers)) {
    // Only identifiers made wholly of digits are held to this; "01a" is accepted as a text.
    if (hasLeadingZeroes(s)) return Error("Numeric PreRelease version must not contain leading zeroes " + quote(s));
    // A number beyond 64 bits is an error and does not fall back to being a text.
    auto num = strconv::ParseUint(s, 10, 64);
    if (!num.ok()) return num.error();
    v.VersionNum = *num;
    v.IsNum = true;
  } else if (containsOnly(s, kAlphanum)) {
    v.VersionStr = std::string(s);
  } else {
    return Error("Invalid character(s) found in prerelease " + quote(s));
  }
  return v;
}

// One of the three numbers, checked as the library checks it; name is
// "major", "minor" or "patch".
Result<std::uint64_t> parseNumber(std::string_view s, std::string_view name, std::string_view capitalName) {
  // Checking characters before zeros settles which error "01x" gets: the one about invalid
  // characters.
  if (!containsOnly(s, kNumbers)) {
    return Error("Invalid character(s) found in " + std::string(name) + " number " + quote(s));
  }
  if (hasLeadingZeroes(s)) {
    return Error(std::string(capitalName) + " number must not contain leading zeroes " + quote(s));
  }
  // An empty s gets through both tests above and fails here, as does a value that does not fit in
  // 64 bits.
  return strconv::ParseUint(s, 10, 64);
}

// Branches instead of subtracting, because the difference of unsigned numbers would wrap around.
int compareUint(std::uint64_t a, std::uint64_t b) { return a == b ? 0 : (a > b ? 1 : -1); }

}  // namespace

int PRVersion::Compare(const PRVersion& o) const {
  if (IsNum && !o.IsNum) return -1;
  if (!IsNum && o.IsNum) return 1;
  // Both sides are of the same kind from here on, so one flag is enough to choose the comparison.
  if (IsNum) return compareUint(VersionNum, o.VersionNum);
  // Byte order puts upper case before lower case, and "rc10" below "rc2", since digits inside a
  // text are not read as a number.
  return VersionStr == o.VersionStr ? 0 : (VersionStr > o.VersionStr ? 1 : -1);
}

std::string PRVersion::String() const { return IsNum ? strconv::FormatUint(VersionNum, 10) : VersionStr; }

std::string Version::String() const {
  std::string b =
      strconv::FormatUint(Major, 10) + "." + strconv::FormatUint(Minor, 10) + "." + strconv::FormatUint(Patch, 10);
  // The first identifier brings the "-" and later ones a dot, so an empty Pre prints nothing at
  // all. Build does the same with "+".
  for (std::size_t i = 0; i < Pre.size(); ++i) {
    b += i == 0 ? '-' : '.';
    b += Pre[i].String();
  }
  for (std::size_t i = 0; i < Build.size(); ++i) {
    b += i == 0 ? '+' : '.';
    b += Build[i];
  }
  return b;
}

int Version::Compare(const Version& o) const {
  // The first field that differs decides; a zero result falls through to the next field.
  if (int c = compareUint(Major, o.Major)) return c;
  if (int c = compareUint(Minor, o.Minor)) return c;
  if (int c = compareUint(Patch, o.Patch)) return c;
  if (Pre.empty() && o.Pre.empty()) return 0;
  // A release ranks above its own prereleases: 1.0.0 is greater than 1.0.0-rc.1.
  if (Pre.empty()) return 1;
  if (o.Pre.empty()) return -1;
  // Declared outside the loop because the lines after it need to know where the shared identifiers
  // ended.
  std::size_t i = 0;
  for (; i < Pre.size() && i < o.Pre.size(); ++i) {
    if (int c = Pre[i].Compare(o.Pre[i])) return c;
  }
  // All shared identifiers are equal here, so the longer list is the greater one: 1.0.0-alpha is
  // below 1.0.0-alpha.1.
  if (i == Pre.size() && i == o.Pre.size()) return 0;
  return i == Pre.size() ? -1 : 1;
}

Result<Version> Parse(std::string_view s) {
  if (s.empty()) return Error("Version string empty");
  // The limit of 3 keeps later dots in the last piece: "1.2.3-rc.1+b.7" gives "1", "2" and
  // "3-rc.1+b.7".
  auto parts = strings::SplitN(s, ".", 3);
  if (parts.size() != 3) return Error("No Major.Minor.Patch elements found");

  Version v;
  auto major = parseNumber(parts[0], "major", "Major");
  if (!major.ok()) return major.error();
  auto minor = parseNumber(parts[1], "minor", "Minor");
  if (!minor.ok()) return minor.error();
  v.Major = *major;
  v.Minor = *minor;

  std::string_view patchStr = parts[2];
  // These are views of the input. The loops below copy each piece into v, so the returned Version
  // does not depend on s.
  std::vector<std::string_view> build, prerelease;
  // The build part has to be cut off before the prerelease, because it may contain hyphens:
  // "1.0.0+a-b" has the build "a-b" and no prerelease.
  if (auto at = patchStr.find('+'); at != std::string_view::npos) {
    build = strings::Split(patchStr.substr(at + 1), ".");
    patchStr = patchStr.substr(0, at);
  }
  // The first hyphen separates; later ones belong to the identifiers, as in "1.0.0-rc-1".
  if (auto at = patchStr.find('-'); at != std::string_view::npos) {
    prerelease = strings::Split(patchStr.substr(at + 1), ".");
    patchStr = patchStr.substr(0, at);
  }
  auto patch = parseNumber(patchStr, "patch", "Patch");
  if (!patch.ok()) return patch.error();
  v.Patch = *patch;

  // Splitting an empty text still gives one empty piece, so a trailing hyphen as in "1.0.0-" ends
  // in the "Prerelease is empty" error instead of being ignored.
  for (auto pr : prerelease) {
    auto parsed = newPRVersion(pr);
    if (!parsed.ok()) return parsed.error();
    v.Pre.push_back(std::move(parsed).value());
  }
  for (auto b : build) {
    // Needed because containsOnly accepts an empty text. Build identifiers may have leading zeros,
    // unlike numeric prerelease ones.
    if (b.empty()) return Error("Build meta data is empty");
    if (!containsOnly(b, kAlphanum)) return Error("Invalid character(s) found in build meta data " + quote(b));
    v.Build.emplace_back(b);
  }
  return v;
}

Result<Version> ParseTolerant(std::string_view s) {
  s = strings::TrimPrefix(strings::TrimSpace(s), "v");
  std::vector<std::string> parts;
  for (auto p : strings::SplitN(s, ".", 3)) {
    std::string part(p);
    // A part of one character is left alone, so a plain "0" keeps its digit.
    if (part.size() > 1) {
      part = std::string(strings::TrimLeft(part, "0"));
      // Puts one zero back where trimming took the whole number: "00" ends as "0", and "0-rc"
      // becomes "-rc" and then "0-rc" again. "007" simply ends as "7".
      if (part.empty() || kNumbers.find(part[0]) == std::string_view::npos) part = "0" + part;
    }
    parts.push_back(std::move(part));
  }
  if (parts.size() < 3) {
    // A suffix on a short version is refused, since the zeros would be added behind it: "1.2-rc"
    // would turn into "1.2-rc.0". Even an empty s yields one piece, so back() has something to
    // return.
    if (parts.back().find_first_of("+-") != std::string::npos) {
      return Error("Short version cannot contain PreRelease/Build meta data");
    }
    while (parts.size() < 3) parts.emplace_back("0");
  }
  // The strict parser has the final word, so whatever the clean-up above did not mend still fails
  // here. An empty s arrives as ".0.0" and fails on its major number.
  return Parse(strings::Join(parts, "."));
}

// ---------------------------------------------------------------------------
// Ranges.

namespace {

// The range split at blanks, except blanks after '>', '<' or '=', which stay
// with their operator and are then removed; tokens of one character between
// blanks are dropped, as the library drops them.
std::vector<std::string> splitAndTrim(std::string_view s) {
  // Traced on ">= 1.0.0 <2.0.0": the blank after "=" does not split, the next one does, which
  // gives ">= 1.0.0" and "<2.0.0"; the last step turns the first into ">=1.0.0".
  std::vector<std::string> result;
  std::size_t last = 0;
  char lastChar = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // lastChar is the last character that was not a blank, so several blanks after an operator all
    // stay with it.
    const bool afterOperator = lastChar == '>' || lastChar == '<' || lastChar == '=';
    if (s[i] == ' ' && !afterOperator) {
      // The same test discards the empty tokens that repeated blanks produce. "||" has two
      // characters and survives.
      if (last + 1 < i) result.emplace_back(s.substr(last, i - last));
      last = i + 1;
    } else if (s[i] != ' ') {
      lastChar = s[i];
    }
  }
  if (last + 1 < s.size()) result.emplace_back(s.substr(last));
  for (auto& token : result) token = strings::ReplaceAll(token, " ", "");
  return result;
}

Result<std::vector<std::vector<std::string>>> splitORParts(const std::vector<std::string>& parts) {
  std::vector<std::vector<std::string>> out;
  std::size_t last = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Only a token that is exactly "||" separates alternatives, so it needs blanks around it.
    // "1.0.0||2.0.0" stays one token and fails later as a version.
    if (parts[i] != "||") continue;
    if (i == 0) return Error("First element in range is '||'");
    // Takes the tokens from last up to, but not including, i. Two separators in a row give an
    // empty alternative, which ParseRange refuses.
    out.emplace_back(parts.begin() + static_cast<std::ptrdiff_t>(last), parts.begin() + static_cast<std::ptrdiff_t>(i));
    last = i + 1;
  }
  // Also true when there are no tokens at all, so a blank range gets this error too.
  if (last == parts.size()) return Error("Last element in range is '||'");
  out.emplace_back(parts.begin() + static_cast<std::ptrdiff_t>(last), parts.end());
  return out;
}

// The operator before the first Unicode digit, trimmed, and the rest.
Result<std::pair<std::string, std::string>> splitComparatorVersion(std::string_view s) {
  // Walks by whole characters: ">=1.0.0" gives ">=" and "1.0.0". Anything before the digit counts
  // as operator, so ">=v1.0.0" yields ">=v", which ParseRange then rejects.
  for (std::size_t i = 0; i < s.size();) {
    auto d = gostd::utf8::DecodeRuneAt(s, i);
    if (gostd::unicode::IsDigit(d.rune)) {
      return std::pair{std::string(strings::TrimSpace(s.substr(0, i))), std::string(s.substr(i))};
    }
    i += static_cast<std::size_t>(d.size);
  }
  return Error("Could not get version from string: " + quote(s));
}

// The part in which the final "x" stands; it tells expandWildcardVersion which number to raise for
// an upper bound.
enum class Wildcard { None, Major, Minor, Patch };

Wildcard wildcardType(std::string_view vStr) {
  auto parts = strings::Split(vStr, ".");
  // Only a last part that is exactly "x" counts, so "1.x.3" and "1.2.3-x" are None.
  if (parts.back() != "x") return Wildcard::None;
  switch (parts.size()) {
    case 1: return Wildcard::Major;
    case 2: return Wildcard::Minor;
    case 3: return Wildcard::Patch;
    default: return Wildcard::None;
  }
}

std::string versionFromWildcard(std::string_view vStr) {
  // Yields the lowest version the wildcard covers: "1.2.x" becomes "1.2.0", and "1.x" becomes
  // "1.0" and then "1.0.0". The first replacement folds "1.x.x" into "1.x" so that it ends the
  // same way.
  std::string flat = strings::Replace(vStr, ".x.x", ".x", 1);
  flat = strings::Replace(flat, ".x", ".0", 1);
  if (strings::Split(flat, ".").size() == 2) flat += ".0";
  return flat;
}

// The part at index of the dotted text, plus one; the empty text when it
// does not read as a number (the library drops that error).
std::string incrementPart(std::string_view vStr, std::size_t index) {
  // "1.2.0" at index 1 gives "1.3.0". Later parts are not reset; they are already zero for a text
  // made by versionFromWildcard from a trailing wildcard.
  auto parts = strings::Split(vStr, ".");
  if (index >= parts.size()) return "";
  auto n = strconv::Atoi(parts[index]);
  if (!n.ok()) return "";
  // Go's int wraps around on overflow.
  const auto next = static_cast<std::int64_t>(static_cast<std::uint64_t>(*n) + 1);
  std::vector<std::string> out(parts.begin(), parts.end());
  out[index] = strconv::Itoa(next);
  return strings::Join(out, ".");
}

// Every token holding an "x" is rewritten into plain comparisons.
Result<std::vector<std::vector<std::string>>> expandWildcardVersion(
    const std::vector<std::vector<std::string>>& parts) {
  std::vector<std::vector<std::string>> expanded;
  for (const auto& p : parts) {
    std::vector<std::string> newParts;
    for (std::string ap : p) {
      if (ap.find('x') != std::string::npos) {
        auto split = splitComparatorVersion(ap);
        if (!split.ok()) return split.error();
        const auto& [opStr, vStr] = *split;
        const Wildcard type = wildcardType(vStr);
        const std::string flat = versionFromWildcard(vStr);

        std::string resultOperator;
        bool increment = false;
        if (opStr == ">") {
          // "Greater than 1.2.x" means past the whole of 1.2, so ">1.2.x" becomes ">=1.3.0".
          resultOperator = ">=";
          increment = true;
        } else if (opStr == ">=") {
          resultOperator = ">=";
        } else if (opStr == "<") {
          // The lowest covered version is already the bound: "<1.2.x" becomes "<1.2.0".
          resultOperator = "<";
        } else if (opStr == "<=") {
          // All of the covered versions are included, so "<=1.x" becomes "<2.0.0".
          resultOperator = "<";
          increment = true;
        } else if (opStr.empty() || opStr == "=" || opStr == "==") {
          // One token turns into two comparisons: "1.2.x" gives ">=1.2.0" here and "<1.3.0"
          // through the common path below.
          newParts.push_back(">=" + flat);
          resultOperator = "<";
          increment = true;
        } else if (opStr == "!=" || opStr == "!") {
          newParts.push_back("<" + flat);
          resultOperator = ">=";
          increment = true;
        }

        // Stays empty when an increment is wanted but type is neither Patch nor Minor. The
        // operator is then left without a digit, and ParseRange refuses the token.
        std::string resultVersion;
        if (!increment) {
          resultVersion = flat;
        } else if (type == Wildcard::Patch) {
          resultVersion = incrementPart(flat, 1);
        } else if (type == Wildcard::Minor) {
          resultVersion = incrementPart(flat, 0);
        }
        ap = resultOperator + resultVersion;
      }
      newParts.push_back(std::move(ap));
    }
    expanded.push_back(std::move(newParts));
  }
  return expanded;
}

}  // namespace

bool Range::Contains(const Version& v) const {
  // One alternative whose comparisons all hold is enough. A Range without alternatives contains
  // nothing.
  for (const auto& alternative : alternatives_) {
    bool all = true;
    for (const auto& c : alternative) {
      // Prereleases get no special treatment: 2.0.0-rc.1 is below 2.0.0 and so lies within
      // "<2.0.0".
      const int cmp = v.Compare(c.version);
      bool holds = false;
      switch (c.op) {
        case Op::EQ: holds = cmp == 0; break;
        case Op::NE: holds = cmp != 0; break;
        case Op::GT: holds = cmp > 0; break;
        case Op::GE: holds = cmp >= 0; break;
        case Op::LT: holds = cmp < 0; break;
        case Op::LE: holds = cmp <= 0; break;
      }
      if (!holds) {
        all = false;
        break;
      }
    }
    if (all) return true;
  }
  return false;
}

Result<Range> ParseRange(std::string_view s) {
  // Stages for "1.2.x || >=2.0.0": three tokens, two alternatives, then the wildcard expanded to
  // ">=1.2.0" and "<1.3.0", and finally each comparison parsed. The first stage to fail supplies
  // the error.
  auto orParts = splitORParts(splitAndTrim(s));
  if (!orParts.ok()) return orParts.error();
  auto expanded = expandWildcardVersion(*orParts);
  if (!expanded.ok()) return expanded.error();

  Range range;
  for (const auto& p : *expanded) {
    // The library keeps an empty alternative as a missing test and crashes
    // when it is reached; it is refused here instead.
    if (p.empty()) return Error("Empty element in range between '||'");
    std::vector<Range::Comparison> alternative;
    for (const auto& ap : p) {
      // The tokens are split a second time because expansion has written new texts, operators
      // included.
      auto split = splitComparatorVersion(ap);
      if (!split.ok()) return split.error();
      const auto& [opStr, vStr] = *split;
      Range::Op op;
      if (opStr.empty() || opStr == "=" || opStr == "==")
        op = Range::Op::EQ;
      else if (opStr == ">")
        op = Range::Op::GT;
      else if (opStr == ">=")
        op = Range::Op::GE;
      else if (opStr == "<")
        op = Range::Op::LT;
      else if (opStr == "<=")
        op = Range::Op::LE;
      else if (opStr == "!" || opStr == "!=")
        op = Range::Op::NE;
      else {
        return Error("Could not parse Range " + quote(ap) + ": Could not parse comparator " + quote(opStr) + " in " +
                     quote(opStr + vStr));
      }
      // The strict parser is used, so each comparison needs all three numbers: ">=1.2" is an
      // error, whereas "1.2.x" has been filled up by now.
      auto version = Parse(vStr);
      if (!version.ok()) {
        return Error("Could not parse Range " + quote(ap) + ": Could not parse version " + quote(vStr) + " in " +
                     quote(opStr + vStr) + ": " + version.error().message());
      }
      alternative.push_back({op, std::move(version).value()});
    }
    range.alternatives_.push_back(std::move(alternative));
  }
  return range;
}

}  // namespace zuziradi::semver::blang
