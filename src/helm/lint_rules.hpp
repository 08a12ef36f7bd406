// The rule groups of the chart linter and the checks they share. Each group
// appends its messages to a Linter in the order its rules run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "helm/lint.hpp"
#include "zuziradi/error.hpp"
#include "zuziradi/values.hpp"

namespace zuziradi::helm::lint {

// The messages of one chart folder, as Helm's support.Linter collects them.
class Linter {
 public:
  explicit Linter(std::string chartDir) : chartDir_(std::move(chartDir)) {}

  // The chart folder as an absolute path.
  const std::string& ChartDir() const { return chartDir_; }

  // Records a message when the rule failed; returns whether it passed.
  bool Run(LintSeverity severity, std::string_view path, const Status& rule);
  void Add(LintSeverity severity, std::string_view path, std::string text);

  LintResult Take() { return std::move(result_); }

 private:
  std::string chartDir_;
  LintResult result_;
};

// The rule groups, in the order the linter runs them.
void Chartfile(Linter& linter);
// overrides: the user's values (as MergeValueSources gives them).
void Values(Linter& linter, const Json& overrides);
void Templates(Linter& linter, const Json& overrides, const std::string& releaseNamespace);
void Dependencies(Linter& linter);

// Chart.yaml's URL and e-mail tests: a request URI with a scheme (sources,
// icon), a web address (maintainer url), an e-mail address.
bool IsRequestURL(std::string_view text);
bool IsURL(std::string_view text);
bool IsEmail(std::string_view text);

// The documents of a rendered manifest file and the checks of each: YAML
// validity, the object name, deprecated API versions, workload selectors
// and List annotations. Appends its messages under path.
void CheckManifest(Linter& linter, std::string_view path, std::string_view rendered);

// "object name does not conform to ..." details for a kind's naming rule;
// empty when the name conforms.
std::vector<std::string> NameErrors(std::string_view kind, std::string_view name);

// The deprecation warning for an apiVersion/kind pair at Kubernetes 1.24,
// or empty.
std::string DeprecationWarning(std::string_view apiVersion, std::string_view kind);

}  // namespace zuziradi::helm::lint
