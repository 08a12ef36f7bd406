// Rendering a chart's templates as Helm's engine does: every chart's
// templates in one template set rooted at "gotpl" (missingkey=zero), parsed
// and executed deepest path first, each with its chart's render context
// (.Values, .Release, .Chart, .Capabilities, .Files, .Subcharts,
// .Template), "<no value>" removed from the outputs, errors in Helm's form.
//
//   auto chart = LoadChart(dir);
//   Warnings warnings;
//   auto rendered = RenderForLint(*chart, &warnings);   // what `helm lint` renders
#pragma once

#include <map>
#include <string>

#include "helm/capabilities.hpp"
#include "helm/chart.hpp"
#include "helm/loader.hpp"
#include "template/set.hpp"
#include "zuziradi/error.hpp"

namespace zuziradi::helm {

// .Release as `helm lint` sets it.
struct ReleaseOptions {
  std::string name = "test-release";
  std::string ns = "mockNamespace";
  int revision = 1;
  bool isInstall = true;
  bool isUpgrade = false;
};

struct RenderOptions {
  ReleaseOptions release;
  CapabilitiesOptions capabilities;
  // Lint mode: required and fail add "[INFO] Missing required value: ..."
  // and "[INFO] Fail: ..." to the warnings and give "" instead of failing.
  bool lintMode = false;
  // Every template file's execution stops at these. All templates together
  // may write 64 MiB: Helm keeps a release in one Secret of at most 1 MiB
  // (compressed), so no chart that installs comes near it.
  tmpl::Limits limits{.maxSetOutputBytes = std::size_t{64} << 20};
  // How many include and tpl calls the whole render may make.
  long maxIncludeCalls = 1000000;
};

// Template name ("web/templates/svc.yaml", "web/charts/db/templates/x.yaml")
// to its output. Templates whose base name begins with "_", and the files
// of library charts, have no entry.
using RenderedTemplates = std::map<std::string, std::string>;

// The templates of a chart tree whose dependencies were processed, with
// the root's .Values as ComputeValues gave them. The lines of required and
// fail in lint mode are added to warnings, also when rendering fails.
Result<RenderedTemplates> RenderTemplates(const Chart& chart, const Json& values, const RenderOptions& options,
                                          Warnings* warnings = nullptr);
// The same, releasing values once the templates have their own copy.
Result<RenderedTemplates> RenderTemplates(const Chart& chart, Json&& values, const RenderOptions& options,
                                          Warnings* warnings = nullptr);

// What `helm lint` renders: the values computed (ComputeValues, no
// overrides), then the templates in lint mode. warnings receives the
// coalescing warnings and the "[INFO] ..." lines.
Result<RenderedTemplates> RenderForLint(Chart& chart, Warnings* warnings = nullptr);

// What `helm template` renders: the values computed as for an install (one
// coalescing pass, so nulls of the chart's own values stay), then the
// templates with required and fail failing: what the public RenderChart
// gives.
Result<RenderedTemplates> RenderLoadedChart(Chart& chart, Warnings* warnings = nullptr);
// The same with the user's values (overrides, as MergeValueSources gives
// them), release and capabilities.
Result<RenderedTemplates> RenderLoadedChart(Chart& chart, const Json& overrides, const RenderOptions& options,
                                            Warnings* warnings = nullptr);

}  // namespace zuziradi::helm
