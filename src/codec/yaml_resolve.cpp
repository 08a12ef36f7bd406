/*
 * Turns the text and tag of a YAML scalar into a typed value, and tells whether a text would
 * survive being written unquoted. The shared path is resolve: the first character gives a hint,
 * the fixed words are looked up, then time stamp, signed integer, unsigned integer and float are
 * tried in that order, and what matches none stays a text. DecodeScalar adds the effect of
 * explicit tags and converts to JSON, while the two PlainScalar checks work from the resulting
 * kind. Apart from constant tables there is no state, so calls may come in any order.
 */
#include "codec/yaml_resolve.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "codec/fields.hpp"
#include "gostd/strconv.hpp"

namespace zuziradi::codec {

namespace {

constexpr std::string_view kTagPrefix = "tag:yaml.org,2002:";

// The first character of a scalar hints at what it may be.
enum Hint : char { kNone = 0, kSign = 'S', kDigit = 'D', kMap = 'M', kDot = '.' };

// Characters left at 0 can only begin a text. The letters and "~" are first characters of fixed
// words; words such as ".inf" and "-.inf" come in through the dot and sign hints. A word added to
// lookupWord needs its first character marked here, or resolve returns before looking it up.
constexpr std::array<char, 256> makeHints() {
  std::array<char, 256> t{};
  t['+'] = kSign;
  t['-'] = kSign;
  for (char c = '0'; c <= '9'; ++c) t[static_cast<unsigned char>(c)] = kDigit;
  for (char c : std::string_view("yYnNtTfFoO~")) t[static_cast<unsigned char>(c)] = kMap;
  t['.'] = kDot;
  return t;
}
constexpr std::array<char, 256> kHints = makeHints();

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The fixed words: booleans, nulls, infinities and NaN.
std::optional<ResolvedScalar> lookupWord(std::string_view s) {
  // The longest words, such as "false" and "-.inf", have 5 characters; a longer one added below
  // needs a higher limit.
  if (s.size() > 5) return std::nullopt;
  auto boolean = [](bool b) { ResolvedScalar r; r.kind = ScalarKind::Bool; r.boolean = b; return r; };
  auto number = [](double d) { ResolvedScalar r; r.kind = ScalarKind::Float; r.number = d; return r; };
  auto any = [&](std::initializer_list<std::string_view> words) {
    for (auto w : words) {
      if (s == w) return true;
    }
    return false;
  };
  if (any({"y", "Y", "yes", "Yes", "YES", "true", "True", "TRUE", "on", "On", "ON"})) return boolean(true);
  if (any({"n", "N", "no", "No", "NO", "false", "False", "FALSE", "off", "Off", "OFF"})) return boolean(false);
  if (any({"", "~", "null", "Null", "NULL"})) return ResolvedScalar{ScalarKind::Null};
  if (any({".nan", ".NaN", ".NAN"})) return number(std::numeric_limits<double>::quiet_NaN());
  if (any({".inf", ".Inf", ".INF", "+.inf", "+.Inf", "+.INF"})) return number(std::numeric_limits<double>::infinity());
  if (any({"-.inf", "-.Inf", "-.INF"})) return number(-std::numeric_limits<double>::infinity());
  return std::nullopt;
}

// ^[-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?$
bool isYamlStyleFloat(std::string_view s) {
  std::size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  if (i < n && s[i] == '.') {
    ++i;
    std::size_t start = i;
    while (i < n && isDigit(s[i])) ++i;
    // A leading dot needs a digit after it, so "-." and ".e5" are refused, while "5." passes
    // through the other branch.
    if (i == start) return false;
  } else {
    std::size_t start = i;
    while (i < n && isDigit(s[i])) ++i;
    if (i == start) return false;
    if (i < n && s[i] == '.') {
      ++i;
      while (i < n && isDigit(s[i])) ++i;
    }
  }
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t start = i;
    while (i < n && isDigit(s[i])) ++i;
    if (i == start) return false;
  }
  return i == n;
}

std::string withoutUnderscores(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c != '_') out += c;
  }
  return out;
}

// ^[-+]?[0-9][0-9_]*(?::[0-5]?[0-9])+(?:\.[0-9_]*)?$
bool isBase60Float(std::string_view s) {
  if (s.empty() || s.find(':') == std::string_view::npos) return false;
  std::size_t i = 0, n = s.size();
  if (s[i] == '+' || s[i] == '-') ++i;
  if (i >= n || !isDigit(s[i])) return false;
  while (i < n && (isDigit(s[i]) || s[i] == '_')) ++i;
  bool sawGroup = false;
  while (i < n && s[i] == ':') {
    ++i;
    std::size_t start = i;
    while (i < n && isDigit(s[i]) && i - start < 2) ++i;
    std::size_t len = i - start;
    // Two digits may not exceed 59: "1:30" passes, "1:75" does not. In "1:300" the third digit
    // ends the loop and the final length check refuses it.
    if (len == 0 || (len == 2 && s[start] > '5')) return false;
    sawGroup = true;
  }
  if (!sawGroup) return false;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && (isDigit(s[i]) || s[i] == '_')) ++i;
  }
  return i == n;
}

// Reads 1 or 2 digits (Go's getnum for non-padded layout fields).
bool readNumber(std::string_view s, std::size_t& i, int maxDigits, int& out) {
  std::size_t start = i;
  out = 0;
  while (i < s.size() && isDigit(s[i]) && static_cast<int>(i - start) < maxDigits) out = out * 10 + (s[i++] - '0');
  return i > start;
}

// `month` indexes the table, so it must already be known to lie in 1..12. February has 28 days in
// 1900 and 29 in 2000.
int daysIn(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

ResolvedScalar stringScalar() { return ResolvedScalar{}; }

// resolve(tag, in) of yaml.v2 for the tags that take part in resolution.
ResolvedScalar resolve(std::string_view s, bool tryTimestamp) {
  // An empty scalar has no first character; any hint other than kNone will do, so that lookupWord
  // can resolve it to null.
  char hint = s.empty() ? 'N' : kHints[static_cast<unsigned char>(s[0])];
  if (hint == kNone) return stringScalar();
  if (auto word = lookupWord(s)) return *word;
  ResolvedScalar r;
  if (hint == kDot) {
    // Not a fixed word: maybe a float such as ".5".
    if (auto d = gostd::strconv::ParseFloat(s, 64); d.ok()) {
      r.kind = ScalarKind::Float;
      r.number = *d;
      return r;
    }
    return stringScalar();
  }
  // Words that merely start like a fixed one, such as "yellow", end here as texts.
  if (hint != kDigit && hint != kSign) return stringScalar();
  if (tryTimestamp && IsYamlTimestamp(s)) {
    r.kind = ScalarKind::Timestamp;
    return r;
  }
  std::string plain = withoutUnderscores(s);
  // Base 0 lets a prefix choose the base, so "0x1F" gives 31. Underscores are already gone, so
  // "1_000" gives 1000.
  if (auto i = gostd::strconv::ParseInt(plain, 0, 64); i.ok()) {
    r.kind = ScalarKind::Int;
    r.integer = *i;
    return r;
  }
  // Reached by values too large for a signed integer: 9223372036854775808 fails above and is kept
  // exactly here instead of being rounded to a float.
  if (auto u = gostd::strconv::ParseUint(plain, 0, 64); u.ok()) {
    r.kind = ScalarKind::Uint;
    r.unsignedInteger = *u;
    return r;
  }
  // The pattern is checked first because ParseFloat takes more forms than YAML does, such as
  // "+Inf", which must stay a text.
  if (isYamlStyleFloat(plain)) {
    if (auto d = gostd::strconv::ParseFloat(plain, 64); d.ok()) {
      r.kind = ScalarKind::Float;
      r.number = *d;
      return r;
    }
  }
  return stringScalar();
}

// `text` supplies the value for time stamps and strings, whose ResolvedScalar carries no content
// of its own.
Json toJson(const ResolvedScalar& r, std::string_view text) {
  switch (r.kind) {
    case ScalarKind::Null: return Json();
    case ScalarKind::Bool: return Json(r.boolean);
    case ScalarKind::Int: return Json(r.integer);
    case ScalarKind::Uint: return Json(r.unsignedInteger);
    case ScalarKind::Float: return Json(r.number);
    // A time stamp decoded into interface{} stays its text in yaml.v2.
    case ScalarKind::Timestamp:
    case ScalarKind::String: break;
  }
  return Json(std::string(text));
}

std::string_view shortTagOfKind(ScalarKind kind) {
  switch (kind) {
    case ScalarKind::Null: return "!!null";
    case ScalarKind::Bool: return "!!bool";
    case ScalarKind::Int:
    case ScalarKind::Uint: return "!!int";
    case ScalarKind::Float: return "!!float";
    case ScalarKind::Timestamp: return "!!timestamp";
    case ScalarKind::String: break;
  }
  return "!!str";
}

}  // namespace

bool IsYamlTimestamp(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && isDigit(s[i])) ++i;
  // The year must have exactly 4 digits, which also keeps the conversion below far from overflow.
  // Month and day may have one: "2001-1-2" is a date.
  if (i != 4 || i == s.size() || s[i] != '-') return false;
  int year = std::atoi(std::string(s.substr(0, 4)).c_str()), month = 0, day = 0;
  ++i;
  if (!readNumber(s, i, 2, month) || i >= s.size() || s[i] != '-') return false;
  ++i;
  if (!readNumber(s, i, 2, day)) return false;
  // The month is checked before daysIn is called, since the `||` chain stops at the first failure
  // and so protects the table lookup.
  if (month < 1 || month > 12 || day < 1 || day > daysIn(month, year)) return false;
  if (i == s.size()) return true;
  char sep = s[i];
  if (sep != 'T' && sep != 't' && sep != ' ') return false;
  ++i;
  int hour = 0, minute = 0, second = 0;
  if (!readNumber(s, i, 2, hour) || i >= s.size() || s[i] != ':') return false;
  ++i;
  if (!readNumber(s, i, 2, minute) || i >= s.size() || s[i] != ':') return false;
  ++i;
  if (!readNumber(s, i, 2, second)) return false;
  if (hour > 23 || minute > 59 || second > 59) return false;
  // A separator without a digit after it is not consumed, so "12:00:00." fails at the end checks
  // below.
  if (i + 1 < s.size() && (s[i] == '.' || s[i] == ',') && isDigit(s[i + 1])) {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i;
  }
  // The form with a space takes no zone, whereas after "T" or "t" a zone is required: "2001-01-02
  // 03:04:05" passes, "2001-01-02T03:04:05" does not.
  if (sep == ' ') return i == s.size();
  if (i < s.size() && s[i] == 'Z') return i + 1 == s.size();
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    ++i;
    int zh = 0, zm = 0;
    // Exactly 5 characters must follow the sign, which forces two digits on both sides of the
    // colon: "+05:30" passes, "+5:30" does not.
    if (i + 5 != s.size()) return false;
    if (!readNumber(s, i, 2, zh) || i >= s.size() || s[i] != ':') return false;
    ++i;
    return readNumber(s, i, 2, zm) && i == s.size() && zh < 24 && zm < 60;
  }
  return false;
}

ResolvedScalar ResolvePlainScalar(std::string_view text) { return resolve(text, true); }

bool PlainScalarIsText(std::string_view text) {
  // Skips resolution for texts whose first character rules out every other kind. An empty text
  // goes on and resolves to null, so it does not count as text.
  if (!text.empty() && kHints[static_cast<unsigned char>(text[0])] == kNone) return true;
  ScalarKind kind = resolve(text, true).kind;
  return kind == ScalarKind::String || kind == ScalarKind::Timestamp;
}

// Unlike PlainScalarIsText, this counts time stamps as changing. "1:30" resolves to a string here,
// yet is reported too because of its base-60 form.
bool PlainScalarChangesMeaning(std::string_view text) {
  return resolve(text, true).kind != ScalarKind::String || isBase60Float(text);
}

Result<Json> DecodeScalar(std::string_view text, std::string_view tag, bool plainImplicit) {
  if (tag.empty()) {
    // A quoted scalar is never resolved, so "true" in quotes stays a text.
    if (!plainImplicit) return Json(std::string(text));
    return toJson(resolve(text, true), text);
  }
  // Tags outside the standard prefix get an empty name and fall through to the branch that keeps
  // the text.
  std::string_view name = tag.substr(0, kTagPrefix.size()) == kTagPrefix ? tag.substr(kTagPrefix.size()) : "";
  if (name == "str") return Json(std::string(text));
  if (name == "binary") {
    auto bytes = base64Decode(text);
    if (!bytes.ok()) return Error("!!binary value contains invalid base64 data");
    return Json(std::move(*bytes));
  }
  ScalarKind wanted;
  if (name == "null") wanted = ScalarKind::Null;
  else if (name == "bool") wanted = ScalarKind::Bool;
  else if (name == "int") wanted = ScalarKind::Int;
  else if (name == "float") wanted = ScalarKind::Float;
  else if (name == "timestamp") wanted = ScalarKind::Timestamp;
  else return Json(std::string(text));  // other tags keep the text

  // Time stamps are tried only when asked for. With !!int, "2001-01-02" therefore resolves to a
  // string, and the error below names it !!str instead of !!timestamp.
  ResolvedScalar r = resolve(text, wanted == ScalarKind::Timestamp);
  // Both integer kinds satisfy !!int. Only the comparison uses the folded kind; toJson still sees
  // `r.kind` and so reads the unsigned field for large values.
  ScalarKind got = r.kind == ScalarKind::Uint ? ScalarKind::Int : r.kind;
  if (got == wanted) return toJson(r, text);
  // !!float on a whole number such as 3 converts the integer, giving the float 3.
  if (wanted == ScalarKind::Float && r.kind == ScalarKind::Int) return Json(static_cast<double>(r.integer));
  return Error("cannot decode " + std::string(shortTagOfKind(r.kind)) + " `" + std::string(text) + "` as a " +
               std::string(shortTagOfKind(wanted)));
}

}  // namespace zuziradi::codec
