// Go's url.Parse and URL.String.
#include "gostd/url.hpp"

#include <cstddef>

#include "gostd/strconv.hpp"
#include "gostd/strings.hpp"

namespace zuziradi::gostd::url {
namespace {

// The URL parts that escaping and unescaping treat differently.
enum class Mode { Path, PathSegment, Host, Zone, UserPassword, QueryComponent, Fragment };

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The caller must have checked c with IsHex, because other characters fall through to the last
// line and give a meaningless value.
unsigned char Unhex(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned char>(c - 'a' + 10);
  return static_cast<unsigned char>(c - 'A' + 10);
}

bool IsAlnum(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Decides by byte, so bytes of 0x80 and above, which match none of the lists, are escaped in each
// mode. The order matters: letters and digits pass first, then the wider host set, then the marks
// that are plain in each mode, and only then the reserved characters that depend on the part.
bool ShouldEscape(unsigned char c, Mode mode) {
  if (IsAlnum(c)) return false;
  if (mode == Mode::Host || mode == Mode::Zone) {
    // Sub-delimiters, and the characters of IPv6 literals and zones.
    if (std::string_view("!$&'()*+,;=:[]<>\"").find(static_cast<char>(c)) != std::string_view::npos) return false;
  }
  if (c == '-' || c == '_' || c == '.' || c == '~') return false;
  if (std::string_view("$&+,/:;=?@").find(static_cast<char>(c)) != std::string_view::npos) {
    switch (mode) {
      // In a whole path '/' separates segments and stays, but '?' would start the query; a single
      // segment must also escape '/', ';' and ','.
      case Mode::Path: return c == '?';
      case Mode::PathSegment: return c == '/' || c == ';' || c == ',' || c == '?';
      // These would otherwise end the user name or the whole userinfo when the URL is parsed
      // again.
      case Mode::UserPassword: return c == '@' || c == '/' || c == '?' || c == ':';
      case Mode::QueryComponent: return true;
      case Mode::Fragment: return false;
      default: break;
    }
  }
  if (mode == Mode::Fragment && (c == '!' || c == '(' || c == ')' || c == '*')) return false;
  return true;
}

// Works on bytes, so a UTF-8 character becomes several escapes: "é" gives "%C3%A9". In a query a
// space becomes '+', and a real '+' becomes "%2B", which keeps the two apart.
std::string Escape(std::string_view s, Mode mode) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (c == ' ' && mode == Mode::QueryComponent) {
      out += '+';
    } else if (ShouldEscape(c, mode)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

Error EscapeError(std::string_view s) { return Error("invalid URL escape " + strconv::Quote(s)); }

// Checks one %XX escape at s[i] for the part it is in.
Status CheckEscape(std::string_view s, std::size_t i, Mode mode) {
  // Both digits must lie inside s: for "a%4", i is 1 and i + 2 equals the size 3, so it fails. The
  // substr then clips to what is left, here "%4".
  if (i + 2 >= s.size() || !IsHex(s[i + 1]) || !IsHex(s[i + 2])) return EscapeError(s.substr(i, 3));
  const std::string_view esc = s.substr(i, 3);
  // Hosts allow no escaped control bytes, except "%25" (a zone's "%").
  if (mode == Mode::Host && Unhex(s[i + 1]) < 8 && esc != "%25") return EscapeError(esc);
  if (mode == Mode::Zone) {
    const auto v = static_cast<unsigned char>(Unhex(s[i + 1]) << 4 | Unhex(s[i + 2]));
    // A zone may escape only what a host could hold unescaped, plus '%' and the space: "%41"
    // passes and "%2F" fails.
    if (esc != "%25" && v != ' ' && ShouldEscape(v, Mode::Host)) return EscapeError(esc);
  }
  return Ok();
}

// Takes two passes: the first checks the whole text, the second decodes it. The second reads two
// characters past each '%' with no bounds check, so it relies on the first having accepted each
// escape.
Result<std::string> Unescape(std::string_view s, Mode mode) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '%') {
      ZZ_TRY(CheckEscape(s, i, mode));
      i += 3;
      continue;
    }
    // Bytes of 0x80 and above are let through as they are, although ShouldEscape would escape them
    // on output.
    if ((mode == Mode::Host || mode == Mode::Zone) && c < 0x80 && c != '+' && ShouldEscape(c, mode)) {
      return Error("invalid character " + strconv::Quote(s.substr(i, 1)) + " in host name");
    }
    ++i;
  }
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%') {
      out += static_cast<char>(Unhex(s[i + 1]) << 4 | Unhex(s[i + 2]));
      i += 2;
    } else if (s[i] == '+' && mode == Mode::QueryComponent) {
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

// Whether s is acceptable as the escaped form of a path or fragment.
bool ValidEncoded(std::string_view s, Mode mode) {
  for (char ch : s) {
    // These are accepted even where Escape would have encoded them, such as '[' in a path. A '%'
    // passes without a look at its digits, so callers also run Unescape.
    if (std::string_view("!$&'()*+,;=:@[]%").find(ch) != std::string_view::npos) continue;
    if (ShouldEscape(static_cast<unsigned char>(ch), mode)) return false;
  }
  return true;
}

// "" or ":" followed by decimal digits only.
bool ValidOptionalPort(std::string_view port) {
  if (port.empty()) return true;
  // A lone ":" is accepted as an empty port.
  if (port[0] != ':') return false;
  for (char c : port.substr(1)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool ContainsControlByte(std::string_view s) {
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < ' ' || c == 0x7f) return true;
  }
  return false;
}

bool ValidUserinfo(std::string_view s) {
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsAlnum(c)) continue;
    // '%' is allowed because the text is still escaped here, and '@' because the split is made at
    // the last one.
    if (std::string_view("-._:~!$&'()*+,;=%@").find(ch) == std::string_view::npos) return false;
  }
  return true;
}

// Both views point into the text given to GetScheme and are valid only as long as it is.
struct SchemeSplit {
  std::string_view scheme;
  std::string_view rest;
};

// A leading "scheme:" when the text starts with one.
Result<SchemeSplit> GetScheme(std::string_view raw) {
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) continue;
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
      // A scheme must start with a letter, so "1a:b" has none and is returned whole as rest.
      if (i == 0) return SchemeSplit{{}, raw};
      continue;
    }
    if (c == ':') {
      if (i == 0) return Error("missing protocol scheme");
      return SchemeSplit{raw.substr(0, i), raw.substr(i + 1)};
    }
    // Any other character before a colon rules out a scheme: in "a/b:c" the '/' ends the search.
    return SchemeSplit{{}, raw};
  }
  return SchemeSplit{{}, raw};
}

Error PortError(std::string_view colonPort) {
  return Error("invalid port " + strconv::Quote(colonPort) + " after host");
}

// Returns the host unescaped, with its brackets and port still in it; SplitHostPort takes them
// apart later. The port is checked before unescaping, so an escape cannot supply part of it.
Result<std::string> ParseHost(std::string_view host) {
  if (strings::HasPrefix(host, "[")) {
    const std::size_t close = host.rfind(']');
    if (close == std::string_view::npos) return Error("missing ']' in host");
    const std::string_view colonPort = host.substr(close + 1);
    if (!ValidOptionalPort(colonPort)) return PortError(colonPort);
    // An IPv6 zone ("%25en0") is unescaped by its own rules.
    const std::size_t zone = host.substr(0, close).find("%25");
    if (zone != std::string_view::npos) {
      auto before = Unescape(host.substr(0, zone), Mode::Host);
      if (!before.ok()) return before.error();
      // For "[fe80::1%25en0]:80" the three pieces are "[fe80::1", "%25en0" and "]:80", and the
      // result is "[fe80::1%en0]:80".
      auto zonePart = Unescape(host.substr(zone, close - zone), Mode::Zone);
      if (!zonePart.ok()) return zonePart.error();
      auto after = Unescape(host.substr(close), Mode::Host);
      if (!after.ok()) return after.error();
      return *before + *zonePart + *after;
    }
  } else if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    const std::string_view colonPort = host.substr(colon);
    if (!ValidOptionalPort(colonPort)) return PortError(colonPort);
  }
  return Unescape(host, Mode::Host);
}

Status ParseAuthority(URL& url, std::string_view authority) {
  // The last '@' ends the userinfo, so "a@b@host" has the user "a@b" and the host "host".
  const std::size_t at = authority.rfind('@');
  auto host = ParseHost(at == std::string_view::npos ? authority : authority.substr(at + 1));
  if (!host.ok()) return host.error();
  url.host = std::move(host).value();
  if (at == std::string_view::npos) return Ok();
  const std::string_view info = authority.substr(0, at);
  if (!ValidUserinfo(info)) return Error("net/url: invalid userinfo");
  // The split comes before unescaping, so an escaped colon ("%3A") stays inside the name or
  // password.
  const auto parts = strings::Cut(info, ":");
  auto name = Unescape(parts.before, Mode::UserPassword);
  if (!name.ok()) return name.error();
  // parts.found records that a colon was there, which lets "user:" keep its empty password when
  // written out again.
  Userinfo user{std::move(name).value(), "", parts.found};
  if (parts.found) {
    auto password = Unescape(parts.after, Mode::UserPassword);
    if (!password.ok()) return password.error();
    user.password = std::move(password).value();
  }
  url.user = std::move(user);
  return Ok();
}

Status SetPath(URL& url, std::string_view p) {
  auto path = Unescape(p, Mode::Path);
  if (!path.ok()) return path.error();
  url.path = std::move(path).value();
  // The original spelling is kept only if escaping the decoded path does not reproduce it.
  // "/a%20b" needs no rawPath, but "/a%2Fb" decodes to "/a/b" and would lose its escaped slash
  // without one.
  url.rawPath = Escape(url.path, Mode::Path) == p ? "" : std::string(p);
  return Ok();
}

Status SetFragment(URL& url, std::string_view f) {
  auto fragment = Unescape(f, Mode::Fragment);
  if (!fragment.ok()) return fragment.error();
  url.fragment = std::move(fragment).value();
  url.rawFragment = Escape(url.fragment, Mode::Fragment) == f ? "" : std::string(f);
  return Ok();
}

// Go's parse without the fragment; viaRequest reads raw as a request target.
Result<URL> ParseReference(std::string_view raw, bool viaRequest) {
  if (ContainsControlByte(raw)) return Error("net/url: invalid control character in URL");
  if (raw.empty() && viaRequest) return Error("empty url");
  URL url;
  // Taken before the general steps, so rawPath stays empty; EscapedPath has a matching case that
  // writes the star back.
  if (raw == "*") {
    url.path = "*";
    return url;
  }
  auto split = GetScheme(raw);
  if (!split.ok()) return split.error();
  url.scheme = strings::ToLower(split->scheme);
  std::string_view rest = split->rest;
  if (strings::HasSuffix(rest, "?") && strings::Count(rest, "?") == 1) {
    url.forceQuery = true;
    rest.remove_suffix(1);
  } else {
    const auto query = strings::Cut(rest, "?");
    rest = query.before;
    url.rawQuery = query.after;
  }
  if (!strings::HasPrefix(rest, "/")) {
    if (!url.scheme.empty()) {
      // With a scheme but no leading slash, as in "mailto:a@b", the rest is stored without
      // unescaping and has no host or path. The query has already been cut off.
      url.opaque = rest;
      return url;
    }
    if (viaRequest) return Error("invalid URI for request");
    // Catches texts such as "1a:b", where GetScheme found no scheme but a colon sits in the first
    // segment.
    if (strings::Contains(strings::Cut(rest, "/").before, ":")) {
      return Error("first path segment in URL cannot contain colon");
    }
  }
  if ((!url.scheme.empty() || (!viaRequest && !strings::HasPrefix(rest, "///"))) && strings::HasPrefix(rest, "//")) {
    std::string_view authority = rest.substr(2);
    rest = {};
    if (const std::size_t slash = authority.find('/'); slash != std::string_view::npos) {
      rest = authority.substr(slash);
      authority = authority.substr(0, slash);
    }
    ZZ_TRY(ParseAuthority(url, authority));
  } else if (!url.scheme.empty() && strings::HasPrefix(rest, "/")) {
    url.omitHost = true;
  }
  ZZ_TRY(SetPath(url, rest));
  return url;
}

Error ParseError(std::string_view raw, const Error& cause) { return Wrap("parse " + strconv::Quote(raw), cause); }

struct HostPort {
  std::string_view host;
  std::string_view port;
};

HostPort SplitHostPort(std::string_view hostPort) {
  HostPort out{hostPort, {}};
  const std::size_t colon = hostPort.rfind(':');
  // A last colon that does not start a valid port belongs to the host: in "[::1]" the tail is
  // ":1]", so nothing is split off and only the brackets go.
  if (colon != std::string_view::npos && ValidOptionalPort(hostPort.substr(colon))) {
    out.host = hostPort.substr(0, colon);
    out.port = hostPort.substr(colon + 1);
  }
  if (strings::HasPrefix(out.host, "[") && strings::HasSuffix(out.host, "]")) {
    out.host = out.host.substr(1, out.host.size() - 2);
  }
  return out;
}

}  // namespace

std::string Userinfo::String() const {
  std::string out = Escape(username, Mode::UserPassword);
  if (passwordSet) out += ":" + Escape(password, Mode::UserPassword);
  return out;
}

// Prefers rawPath, but only while it still decodes to path; after a change to path alone, the
// stale spelling is ignored and path is escaped afresh.
std::string URL::EscapedPath() const {
  if (!rawPath.empty() && ValidEncoded(rawPath, Mode::Path)) {
    auto p = Unescape(rawPath, Mode::Path);
    if (p.ok() && *p == path) return rawPath;
  }
  // Escape would turn the star into "%2A".
  if (path == "*") return "*";
  return Escape(path, Mode::Path);
}

std::string URL::EscapedFragment() const {
  if (!rawFragment.empty() && ValidEncoded(rawFragment, Mode::Fragment)) {
    auto f = Unescape(rawFragment, Mode::Fragment);
    if (f.ok() && *f == fragment) return rawFragment;
  }
  return Escape(fragment, Mode::Fragment);
}

// Puts the parts together in the order in which they are parsed. A non-empty opaque replaces
// authority and path; query and fragment follow in both cases.
std::string URL::String() const {
  std::string out;
  if (!scheme.empty()) out += scheme + ":";
  if (!opaque.empty()) {
    out += opaque;
  } else {
    const bool hasAuthority = !scheme.empty() || !host.empty() || user;
    if (hasAuthority && !(omitHost && host.empty() && !user)) {
      if (!host.empty() || !path.empty() || user) out += "//";
      if (user) out += user->String() + "@";
      out += Escape(host, Mode::Host);
    }
    const std::string escapedPath = EscapedPath();
    // Without this slash the path would run into the host: "h" and "a" would give "//ha".
    if (!escapedPath.empty() && escapedPath[0] != '/' && !host.empty()) out += '/';
    // A relative path whose first segment holds a colon would read as a
    // scheme: "./" keeps it a path.
    if (out.empty() && strings::Contains(strings::Cut(escapedPath, "/").before, ":")) out += "./";
    out += escapedPath;
  }
  if (forceQuery || !rawQuery.empty()) out += "?" + rawQuery;
  // An empty fragment leaves no trace, so a trailing '#' in the parsed text is not written back.
  if (!fragment.empty()) out += "#" + EscapedFragment();
  return out;
}

std::string URL::Hostname() const { return std::string(SplitHostPort(host).host); }

std::string URL::Port() const { return std::string(SplitHostPort(host).port); }

Result<URL> Parse(std::string_view rawURL) {
  // The fragment is cut off first, so a '?' after the '#' belongs to it and not to the query. It
  // is decoded last, once the rest has parsed.
  const auto parts = strings::Cut(rawURL, "#");
  auto url = ParseReference(parts.before, false);
  if (!url.ok()) return ParseError(parts.before, url.error());
  if (parts.after.empty()) return url;
  if (auto status = SetFragment(*url, parts.after); !status.ok()) return ParseError(rawURL, status.error());
  return url;
}

// Does not split at '#': in "/a#b" it becomes part of the path, and String writes it as "/a%23b".
Result<URL> ParseRequestURI(std::string_view rawURL) {
  auto url = ParseReference(rawURL, true);
  if (!url.ok()) return ParseError(rawURL, url.error());
  return url;
}

// Fit for a single key or value, not a whole query, since '&' and '=' are escaped too: "a b&c"
// gives "a+b%26c".
std::string QueryEscape(std::string_view s) { return Escape(s, Mode::QueryComponent); }

}  // namespace zuziradi::gostd::url
