// A URL parse with Go net/url's results and error texts, for the checks of
// webhook URLs and of the API approval annotation.
#pragma once

#include <string>
#include <string_view>

namespace zuziradi::kube::validation {

struct ParsedURL {
  std::string error;  // "parse \"...\": ..." when the parse failed
  std::string scheme;  // lower case
  std::string host;
  bool hasUser = false;
  std::string user;  // as written
  std::string rawQuery;
  std::string fragment;
};

// url.Parse (viaRequest false) or url.ParseRequestURI (viaRequest true).
ParsedURL ParseURL(std::string_view raw, bool viaRequest);

}  // namespace zuziradi::kube::validation
