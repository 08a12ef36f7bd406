// Cost of chart values as they grow, to show which stages stay linear:
//   Decode      values.yaml text of N entries into the DOM
//   Coalesce    a chart's values computed for an install (dependencies,
//               one coalescing pass)
//   Render      a template that ranges over the whole map
//   ToYaml      toYaml of the whole map
//   Schema      the HelmRelease values schema made from the values
// Each runs over a flat map of N "keyI: valueI" entries, over the same
// entries nested three levels deep, and over a list of N texts, and reports
// its BigO fit over N.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "helm/chart.hpp"
#include "helm/funcs.hpp"
#include "helm_package/release.hpp"
#include "helm/render.hpp"
#include "helm/values.hpp"

namespace {

using zuziradi::Json;
namespace helm = zuziradi::helm;

enum Shape { kFlat, kNested, kList };

// "m:" followed by n entries in the shape asked for.
std::string valuesText(std::int64_t n, Shape shape) {
  std::string text = shape == kList ? "l:\n" : "m:\n";
  for (std::int64_t i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    if (shape == kFlat) {
      text += "  key" + k + ": value" + k + "\n";
    } else if (shape == kNested) {
      text += "  a" + k + ":\n    b:\n      c: value" + k + "\n";
    } else {
      text += "  - value" + k + "\n";
    }
  }
  return text;
}

Json decoded(benchmark::State& state, Shape shape) {
  auto values = helm::DecodeValues(valuesText(state.range(0), shape));
  if (!values.ok()) state.SkipWithError(values.error().message().c_str());
  return values.ok() ? *values : Json::object();
}

helm::Chart chartWith(const Json& values, std::string templateText) {
  helm::Chart chart;
  chart.metadata.APIVersion = "v2";
  chart.metadata.Name = "c";
  chart.metadata.Version = "1.0.0";
  chart.values = values;
  chart.templates.push_back({"templates/t.yaml", std::move(templateText)});
  return chart;
}

void Decode(benchmark::State& state, Shape shape) {
  const std::string text = valuesText(state.range(0), shape);
  for (auto _ : state) benchmark::DoNotOptimize(helm::DecodeValues(text));
  state.SetComplexityN(state.range(0));
}

void Coalesce(benchmark::State& state, Shape shape) {
  const Json values = decoded(state, shape);
  for (auto _ : state) {
    state.PauseTiming();
    helm::Chart chart = chartWith(values, "");
    state.ResumeTiming();
    benchmark::DoNotOptimize(helm::ComputeInstallValues(chart, Json::object()));
  }
  state.SetComplexityN(state.range(0));
}

void Render(benchmark::State& state, Shape shape) {
  const Json values = decoded(state, shape);
  const char* text = shape == kList ? "{{ range .Values.l }}{{ . }}\n{{ end }}"
                                    : "{{ range $k, $v := .Values.m }}{{ $k }}={{ $v }}\n{{ end }}";
  for (auto _ : state) {
    state.PauseTiming();
    helm::Chart chart = chartWith(values, text);
    auto computed = helm::ComputeInstallValues(chart, Json::object());
    helm::RenderOptions options;
    options.limits.stackBytes = 0;  // no thread of its own to time
    state.ResumeTiming();
    auto rendered = helm::RenderTemplates(chart, *computed, options);
    if (!rendered.ok()) state.SkipWithError(rendered.error().message().c_str());
  }
  state.SetComplexityN(state.range(0));
}

void ToYaml(benchmark::State& state, Shape shape) {
  const Json values = decoded(state, shape);
  for (auto _ : state) benchmark::DoNotOptimize(helm::ToYaml(values));
  state.SetComplexityN(state.range(0));
}

void Schema(benchmark::State& state, Shape shape) {
  const Json values = decoded(state, shape);
  for (auto _ : state) benchmark::DoNotOptimize(helm::convertValuesToJSONSchemaProps(values));
  state.SetComplexityN(state.range(0));
}

void sizes(benchmark::internal::Benchmark* b) {
  b->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();
}

// One family a shape, so that each gets a fit of its own.
#define ZZ_SHAPES(fn)                                   \
  BENCHMARK_CAPTURE(fn, flat, kFlat)->Apply(sizes);     \
  BENCHMARK_CAPTURE(fn, nested, kNested)->Apply(sizes); \
  BENCHMARK_CAPTURE(fn, list, kList)->Apply(sizes)

ZZ_SHAPES(Decode);
ZZ_SHAPES(Coalesce);
ZZ_SHAPES(Render);
ZZ_SHAPES(ToYaml);
ZZ_SHAPES(Schema);

}  // namespace

BENCHMARK_MAIN();
