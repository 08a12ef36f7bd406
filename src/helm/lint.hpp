// Helm's chart linter (`helm lint` of one chart folder with no override
// values, namespace "mockNamespace", strict off): the guard, the Chart.yaml,
// values, templates and dependencies rules, with Helm's messages in Helm's
// order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zuziradi/error.hpp"
#include "zuziradi/helm.hpp"
#include "zuziradi/values.hpp"

namespace zuziradi::helm {

// The message types are the public ones (zuziradi/helm.hpp).
using zuziradi::LintMessage;
using zuziradi::LintResult;
using zuziradi::LintSeverity;

// "UNKNOWN", "INFO", "WARNING", "ERROR".
std::string_view LintSeverityName(LintSeverity severity);

// Lints the chart folder at chartPath. A chart that fails a rule is not an
// error: its messages say so.
LintResult LintChart(const std::string& chartPath);
// The same with the user's values (as MergeValueSources gives them) and the
// namespace the templates see.
LintResult LintChart(const std::string& chartPath, const Json& overrides, const std::string& releaseNamespace);

}  // namespace zuziradi::helm
