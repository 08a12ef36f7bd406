// The "format" checks of Helm's schema library. Each known format takes
// only texts (a number given a known format fails); unknown formats pass.
#include <arpa/inet.h>

#include <string>
#include <string_view>

#include "gostd/regexp.hpp"
#include "gostd/strings.hpp"
#include "gostd/time.hpp"
#include "gostd/url.hpp"
#include "jsonschema/model.hpp"

namespace zuziradi::jsonschema::detail {
namespace {

// Decides whether a JSON value fits a named format, through IsFormat, the one function here
// visible outside the file. An unknown name passes at once and a known name with a value that is
// not a string fails; after that a chain of name tests hands the text to a time layout, the
// address parser, the mail grammar, the URL parser or a regular expression. The helpers return
// plain verdicts and keep no state beyond the compiled patterns in regexpOf.
bool parsesAsTime(std::string_view layout, std::string_view text) { return gostd::time::Parse(layout, text).ok(); }

// Go's net.ParseIP: dotted IPv4 (no leading zeros) or IPv6, no zone.
bool parsesAsIP(const std::string& text) {
  // Sixteen bytes hold an IPv6 address, the larger of the two results; the bytes are dropped, as
  // just the return value matters.
  unsigned char buf[16];
  return inet_pton(AF_INET, text.c_str(), buf) == 1 || inet_pton(AF_INET6, text.c_str(), buf) == 1;
}

// RFC 5322 atom characters as Go's net/mail takes them: visible ASCII
// other than the specials, and any non-ASCII byte.
bool isAtext(unsigned char c) {
  if (c >= 0x80) return true;
  if (c < '!' || c > '~') return false;
  return std::string_view("()<>[]:;@\\,\".").find(static_cast<char>(c)) == std::string_view::npos;
}

bool isDotAtom(std::string_view s) {
  if (s.empty() || s.front() == '.' || s.back() == '.') return false;
  char prev = 0;
  for (char c : s) {
    if (c == '.') {
      // Together with the test of both ends this keeps each piece between dots non-empty: "a..b"
      // fails at its second dot.
      if (prev == '.') return false;
    } else if (!isAtext(static_cast<unsigned char>(c))) {
      return false;
    }
    prev = c;
  }
  return true;
}

bool isQuotedString(std::string_view s) {
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
  for (std::size_t i = 1; i + 1 < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c == '\\') {
      // Steps over the escaped character so that an escaped quote does not end the text. If that
      // character is the closing quote itself, the string was never closed: in the four characters
      // "a\" the index moves to 3, the last position, and the check fails.
      if (++i + 1 >= s.size()) return false;
    } else if (c == '"' || (c < 0x20 && c != '\t')) {
      return false;
    }
  }
  return true;
}

bool isAddrSpec(std::string_view s) {
  // Splitting at the last '@' lets a quoted local part contain one, as in "a@b"@c. An unquoted
  // second '@' lands in the local part, where isAtext refuses it.
  auto at = s.rfind('@');
  if (at == std::string_view::npos) return false;
  std::string_view local = s.substr(0, at), domain = s.substr(at + 1);
  return (isDotAtom(local) || isQuotedString(local)) && isDotAtom(domain);
}

// An approximation of Go's net/mail.ParseAddress: an address, or a display
// name followed by an address in angle brackets.
bool isMailAddress(std::string_view text) {
  std::string_view s = gostd::strings::TrimSpace(text);
  if (s.ends_with('>')) {
    auto open = s.rfind('<');
    if (open == std::string_view::npos) return false;
    std::string_view name = gostd::strings::TrimSpace(s.substr(0, open));
    for (char c : name) {
      if (c != ' ' && c != '"' && c != '.' && !isAtext(static_cast<unsigned char>(c))) return false;
    }
    // The length leaves out both brackets: "Bo <a@b>" has 8 characters with '<' at 3, so 3
    // characters from position 4 give a@b. An empty name is fine, an empty address is not.
    return isAddrSpec(s.substr(open + 1, s.size() - open - 2));
  }
  return isAddrSpec(s);
}

// The patterns are built together on the first call and live until the program ends, so the
// returned reference stays valid. Any name not tested below gets the relative pointer pattern.
const gostd::regexp::Regexp& regexpOf(std::string_view which) {
  static const auto hostname = gostd::regexp::Regexp::MustCompile(
      R"(^([a-zA-Z0-9]|[a-zA-Z0-9][a-zA-Z0-9\-]{0,61}[a-zA-Z0-9])(\.([a-zA-Z0-9]|[a-zA-Z0-9][a-zA-Z0-9\-]{0,61}[a-zA-Z0-9]))*$)");
  // An opening brace must be followed by a closing one somewhere: /a/{b} matches and /a/{b does
  // not.
  static const auto uriTemplate = gostd::regexp::Regexp::MustCompile("^([^{]*({[^}]*})?)*$");
  static const auto uuid =
      gostd::regexp::Regexp::MustCompile("^[a-f0-9]{8}-[a-f0-9]{4}-[a-f0-9]{4}-[a-f0-9]{4}-[a-f0-9]{12}$");
  static const auto jsonPointer = gostd::regexp::Regexp::MustCompile("^(?:/(?:[^~/]|~0|~1)*)*$");
  static const auto relativePointer =
      gostd::regexp::Regexp::MustCompile("^(?:0|[1-9][0-9]*)(?:#|(?:/(?:[^~/]|~0|~1)*)*)$");
  if (which == "hostname") return hostname;
  if (which == "uri-template") return uriTemplate;
  if (which == "uuid") return uuid;
  if (which == "json-pointer") return jsonPointer;
  return relativePointer;
}

enum class Known { No, Yes };

// Guards the chain in IsFormat, whose last line takes whatever is left as a relative JSON pointer.
// A name added to this list therefore needs its own branch there.
Known isKnown(std::string_view f) {
  static constexpr std::string_view kFormats[] = {
      "date",  "time", "date-time",     "hostname", "email",        "idn-email", "ipv4",         "ipv6",
      "uri",   "iri",  "uri-reference", "iri-reference", "uri-template", "uuid", "regex", "json-pointer",
      "relative-json-pointer"};
  for (std::string_view k : kFormats) {
    if (k == f) return Known::Yes;
  }
  return Known::No;
}

}  // namespace

bool IsFormat(std::string_view format, const Json& value) {
  // Must come before the string test, so that a number under an unknown format still passes.
  if (isKnown(format) == Known::No) return true;
  if (!value.is_string()) return false;
  const std::string& s = value.get_ref<const std::string&>();
  if (format == "date") return parsesAsTime("2006-01-02", s);
  if (format == "time") return parsesAsTime("15:04:05Z07:00", s) || parsesAsTime("15:04:05", s);
  // Wider than its name: a time alone or a date alone, such as 2024-01-02, passes too.
  if (format == "date-time") {
    return parsesAsTime("15:04:05", s) || parsesAsTime("15:04:05Z07:00", s) || parsesAsTime("2006-01-02", s) ||
           parsesAsTime(gostd::time::kRFC3339, s) || parsesAsTime(gostd::time::kRFC3339Nano, s);
  }
  if (format == "hostname") return regexpOf("hostname").MatchString(s) && s.size() < 256;
  if (format == "email" || format == "idn-email") return isMailAddress(s);
  if (format == "ipv4") return parsesAsIP(s) && s.find('.') != std::string::npos;
  if (format == "ipv6") return parsesAsIP(s) && s.find(':') != std::string::npos;
  const bool backslash = s.find('\\') != std::string::npos;
  if (format == "uri" || format == "iri") {
    auto u = gostd::url::Parse(s);
    // The scheme is what sets a full URI apart from a reference: charts/a passes as uri-reference
    // but not as uri.
    return u.ok() && !u->scheme.empty() && !backslash;
  }
  if (format == "uri-reference" || format == "iri-reference") return gostd::url::Parse(s).ok() && !backslash;
  if (format == "uri-template") {
    auto u = gostd::url::Parse(s);
    // Braces are matched in the parsed path alone, not in the query.
    return u.ok() && !backslash && regexpOf("uri-template").MatchString(u->path);
  }
  if (format == "uuid") return regexpOf("uuid").MatchString(s);
  if (format == "regex") return gostd::regexp::Regexp::Compile(s).ok();
  if (format == "json-pointer") return regexpOf("json-pointer").MatchString(s);
  return regexpOf("relative-json-pointer").MatchString(s);
}

}  // namespace zuziradi::jsonschema::detail
