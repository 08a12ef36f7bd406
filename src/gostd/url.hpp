// Go's net/url: parsing a URL (url.Parse, url.ParseRequestURI) and printing
// it back (URL.String), and escaping query components, with Go's escaping
// rules and error texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zuziradi/error.hpp"

namespace zuziradi::gostd::url {

// A user name and optional password, held unescaped.
struct Userinfo {
  std::string username;
  std::string password;
  bool passwordSet = false;

  // The user name and password (after ":"), escaped for the userinfo part.
  std::string String() const;
};

// A parsed URL, as Go's url.URL: the path, fragment and userinfo unescaped,
// with the escaped forms kept as hints when they differ from the default
// escaping; the query and opaque parts as written.
struct URL {
  std::string scheme;
  std::string opaque;
  std::optional<Userinfo> user;
  std::string host;  // host or host:port
  std::string path;
  std::string rawPath;
  bool omitHost = false;
  bool forceQuery = false;
  std::string rawQuery;
  std::string fragment;
  std::string rawFragment;

  // The URL written out: scheme:opaque?query#fragment or
  // scheme://userinfo@host/path?query#fragment.
  std::string String() const;
  // The path as written: rawPath when it is a valid escaping of path.
  std::string EscapedPath() const;
  std::string EscapedFragment() const;
  // The host without its port and IPv6 brackets; the port alone.
  std::string Hostname() const;
  std::string Port() const;
};

// Go's url.Parse: an absolute or relative URL with an optional fragment.
// Errors read as Go's *url.Error: `parse "a b:": first path segment in URL
// cannot contain colon`.
Result<URL> Parse(std::string_view rawURL);
// Go's url.ParseRequestURI: an absolute URI or an absolute path, as received
// in an HTTP request; a "#" is part of the path, not a fragment.
Result<URL> ParseRequestURI(std::string_view rawURL);

// url.QueryEscape: letters, digits and "-_.~" stay, a space becomes "+",
// every other byte becomes %XX (upper-case hex).
std::string QueryEscape(std::string_view s);

}  // namespace zuziradi::gostd::url
