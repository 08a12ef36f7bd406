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

Result<std::map<std::string, std::string>> RenderChart(const std::string& chartPath,
                                                       const RenderChartOptions& options) {
  helm::RenderOptions render;
  render.release.name = options.releaseName;
  render.release.ns = options.releaseNamespace;
  render.release.revision = options.revision;
  render.release.isInstall = !options.isUpgrade;
  render.release.isUpgrade = options.isUpgrade;
  if (!options.kubeVersion.empty()) {
    auto kube = helm::ParseKubeVersion(options.kubeVersion);
    if (!kube.ok()) return Wrap("invalid kube version '" + options.kubeVersion + "'", kube.error());
    render.capabilities.kube = std::move(kube).value();
  }
  render.capabilities.extraAPIVersions = options.apiVersions;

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

  auto chart = helm::LoadChart(chartPath);
  if (!chart.ok()) return chart.error();
  return helm::RenderLoadedChart(*chart, *overrides, render);
}

}  // namespace zuziradi
