// Cost of Go templates as they grow, to show that time stays linear:
//   ParseAndExecute  a text of N copies of a deployment-like block (fields,
//                    if/else, with, range over a short list, printf),
//                    parsed and executed once
//   Execute          the same text parsed once, executed per iteration
//   Range            one range over a list of N maps, each printed through
//                    fields, if and printf
// Each reports its BigO fit over N.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "template/set.hpp"
#include "template/value.hpp"

namespace {

using zuziradi::tmpl::TemplateSet;
using zuziradi::tmpl::Value;

constexpr const char* kBlock = R"(---
apiVersion: apps/v1
kind: Deployment
metadata:
  name: {{ .name }}-{{ .component }}
  labels:
{{- range $k, $v := .labels }}
    {{ $k }}: {{ $v | printf "%q" }}
{{- end }}
spec:
  replicas: {{ if .enabled }}{{ .replicas }}{{ else }}0{{ end }}
  template:
    spec:
      containers:
{{- with .image }}
        - image: "{{ .repository }}:{{ .tag }}"
{{- end }}
{{- range .ports }}
          - containerPort: {{ . }}
{{- end }}
)";

Value data() {
  return Value::FromJson(zuziradi::Json::parse(R"({
    "name": "web", "component": "api", "enabled": true, "replicas": 3,
    "labels": {"app": "web", "tier": "backend", "release": "test"},
    "image": {"repository": "nginx", "tag": "1.25"},
    "ports": [80, 443, 8080]})"));
}

// On the calling thread: a thread with a large stack of its own per
// execution would be timed too.
TemplateSet newSet() {
  TemplateSet set("bench");
  set.SetLimits({.stackBytes = 0});
  return set;
}

std::string repeatedBlocks(std::int64_t n) {
  std::string text;
  for (std::int64_t i = 0; i < n; ++i) text += kBlock;
  return text;
}

void BM_ParseAndExecute(benchmark::State& state) {
  const std::string text = repeatedBlocks(state.range(0));
  const Value dot = data();
  for (auto _ : state) {
    TemplateSet set = newSet();
    if (!set.Parse("t", text).ok()) state.SkipWithError("parse failed");
    auto out = set.Execute("t", dot);
    benchmark::DoNotOptimize(out);
  }
  state.SetComplexityN(state.range(0));
}

void BM_Execute(benchmark::State& state) {
  TemplateSet set = newSet();
  if (!set.Parse("t", repeatedBlocks(state.range(0))).ok()) state.SkipWithError("parse failed");
  const Value dot = data();
  for (auto _ : state) {
    auto out = set.Execute("t", dot);
    benchmark::DoNotOptimize(out);
  }
  state.SetComplexityN(state.range(0));
}

void BM_Range(benchmark::State& state) {
  TemplateSet set = newSet();
  if (!set.Parse("t", R"({{ range $i, $e := . }}{{ if $e.on }}- {{ printf "%s-%d" $e.name $i }}: {{ $e.size }}
{{ else }}- off
{{ end }}{{ end }})")
           .ok()) {
    state.SkipWithError("parse failed");
  }
  std::vector<Value> items;
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    Value item = Value::Map();
    item.map().Set("name", Value::String("item"));
    item.map().Set("on", Value::Bool(i % 3 != 0));
    item.map().Set("size", Value::Float64(static_cast<double>(i)));
    items.push_back(item);
  }
  const Value list = Value::List(std::move(items));
  for (auto _ : state) {
    auto out = set.Execute("t", list);
    benchmark::DoNotOptimize(out);
  }
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_ParseAndExecute)->RangeMultiplier(4)->Range(16, 16384)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Execute)->RangeMultiplier(4)->Range(16, 65536)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Range)->RangeMultiplier(4)->Range(256, 262144)->Complexity()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
