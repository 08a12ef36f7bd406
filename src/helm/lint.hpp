// Helm's chart linter (`helm lint` of one chart folder with no override
// values, namespace "mockNamespace", strict off): the guard, the Chart.yaml,
// values, templates and dependencies rules, with Helm's messages in Helm's
// order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zuziradi/error.hpp"
#include "zuziradi/values.hpp"

namespace zuziradi::helm {

// Helm's severities, in rising order.
enum class LintSeverity { Unknown = 0, Info = 1, Warning = 2, Error = 4 };

// "UNKNOWN", "INFO", "WARNING", "ERROR".
std::string_view LintSeverityName(LintSeverity severity);

struct LintMessage {
  LintSeverity severity = LintSeverity::Unknown;
  std::string path;  // inside the chart ("Chart.yaml", "templates/", "values.yaml", ...)
  std::string text;

  // "[ERROR] templates/: text", as Helm prints a message.
  std::string String() const;
  friend bool operator==(const LintMessage&, const LintMessage&) = default;
};

struct LintResult {
  std::vector<LintMessage> messages;  // in the order the rules ran
  LintSeverity highest = LintSeverity::Unknown;
};

// Lints the chart folder at chartPath. A chart that fails a rule is not an
// error: its messages say so.
LintResult LintChart(const std::string& chartPath);
// The same with the user's values (as MergeValueSources gives them) and the
// namespace the templates see.
LintResult LintChart(const std::string& chartPath, const Json& overrides, const std::string& releaseNamespace);

}  // namespace zuziradi::helm
