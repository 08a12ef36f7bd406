// Cost of reading a CustomResourceDefinition (decode, flatten, defaults,
// conversion and validation) relative to decoding its YAML text alone.
//
// Inputs: the largest CRD files of the Operator bundles in the shared corpus
// (if present beside the source tree) and generated v1 CRDs of about 0.5 and
// 5 MB. Each iteration times codec::ParseYaml and IntakeCRD on the same text;
// the counters give both CPU times and their ratio (intake / YAML decode).
//
//   bench_crd_intake [benchmark flags]
//   bench_crd_intake gen <bytes>     print a generated CRD of about that size
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codec/yaml.hpp"
#include "zuziradi/kube/intake.hpp"

namespace fs = std::filesystem;

namespace {

fs::path corpusBundles() {
  return fs::path(__FILE__).parent_path().parent_path().parent_path() / "shared" / "corpus" / "bundles";
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The `count` largest files of the corpus that hold a CRD.
std::vector<fs::path> largestCorpusCRDs(std::size_t count) {
  std::vector<std::pair<std::uintmax_t, fs::path>> found;
  if (!fs::is_directory(corpusBundles())) return {};
  for (const auto& entry : fs::recursive_directory_iterator(corpusBundles())) {
    if (!entry.is_regular_file()) continue;
    std::string head = readFile(entry.path()).substr(0, 4096);
    if (head.find("kind: CustomResourceDefinition") == std::string::npos) continue;
    found.emplace_back(entry.file_size(), entry.path());
  }
  std::sort(found.begin(), found.end(), std::greater<>());
  std::vector<fs::path> out;
  for (std::size_t i = 0; i < found.size() && i < count; ++i) out.push_back(found[i].second);
  return out;
}

// One property group of the generated schema: typical operator fields with
// descriptions, formats, limits, enums, defaults and list and map types.
void appendGroup(std::string& out, int group, int fields) {
  std::string indent(14, ' ');
  out += indent + "group" + std::to_string(group) + ":\n";
  out += indent + "  type: object\n";
  out += indent + "  description: Settings of group " + std::to_string(group) +
         ", written the way generated operator schemas describe their fields.\n";
  out += indent + "  properties:\n";
  for (int f = 0; f < fields; ++f) {
    std::string p = indent + "    ";
    std::string name = "field" + std::to_string(f);
    out += p + name + ":\n";
    out += p + "  type: object\n";
    out += p + "  description: The " + name + " block configures one aspect of the managed workload; "
           "every member is optional and has a sensible default.\n";
    out += p + "  required: [name]\n";
    out += p + "  properties:\n";
    out += p + "    name: {type: string, description: Name of the item., maxLength: 63, pattern: '^[a-z]([-a-z0-9]*[a-z0-9])?$'}\n";
    out += p + "    replicas: {type: integer, format: int32, minimum: 0, maximum: 100, default: 1}\n";
    out += p + "    ratio: {type: number, minimum: 0.5, default: 1.5}\n";
    out += p + "    mode: {type: string, enum: [Auto, Manual, Disabled], default: Auto}\n";
    out += p + "    enabled: {type: boolean, default: true}\n";
    out += p + "    tags: {type: array, items: {type: string}, x-kubernetes-list-type: set}\n";
    out += p + "    labels: {type: object, additionalProperties: {type: string}}\n";
    out += p + "    ports:\n";
    out += p + "      type: array\n";
    out += p + "      x-kubernetes-list-type: map\n";
    out += p + "      x-kubernetes-list-map-keys: [port]\n";
    out += p + "      items:\n";
    out += p + "        type: object\n";
    out += p + "        required: [port]\n";
    out += p + "        properties:\n";
    out += p + "          port: {type: integer, format: int32}\n";
    out += p + "          protocol: {type: string, default: TCP}\n";
    out += p + "    extra: {type: object, x-kubernetes-preserve-unknown-fields: true}\n";
    out += p + "    size: {x-kubernetes-int-or-string: true, anyOf: [{type: integer}, {type: string}]}\n";
  }
}

std::string generatedCRD(std::size_t approxBytes) {
  std::string out = R"(apiVersion: apiextensions.k8s.io/v1
kind: CustomResourceDefinition
metadata:
  name: generateds.bench.example.com
  annotations:
    controller-gen.kubebuilder.io/version: v0.4.1
spec:
  group: bench.example.com
  scope: Namespaced
  names: {plural: generateds, singular: generated, kind: Generated, listKind: GeneratedList}
  versions:
  - name: v1
    served: true
    storage: true
    subresources: {status: {}}
    additionalPrinterColumns:
    - {name: Age, type: date, jsonPath: .metadata.creationTimestamp}
    schema:
      openAPIV3Schema:
        type: object
        properties:
          apiVersion: {type: string}
          kind: {type: string}
          metadata: {type: object}
          status: {type: object, x-kubernetes-preserve-unknown-fields: true}
          spec:
            type: object
            properties:
)";
  for (int group = 0; out.size() < approxBytes; ++group) appendGroup(out, group, 20);
  return out;
}

// CPU time of this thread: other processes on the machine do not count.
double threadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void runIntake(benchmark::State& state, const std::string& text) {
  // One untimed round first: the first use of fresh heap memory costs page
  // faults that would otherwise land on whichever step needs the most memory.
  double firstYaml = threadSeconds();
  (void)zuziradi::codec::ParseYaml(text);
  double firstIntake = threadSeconds();
  (void)zuziradi::IntakeCRD(text);
  double firstEnd = threadSeconds();
  state.counters["first_ratio"] = (firstEnd - firstIntake) / (firstIntake - firstYaml);

  double yamlSeconds = 0, intakeSeconds = 0;
  for (auto _ : state) {
    double t0 = threadSeconds();
    auto dom = zuziradi::codec::ParseYaml(text);
    double t1 = threadSeconds();
    auto record = zuziradi::IntakeCRD(text);
    double t2 = threadSeconds();
    if (!dom.ok() || !record.ok()) {
      state.SkipWithError((dom.ok() ? record.error() : dom.error()).message().substr(0, 300).c_str());
      return;
    }
    benchmark::DoNotOptimize(record);
    yamlSeconds += t1 - t0;
    double intake = t2 - t1;
    intakeSeconds += intake;
    state.SetIterationTime(intake);
  }
  auto n = static_cast<double>(state.iterations());
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["yaml_ms"] = yamlSeconds / n * 1e3;
  state.counters["intake_ms"] = intakeSeconds / n * 1e3;
  state.counters["ratio"] = intakeSeconds / yamlSeconds;
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}

void registerAll() {
  for (const auto& path : largestCorpusCRDs(4)) {
    auto text = std::make_shared<std::string>(readFile(path));
    std::string name = "Intake/corpus/" + path.parent_path().filename().string() + "/" + path.filename().string();
    benchmark::RegisterBenchmark(name.c_str(), [text](benchmark::State& s) { runIntake(s, *text); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  for (std::size_t size : {std::size_t{500'000}, std::size_t{5'000'000}}) {
    auto text = std::make_shared<std::string>(generatedCRD(size));
    std::string name = "Intake/generated/" + std::to_string(size / 1000) + "kB";
    benchmark::RegisterBenchmark(name.c_str(), [text](benchmark::State& s) { runIntake(s, *text); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "gen") {
    std::fputs(generatedCRD(std::stoul(argv[2])).c_str(), stdout);
    return 0;
  }
  registerAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
