// Cost of the upgrade-path computation over version graphs of 100 to 1,000
// versions, in two shapes:
//   Chain      every version replaces the one before it and skips, by range,
//              the ten before that (the usual OLM channel)
//   AllFollow  every version names the installed one in its skips and has a
//              skip range that holds none of the others, so every one is
//              listed and each listing tests all listed before it
// The installed version is the first; the time per call grows with the
// number of versions (BigO reported).
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "operator/upgrade.hpp"

namespace {

std::string name(int i) { return "1." + std::to_string(i) + ".0"; }

std::map<std::string, std::string> chain(int n) {
  std::map<std::string, std::string> versions;
  for (int i = 0; i < n; ++i) {
    std::string config = R"({"version": "op.v)" + name(i) + "\"";
    if (i > 0) config += R"(, "replaces": "op.v)" + name(i - 1) + "\"";
    if (i > 10) config += R"(, "skipRange": ">=)" + name(i - 10) + " <" + name(i - 1) + "\"";
    versions[name(i)] = config + "}";
  }
  return versions;
}

std::map<std::string, std::string> allFollow(int n) {
  std::map<std::string, std::string> versions;
  for (int i = 0; i < n; ++i) {
    versions[name(i)] = R"({"version": "op.v)" + name(i) + R"(", "skips": ["op.v1.0.0"], "skipRange": "<1.0.0"})";
  }
  return versions;
}

void run(benchmark::State& state, const std::map<std::string, std::string>& versions) {
  std::size_t listed = 0;
  for (auto _ : state) {
    auto result = zuziradi::operator_::DesireAvailableVersionsToUpgrade(name(0), versions);
    if (!result.ok()) {
      state.SkipWithError(result.error().message().c_str());
      return;
    }
    listed = result->size();
    benchmark::DoNotOptimize(listed);
  }
  state.counters["listed"] = static_cast<double>(listed);
  state.SetComplexityN(state.range(0));
}

void BM_UpgradeChain(benchmark::State& state) { run(state, chain(static_cast<int>(state.range(0)))); }
void BM_UpgradeAllFollow(benchmark::State& state) { run(state, allFollow(static_cast<int>(state.range(0)))); }

BENCHMARK(BM_UpgradeChain)
    ->RangeMultiplier(10)
    ->Range(100, 1000)
    ->Arg(300)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpgradeAllFollow)
    ->RangeMultiplier(10)
    ->Range(100, 1000)
    ->Arg(300)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
