// Rendering Helm charts: every template of a chart and its sub-charts as
// Helm 3.9.4's engine renders them for `helm template`.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "zuziradi/error.hpp"

namespace zuziradi {

// Renders the chart at chartPath (a chart folder or a .tgz archive) as
// Helm 3.9.4's `helm template` does: dependencies processed, the values
// coalesced once (so nulls in the chart's own values stay), required and
// fail failing; release name "test-release", namespace "mockNamespace",
// revision 1, an install; Kubernetes v1.24.0 and its default API versions;
// the chart's own values. The result maps every rendered template's full
// name ("web/templates/svc.yaml", "web/charts/db/templates/cm.yaml",
// NOTES.txt included) to its output with "<no value>" removed; templates
// whose base name begins with "_" are not rendered. A chart that cannot be
// loaded or rendered gives the first error as Helm words it ("parse error
// at (web/templates/x.yaml:3): ...", "execution error at (...): <message
// of required or fail>", or text/template's own text).
Result<std::map<std::string, std::string>> RenderChart(const std::string& chartPath);

// Severities of lint messages, in rising order.
enum class LintSeverity { Unknown = 0, Info = 1, Warning = 2, Error = 4 };

// One finding of `helm lint`: its severity, the path inside the chart it
// is about ("Chart.yaml", "values.yaml", "templates/", "templates/x.yaml",
// "" or the chart folder's absolute path for the dependency rules) and its
// text, which may span lines.
struct LintMessage {
  LintSeverity severity = LintSeverity::Unknown;
  std::string path;
  std::string text;

  // "[ERROR] templates/: text", as helm prints a message.
  std::string String() const;
  friend bool operator==(const LintMessage&, const LintMessage&) = default;
};

struct LintResult {
  std::vector<LintMessage> messages;  // in the order the rules ran
  LintSeverity highest = LintSeverity::Unknown;
};

// Lints the chart folder at chartPath as `helm lint` does with no override
// values, the namespace "mockNamespace" and strict checking off: Chart.yaml,
// values.yaml and values.schema.json, the rendered templates, and the
// sub-charts against the declared dependencies. A chart that breaks a rule
// is not an error: the messages say so, and an ERROR among them means the
// chart fails. A folder without Chart.yaml gives one ERROR message with an
// empty path.
LintResult LintChart(const std::string& chartPath);

}  // namespace zuziradi
