// Rendering Helm charts: every template of a chart and its sub-charts as
// Helm 3.9.4's engine renders them for `helm template`.
#pragma once

#include <map>
#include <string>
#include <string_view>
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

// What `helm template` takes besides the chart; the defaults are those above.
struct RenderChartOptions {
  // -f/--values: values files, merged in order (a later file wins key by key
  // through nested maps).
  std::vector<std::string> valuesFiles;
  // --set and --set-string expressions ("image.tag=2,ports[0]=80"), applied
  // in order after the files, with Helm's parsing, types and error texts.
  std::vector<std::string> set;
  std::vector<std::string> setString;
  std::string releaseName = "test-release";
  std::string releaseNamespace = "mockNamespace";
  int revision = 1;
  // .Release.IsUpgrade instead of .Release.IsInstall (--is-upgrade).
  bool isUpgrade = false;
  // .Capabilities.KubeVersion (--kube-version, e.g. "v1.28.0"); empty:
  // v1.24.0.
  std::string kubeVersion;
  // Added to the default .Capabilities.APIVersions (--api-versions).
  std::vector<std::string> apiVersions;
};

// RenderChart with the user's values, release and capabilities. A values
// file that cannot be read or parsed, a bad expression or a bad Kubernetes
// version fails with Helm's text ("failed to parse values.yaml: ...",
// "failed parsing --set data: key \"a\" has no value", "invalid kube
// version 'x': ...").
Result<std::map<std::string, std::string>> RenderChart(const std::string& chartPath,
                                                       const RenderChartOptions& options);

// RenderChart of a chart archive (.tgz) given as its bytes, read in memory.
Result<std::map<std::string, std::string>> RenderChartArchive(std::string_view archive,
                                                              const RenderChartOptions& options = {});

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

// What `helm lint` takes besides the chart; the defaults are those above.
struct LintChartOptions {
  // -f, --set and --set-string, merged as for RenderChartOptions.
  std::vector<std::string> valuesFiles;
  std::vector<std::string> set;
  std::vector<std::string> setString;
  std::string releaseNamespace = "mockNamespace";
};

// LintChart with the user's values: values.yaml is checked against its
// schema with them merged above it, and the templates render with them. A
// values file or expression that cannot be read fails the call, as it
// fails `helm lint`, with Helm's text.
Result<LintResult> LintChart(const std::string& chartPath, const LintChartOptions& options);

}  // namespace zuziradi
