// The public entries: load a chart and render it, with or without the
// user's values and release.
#include "helm/capabilities.hpp"
#include "helm/loader.hpp"
#include "helm/render.hpp"
#include "helm/strvals.hpp"
#include "zuziradi/helm.hpp"

namespace zuziradi {

// Turns a chart path or an in-memory archive into rendered template texts by loading the chart and
// handing it to helm::RenderLoadedChart; the first error ends the call. The entries that take
// options go through renderWith, which receives the load as a callable so that prepare can run
// before it. This one renders with the default options. None of them passes a warnings list, so
// warnings are not collected.
Result<std::map<std::string, std::string>> RenderChart(const std::string& chartPath) {
  auto chart = helm::LoadChart(chartPath);
  if (!chart.ok()) return chart.error();
  return helm::RenderLoadedChart(*chart);
}

namespace {

// The render options and the user's values that options stand for.
struct Prepared {
  helm::RenderOptions render;
  Json overrides;
};

Result<Prepared> prepare(const RenderChartOptions& options) {
  Prepared out;
  out.render.release.name = options.releaseName;
  out.render.release.ns = options.releaseNamespace;
  out.render.release.revision = options.revision;
  // Both flags come from one option, so exactly one of them is true in .Release.
  out.render.release.isInstall = !options.isUpgrade;
  out.render.release.isUpgrade = options.isUpgrade;
  // An empty version keeps the default of CapabilitiesOptions; one that does not parse ends the
  // call before the value sources are read.
  if (!options.kubeVersion.empty()) {
    auto kube = helm::ParseKubeVersion(options.kubeVersion);
    if (!kube.ok()) return Wrap("invalid kube version '" + options.kubeVersion + "'", kube.error());
    out.render.capabilities.kube = std::move(kube).value();
  }
  out.render.capabilities.extraAPIVersions = options.apiVersions;

  auto overrides = helm::ReadValueSources(options.valuesFiles, options.set, options.setString);
  if (!overrides.ok()) return overrides.error();
  out.overrides = std::move(overrides).value();
  return out;
}

// The options are checked before the chart is loaded, as helm template does.
template <class Load>
Result<std::map<std::string, std::string>> renderWith(const RenderChartOptions& options, const Load& load) {
  auto prepared = prepare(options);
  if (!prepared.ok()) return prepared.error();
  Result<helm::Chart> chart = load();
  if (!chart.ok()) return chart.error();
  return helm::RenderLoadedChart(*chart, prepared->overrides, prepared->render);
}

}  // namespace

Result<std::map<std::string, std::string>> RenderChart(const std::string& chartPath,
                                                       const RenderChartOptions& options) {
  // The lambda is called before renderWith returns, so capturing chartPath by reference is enough.
  return renderWith(options, [&] { return helm::LoadChart(chartPath); });
}

Result<std::map<std::string, std::string>> RenderChartArchive(std::string_view archive,
                                                              const RenderChartOptions& options) {
  return renderWith(options, [&] { return helm::LoadArchive(archive); });
}

}  // namespace zuziradi
