// The parts of Go's net/url parser that webhook URL and approval annotation
// checks depend on: its error texts and the scheme, host, user information,
// query and fragment it finds.
#include "kube/validation_url.hpp"

#include "kube/field_errors.hpp"

namespace zuziradi::kube::validation {
namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Checks the %-escapes of s; returns the Go error text or "".
std::string CheckEscapes(std::string_view s, bool host) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '%') {
      if (i + 2 >= s.size() || !IsHex(s[i + 1]) || !IsHex(s[i + 2])) {
        auto bad = s.substr(i, 3);
        return "invalid URL escape " + GoQuote(bad);
      }
      // A host may only escape bytes from 0x80 on, and "%" itself.
      if (host && s[i + 1] < '8' && s.substr(i, 3) != "%25") return "invalid URL escape " + GoQuote(s.substr(i, 3));
      i += 2;
      continue;
    }
    if (host && static_cast<unsigned char>(c) < 0x80) {
      bool ok = IsAlpha(c) || (c >= '0' && c <= '9');
      switch (c) {
        case '-': case '_': case '.': case '~': case '!': case '$': case '&': case '\'': case '(': case ')':
        case '*': case '+': case ',': case ';': case '=': case ':': case '[': case ']': case '<': case '>':
        case '"':
          ok = true;
      }
      if (!ok) return "invalid character " + GoQuote(s.substr(i, 1)) + " in host name";
    }
  }
  return "";
}

bool ValidOptionalPort(std::string_view port) {
  if (port.empty()) return true;
  if (port[0] != ':') return false;
  for (char c : port.substr(1))
    if (c < '0' || c > '9') return false;
  return true;
}

// Go's parseHost; returns an error text or "".
std::string ParseHost(std::string_view host, std::string& out) {
  if (!host.empty() && host[0] == '[') {
    auto i = host.rfind(']');
    if (i == std::string_view::npos) return "missing ']' in host";
    auto colonPort = host.substr(i + 1);
    if (!ValidOptionalPort(colonPort)) return "invalid port " + GoQuote(colonPort) + " after host";
  } else if (auto i = host.rfind(':'); i != std::string_view::npos) {
    auto colonPort = host.substr(i);
    if (!ValidOptionalPort(colonPort)) return "invalid port " + GoQuote(colonPort) + " after host";
  }
  if (auto err = CheckEscapes(host, true); !err.empty()) return err;
  out = std::string(host);
  return "";
}

bool ValidUserinfo(std::string_view s) {
  for (char c : s) {
    if (IsAlpha(c) || (c >= '0' && c <= '9')) continue;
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

}  // namespace

ParsedURL ParseURL(std::string_view raw, bool viaRequest) {
  ParsedURL u;
  auto fail = [&](std::string err) {
    u.error = "parse " + GoQuote(raw) + ": " + err;
    return u;
  };
  std::string_view rest = raw;
  if (!viaRequest) {
    if (auto h = rest.find('#'); h != std::string_view::npos) {
      auto frag = rest.substr(h + 1);
      rest = rest.substr(0, h);
      if (auto err = CheckEscapes(frag, false); !err.empty()) return fail(err);
      u.fragment = std::string(frag);
    }
  }
  for (char c : raw)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return fail("net/url: invalid control character in URL");
  if (rest.empty() && viaRequest) return fail("empty url");
  if (rest == "*") return u;
  // Scheme.
  for (std::size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if (IsAlpha(c)) continue;
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
      if (i == 0) break;
      continue;
    }
    if (c == ':') {
      if (i == 0) return fail("missing protocol scheme");
      for (char s : rest.substr(0, i)) u.scheme += static_cast<char>((s >= 'A' && s <= 'Z') ? s - 'A' + 'a' : s);
      rest = rest.substr(i + 1);
    }
    break;
  }
  if (rest.size() > 0 && rest.back() == '?' && rest.find('?') == rest.size() - 1) {
    rest = rest.substr(0, rest.size() - 1);
  } else if (auto q = rest.find('?'); q != std::string_view::npos) {
    u.rawQuery = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }
  if (rest.empty() || rest[0] != '/') {
    if (!u.scheme.empty()) return u;  // opaque
    if (viaRequest) return fail("invalid URI for request");
    auto slash = rest.find('/');
    if (rest.substr(0, slash).find(':') != std::string_view::npos)
      return fail("first path segment in URL cannot contain colon");
  }
  if ((!u.scheme.empty() || (!viaRequest && rest.substr(0, 3) != "///")) && rest.substr(0, 2) == "//") {
    auto authority = rest.substr(2);
    auto slash = authority.find('/');
    rest = slash == std::string_view::npos ? std::string_view() : authority.substr(slash);
    authority = authority.substr(0, slash);
    auto at = authority.rfind('@');
    std::string_view hostPart = authority;
    if (at != std::string_view::npos) {
      auto userinfo = authority.substr(0, at);
      hostPart = authority.substr(at + 1);
      if (!ValidUserinfo(userinfo)) return fail("net/url: invalid userinfo");
      if (auto err = CheckEscapes(userinfo, false); !err.empty()) return fail(err);
      u.hasUser = true;
      u.user = std::string(userinfo);
    }
    if (auto err = ParseHost(hostPart, u.host); !err.empty()) return fail(err);
  }
  if (auto err = CheckEscapes(rest, false); !err.empty()) return fail(err);
  return u;
}

}  // namespace zuziradi::kube::validation
