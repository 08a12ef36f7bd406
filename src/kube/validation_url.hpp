// A URL parse with Go net/url's results and error texts, for the checks of
// webhook URLs and of the API approval annotation.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zuziradi/error.hpp"

namespace zuziradi::kube::validation {

// The parts as Go's url.URL holds them.
struct ParsedURL {
  std::string scheme;  // lower case
  std::string host;    // escapes decoded
  std::optional<std::string> user;  // when there is user information, as Userinfo.String prints it
  std::string rawQuery;
  std::string fragment;  // escapes decoded
};

// url.Parse (viaRequest false) or url.ParseRequestURI (viaRequest true);
// fails with Go's *url.Error text ("parse \"...\": ...").
Result<ParsedURL> ParseURL(std::string_view raw, bool viaRequest);

}  // namespace zuziradi::kube::validation
