// Rendering Helm charts: every template of a chart and its sub-charts as
// Helm's engine renders them for `helm lint`.
#pragma once

#include <map>
#include <string>

#include "zuziradi/error.hpp"

namespace zuziradi {

// Renders the chart at chartPath (a chart folder or a .tgz archive) with
// `helm lint`'s release: name "test-release", namespace "mockNamespace",
// revision 1, an install; Kubernetes v1.24.0 and its default API versions;
// the chart's own values. The result maps every rendered template's full
// name ("web/templates/svc.yaml", "web/charts/db/templates/cm.yaml",
// NOTES.txt included) to its output with "<no value>" removed; templates
// whose base name begins with "_" are not rendered. A chart that cannot be
// loaded or rendered gives the first error as Helm words it ("parse error
// at (web/templates/x.yaml:3): ...", "execution error at (...): <message
// of required or fail>", or text/template's own text).
Result<std::map<std::string, std::string>> RenderChart(const std::string& chartPath);

}  // namespace zuziradi
