// The parts of Go's net/url parser that webhook URL and approval annotation
// checks depend on: its error texts, the order in which it finds problems,
// and the scheme, host, user information, query and fragment it gives.
#include "kube/validation_url.hpp"

#include "gostd/strconv.hpp"
#include "gostd/strings.hpp"

namespace zuziradi::kube::validation {
namespace {

using gostd::strconv::Quote;

// The URL parts whose escaping rules differ.
enum class Part { Host, Zone, UserPassword, Path, Fragment };

// Unescape calls this on both digits before it calls Unhex, which has no check of its own.
bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The argument must already have passed IsHex, since any other character falls through to the last
// line and gives a meaningless number. As an example, '7' gives 7, 'b' gives 11 and 'F' gives 15.
unsigned char Unhex(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned char>(c - 'a' + 10);
  return static_cast<unsigned char>(c - 'A' + 10);
}

bool IsAlnum(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Whether c is written %-escaped in the part.
bool ShouldEscape(unsigned char c, Part part) {
  if (IsAlnum(c)) return false;
  // Unescape uses this list too, as its test of which raw ASCII bytes a host may hold, so adding a
  // character here also widens the hosts that parse. A space is not in it, so "a b" fails as a
  // host.
  if (part == Part::Host || part == Part::Zone) {
    switch (c) {
      case '!':
      case '$':
      case '&':
      case '\'':
      case '(':
      case ')':
      case '*':
      case '+':
      case ',':
      case ';':
      case '=':
      case ':':
      case '[':
      case ']':
      case '<':
      case '>':
      case '"': return false;
    }
  }
  switch (c) {
    case '-':
    case '_':
    case '.':
    case '~': return false;
    case '$':
    case '&':
    case '+':
    case ',':
    case '/':
    case ':':
    case ';':
    case '=':
    case '?':
    case '@':
      switch (part) {
        case Part::Path: return c == '?';
        // These four would be read as separators if the printed user information were split again.
        // The name "a%3Ab" decodes to "a:b" and must be printed as "a%3Ab", not as a name and a
        // password.
        case Part::UserPassword: return c == '@' || c == '/' || c == '?' || c == ':';
        case Part::Fragment: return false;
        default: break;
      }
  }
  if (part == Part::Fragment && (c == '!' || c == '(' || c == ')' || c == '*')) return false;
  return true;
}

// The text of a part with its %-escapes decoded, once they are checked: a
// host may escape only bytes from 0x80 on (and "%" itself), and its other
// bytes must be ones a host name may hold.
Result<std::string> Unescape(std::string_view s, Part part) {
  const bool host = part == Part::Host || part == Part::Zone;
  // This first pass only checks. The decoding loop below reads two characters after each "%"
  // without a bounds test and relies on this pass having refused short or malformed escapes.
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '%') {
      // Two digits must follow the "%". For "%4" at the end, i + 2 equals the size, and substr
      // clips the quoted text to "%4".
      if (i + 2 >= s.size() || !IsHex(s[i + 1]) || !IsHex(s[i + 2]))
        return Error("invalid URL escape " + Quote(s.substr(i, 3)));
      const std::string_view escape = s.substr(i, 3);
      // A first digit below 8 means a byte below 0x80, so "%41" is refused in a host while "%C3"
      // and "%25" pass.
      if (part == Part::Host && Unhex(s[i + 1]) < 8 && escape != "%25")
        return Error("invalid URL escape " + Quote(escape));
      // A zone follows another rule: the decoded byte must be one that a host may hold unescaped,
      // a space or "%". So "%41" and "%20" pass here, while "%2F" and "%C3" fail.
      if (part == Part::Zone) {
        const auto v = static_cast<unsigned char>(Unhex(s[i + 1]) << 4 | Unhex(s[i + 2]));
        if (escape != "%25" && v != ' ' && ShouldEscape(v, Part::Host))
          return Error("invalid URL escape " + Quote(escape));
      }
      i += 3;
      continue;
    }
    // Raw bytes from 0x80 on pass, so a host may be written in UTF-8 without escapes.
    if (host && c < 0x80 && ShouldEscape(c, part))
      return Error("invalid character " + Quote(s.substr(i, 1)) + " in host name");
    ++i;
  }
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%') {
      // For "%2F" this is 2 << 4 | 15, which is 47 or '/'. The index moves on by two here and by
      // one more in the loop header.
      out += static_cast<char>(Unhex(s[i + 1]) << 4 | Unhex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// "%" is itself escaped, so decoding the result gives the input back. Digits come out in upper
// case: "%3a" that was decoded returns as "%3A".
std::string Escape(std::string_view s, Part part) {
  static constexpr char kUpperHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (ShouldEscape(c, part)) {
      out += '%';
      out += kUpperHex[c >> 4];
      out += kUpperHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

// Empty text, ":" alone and ":8080" all pass. The number's range is not checked, so ":99999"
// passes as well.
bool ValidOptionalPort(std::string_view port) {
  if (port.empty()) return true;
  if (port[0] != ':') return false;
  for (char c : port.substr(1))
    if (c < '0' || c > '9') return false;
  return true;
}

// Go's parseHost: the host with its port, escapes decoded; in an IPv6
// literal, "%25" starts a zone, which has escaping rules of its own.
Result<std::string> ParseHost(std::string_view host) {
  if (gostd::strings::HasPrefix(host, "[")) {
    // Everything behind the last "]" must be a port or nothing: "[::1]:443" leaves ":443", while
    // "[::1]x" fails.
    const auto i = host.rfind(']');
    if (i == std::string_view::npos) return Error("missing ']' in host");
    const auto colonPort = host.substr(i + 1);
    if (!ValidOptionalPort(colonPort)) return Error("invalid port " + Quote(colonPort) + " after host");
    // In "[fe80::1%25en0]:80" the pieces are "[fe80::1", "%25en0" and "]:80". Only the middle one
    // gets the zone rules, and the joined result is "[fe80::1%en0]:80", brackets included.
    if (const auto zone = host.substr(0, i).find("%25"); zone != std::string_view::npos) {
      auto before = Unescape(host.substr(0, zone), Part::Host);
      if (!before.ok()) return before.error();
      auto inZone = Unescape(host.substr(zone, i - zone), Part::Zone);
      if (!inZone.ok()) return inZone.error();
      auto after = Unescape(host.substr(i), Part::Host);
      if (!after.ok()) return after.error();
      return *before + *inZone + *after;
    }
  } else if (const auto i = host.rfind(':'); i != std::string_view::npos) {
    const auto colonPort = host.substr(i);
    if (!ValidOptionalPort(colonPort)) return Error("invalid port " + Quote(colonPort) + " after host");
  }
  return Unescape(host, Part::Host);
}

// This looks at the text before decoding, so "%" has to be allowed. "@" is allowed because the
// authority is split at its last "@".
bool ValidUserinfo(std::string_view s) {
  for (char c : s) {
    if (IsAlnum(static_cast<unsigned char>(c))) continue;
    switch (c) {
      case '-': case '.': case '_': case ':': case '~': case '!': case '$': case '&': case '\'': case '(':
      case ')': case '*': case '+': case ',': case ';': case '=': case '%': case '@':
        continue;
      default:
        return false;
    }
  }
  return true;
}

// Go's parseAuthority: the host is checked before the user information.
// The user information comes back as Go's Userinfo.String prints it.
Status ParseAuthority(std::string_view authority, ParsedURL& u) {
  const auto at = authority.rfind('@');
  auto host = ParseHost(at == std::string_view::npos ? authority : authority.substr(at + 1));
  if (!host.ok()) return host.error();
  u.host = std::move(*host);
  if (at == std::string_view::npos) return Ok();
  const auto userinfo = authority.substr(0, at);
  if (!ValidUserinfo(userinfo)) return Error("net/url: invalid userinfo");
  // The first colon ends the name, so "a:b:c" is printed as "a:b%3Ac". The found flag keeps "a:"
  // apart from "a".
  const auto cut = gostd::strings::Cut(userinfo, ":");
  auto decodedName = Unescape(cut.before, Part::UserPassword);
  if (!decodedName.ok()) return decodedName.error();
  std::string user = Escape(*decodedName, Part::UserPassword);
  if (cut.found) {
    auto decodedPassword = Unescape(cut.after, Part::UserPassword);
    if (!decodedPassword.ok()) return decodedPassword.error();
    user += ':' + Escape(*decodedPassword, Part::UserPassword);
  }
  u.user = std::move(user);
  return Ok();
}

// The cast matters where char is signed: without it, bytes from 0x80 on would be negative and
// count as control bytes.
bool ContainsControlByte(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  return false;
}

// Go's parse: everything but the fragment.
Result<ParsedURL> Parse(std::string_view raw, bool viaRequest) {
  if (ContainsControlByte(raw)) return Error("net/url: invalid control character in URL");
  if (raw.empty() && viaRequest) return Error("empty url");
  ParsedURL u;
  if (raw == "*") return u;
  std::string_view rest = raw;
  // The scheme: letters, then letters, digits, "+", "-" or ".", up to ":".
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) continue;
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
      // A digit or sign in front means there is no scheme, and the whole text stays in rest.
      if (i == 0) break;
      continue;
    }
    if (c == ':') {
      if (i == 0) return Error("missing protocol scheme");
      u.scheme = gostd::strings::ToLower(rest.substr(0, i));
      rest = rest.substr(i + 1);
    }
    break;
  }
  if (gostd::strings::HasSuffix(rest, "?") && gostd::strings::Count(rest, "?") == 1) {
    rest.remove_suffix(1);
  } else {
    const auto cut = gostd::strings::Cut(rest, "?");
    rest = cut.before;
    u.rawQuery = std::string(cut.after);
  }
  if (!gostd::strings::HasPrefix(rest, "/")) {
    // This return also serves request parsing, and it leaves the host empty: "https:example.com"
    // succeeds, so a caller that needs a host has to test for one.
    if (!u.scheme.empty()) return u;  // an opaque URL such as mailto:x
    if (viaRequest) return Error("invalid URI for request");
    if (gostd::strings::Contains(gostd::strings::Cut(rest, "/").before, ":"))
      return Error("first path segment in URL cannot contain colon");
  }
  // Without a scheme, "//h/p" has the host "h" in a plain parse but is only a path in a request
  // parse.
  if ((!u.scheme.empty() || (!viaRequest && !gostd::strings::HasPrefix(rest, "///"))) &&
      gostd::strings::HasPrefix(rest, "//")) {
    std::string_view authority = rest.substr(2);
    rest = {};
    if (const auto slash = authority.find('/'); slash != std::string_view::npos) {
      rest = authority.substr(slash);
      authority = authority.substr(0, slash);
    }
    ZZ_TRY(ParseAuthority(authority, u));
  }
  // The decoded path is dropped, as ParsedURL has no field for it. Decoding still matters because
  // "/a%zz" must fail.
  auto path = Unescape(rest, Part::Path);
  if (!path.ok()) return path.error();
  return u;
}

}  // namespace

Result<ParsedURL> ParseURL(std::string_view raw, bool viaRequest) {
  if (viaRequest) {
    auto u = Parse(raw, true);
    if (!u.ok()) return Wrap("parse " + Quote(raw), u.error());
    return u;
  }
  // url.Parse cuts the fragment off first; failures before the fragment
  // name the URL without it.
  const auto cut = gostd::strings::Cut(raw, "#");
  auto u = Parse(cut.before, false);
  if (!u.ok()) return Wrap("parse " + Quote(cut.before), u.error());
  if (!cut.after.empty()) {
    auto decoded = Unescape(cut.after, Part::Fragment);
    if (!decoded.ok()) return Wrap("parse " + Quote(raw), decoded.error());
    u->fragment = std::move(*decoded);
  }
  return u;
}

}  // namespace zuziradi::kube::validation
