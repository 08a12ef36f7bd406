// The public entries: load a chart and render it, with or without the
// user's values and release.
#include "files/files.hpp"
#include "helm/capabilities.hpp"
#include "helm/loader.hpp"
#include "helm/render.hpp"
#include "helm/strvals.hpp"
#include "zuziradi/helm.hpp"

namespace zuziradi {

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
  out.render.release.isInstall = !options.isUpgrade;
  out.render.release.isUpgrade = options.isUpgrade;
  if (!options.kubeVersion.empty()) {
    auto kube = helm::ParseKubeVersion(options.kubeVersion);
    if (!kube.ok()) return Wrap("invalid kube version '" + options.kubeVersion + "'", kube.error());
    out.render.capabilities.kube = std::move(kube).value();
  }
  out.render.capabilities.extraAPIVersions = options.apiVersions;

  helm::ValueSources sources;
  for (const std::string& path : options.valuesFiles) {
    auto content = files::ReadFile(path);
    if (!content.ok()) return content.error();
    sources.files.emplace_back(path, std::move(content).value());
  }
  sources.set = options.set;
  sources.setString = options.setString;
  auto overrides = helm::MergeValueSources(sources);
  if (!overrides.ok()) return overrides.error();
  out.overrides = std::move(overrides).value();
  return out;
}

}  // namespace

Result<std::map<std::string, std::string>> RenderChart(const std::string& chartPath,
                                                       const RenderChartOptions& options) {
  auto prepared = prepare(options);
  if (!prepared.ok()) return prepared.error();
  auto chart = helm::LoadChart(chartPath);
  if (!chart.ok()) return chart.error();
  return helm::RenderLoadedChart(*chart, prepared->overrides, prepared->render);
}

Result<std::map<std::string, std::string>> RenderChartArchive(std::string_view archive,
                                                              const RenderChartOptions& options) {
  auto prepared = prepare(options);
  if (!prepared.ok()) return prepared.error();
  auto chart = helm::LoadArchive(archive);
  if (!chart.ok()) return chart.error();
  return helm::RenderLoadedChart(*chart, prepared->overrides, prepared->render);
}

}  // namespace zuziradi
