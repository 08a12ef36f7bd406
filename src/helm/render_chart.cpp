// The public entry: load a chart and render it.
#include "helm/loader.hpp"
#include "helm/render.hpp"
#include "zuziradi/helm.hpp"

namespace zuziradi {

Result<std::map<std::string, std::string>> RenderChart(const std::string& chartPath) {
  auto chart = helm::LoadChart(chartPath);
  if (!chart.ok()) return chart.error();
  return helm::RenderLoadedChart(*chart);
}

}  // namespace zuziradi
