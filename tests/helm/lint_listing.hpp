// The messages of a lint run as "[SEVERITY] path: text" lines, with the
// chart folder's path written as $CHART: the form of the lint data files.
#pragma once

#include <string>

#include "gostd/strings.hpp"
#include "helm/lint.hpp"

namespace zuziradi::helm::testing {

inline std::string Listing(const LintResult& result, const std::string& chartDir) {
  std::string out;
  for (const LintMessage& m : result.messages) out += m.String() + "\n";
  return gostd::strings::ReplaceAll(out, chartDir, "$CHART");
}

}  // namespace zuziradi::helm::testing
