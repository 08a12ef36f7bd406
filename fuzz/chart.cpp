// The Helm chart loader over a chart archive held in memory, then the
// values of the chart and its dependencies as rendering computes them.
#include "fuzz.hpp"
#include "helm/loader.hpp"
#include "helm/values.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto chart = zuziradi::helm::LoadArchive(zzfuzz::Text(data, size));
  if (!chart.ok()) return 0;
  (void)zuziradi::helm::ComputeValues(*chart, zuziradi::Json::object());
  return 0;
}
