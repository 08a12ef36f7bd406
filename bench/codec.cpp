// Codec speed on a generated ~5 MB CustomResourceDefinition-like document:
// YAML -> DOM, DOM -> YAML, JSON -> DOM and DOM -> JSON, each compared with
// libyaml's bare event parse (resp. bare emit of the same events) of the same
// data in the same run. The ratios are printed as a table at the end.
#include <benchmark/benchmark.h>
#include <yaml.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "codec/json_text.hpp"
#include "codec/yaml.hpp"

namespace {

using zuziradi::Json;
namespace codec = zuziradi::codec;

// ---- the document ----

Json schemaProperties(int depth, int& counter) {
  // Builds one level of properties and recurses for every second field down to depth 3. The levels
  // hold 6 fields at depth 3, 6 + 3 * 6 = 24 from depth 2 down, 6 + 3 * 24 = 78 from depth 1 and
  // 12 + 6 * 78 = 480 from depth 0, so each call at depth 0 adds 480 properties.
  Json props = Json::object();
  const int breadth = depth == 0 ? 12 : 6;
  for (int i = 0; i < breadth; ++i) {
    // The counter is shared by reference across the recursion and the versions, so no two fields
    // have the same name. Numbers run depth first: field0Name contains field1Name, and the second
    // version starts at field480Name.
    std::string name = "field" + std::to_string(counter++) + (i % 3 == 0 ? "Name" : "Spec");
    Json p = Json::object();
    p["description"] = "The " + name + " of the resource controls how the operator reconciles the managed workload; "
                       "see the documentation for the accepted values and defaults.";
    // Adding the depth shifts the mix of types per level: the enum case falls on i = 3 at depth 0
    // but on i = 2 at depth 1.
    switch ((i + depth) % 5) {
      case 0:
        p["type"] = "string";
        p["pattern"] = "^[a-z0-9]([-a-z0-9]*[a-z0-9])?$";
        p["maxLength"] = 63;
        break;
      case 1:
        p["type"] = "integer";
        p["format"] = "int32";
        p["minimum"] = 0;
        p["default"] = 1;
        break;
      case 2:
        p["type"] = "boolean";
        p["default"] = false;
        break;
      case 3:
        p["type"] = "string";
        // As plain YAML scalars, "yes" can read as a boolean and "1.0" as a number, so these
        // strings need quotes in the YAML text to stay strings.
        p["enum"] = Json::array({"Always", "IfNotPresent", "Never", "yes", "1.0"});
        break;
      default:
        p["type"] = "number";
        p["multipleOf"] = 0.5;
        break;
    }
    // Replaces the type chosen above but keeps its other keywords, so field0Name is an object that
    // still has a pattern and a maxLength.
    if (depth < 3 && i % 2 == 0) {
      p["type"] = "object";
      p["properties"] = schemaProperties(depth + 1, counter);
      p["required"] = Json::array({"a", "b"});
      p["x-kubernetes-preserve-unknown-fields"] = true;
    }
    props[name] = std::move(p);
  }
  return props;
}

Json makeDocument(std::size_t targetBytes) {
  Json doc = {{"apiVersion", "apiextensions.k8s.io/v1"},
              {"kind", "CustomResourceDefinition"},
              {"metadata",
               {{"name", "widgets.example.com"},
                {"annotations", {{"controller-gen.kubebuilder.io/version", "v0.4.1"}}},
                {"labels", {{"app.kubernetes.io/name", "widgets"}}}}},
              {"spec",
               {{"group", "example.com"},
                {"scope", "Namespaced"},
                {"names", {{"kind", "Widget"}, {"plural", "widgets"}, {"singular", "widget"}, {"listKind", "WidgetList"}}},
                {"versions", Json::array()}}}};
  int counter = 0;
  Json& versions = doc["spec"]["versions"];
  std::size_t size = 0;
  // The target is measured on the JSON text of the versions alone, without the document's header.
  // Whole versions are added until the sum reaches it, so the result overshoots by up to one
  // version, and the YAML text has a size of its own.
  while (size < targetBytes) {
    std::string name = "v1alpha" + std::to_string(versions.size() + 1);
    Json schema = {{"type", "object"}, {"properties", schemaProperties(0, counter)}};
    versions.push_back({{"name", name},
                        {"served", true},
                        {"storage", versions.empty()},
                        {"schema", {{"openAPIV3Schema", std::move(schema)}}}});
    size += codec::WriteJson(versions.back()).size();
  }
  return doc;
}

struct Data {
  Json dom;
  std::string yaml;
  std::string json;
};

const Data& data() {
  // Built once, on the first call, and kept until the process ends, so benchmarks and the libyaml
  // parser can hold references into it. A failed conversion has no value to take here, so the
  // writer and the reader must both accept the generated document.
  static const Data d = [] {
    Data out;
    out.dom = makeDocument(2'900'000);
    out.yaml = codec::WriteYaml(out.dom).value();
    out.json = codec::WriteJson(out.dom);
    // Keep the DOM in the order the YAML reader produces it.
    out.dom = codec::ParseYaml(out.yaml).value();
    return out;
  }();
  return d;
}

// ---- libyaml baselines ----

struct RecordedEvent {
  yaml_event_type_t type;
  // An owned copy, because deleting the libyaml event frees its buffer. It stays empty for events
  // other than scalars.
  std::string value;
  yaml_scalar_style_t style;
};

// The events of the YAML text, to replay through the bare emitter.
const std::vector<RecordedEvent>& recordedEvents() {
  static const std::vector<RecordedEvent> events = [] {
    std::vector<RecordedEvent> out;
    yaml_parser_t parser;
    yaml_parser_initialize(&parser);
    const std::string& text = data().yaml;
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    for (;;) {
      yaml_event_t e;
      // A parse error ends the recording with the events read so far.
      if (!yaml_parser_parse(&parser, &e)) break;
      RecordedEvent r{e.type, {}, YAML_ANY_SCALAR_STYLE};
      if (e.type == YAML_SCALAR_EVENT) {
        r.value.assign(reinterpret_cast<const char*>(e.data.scalar.value), e.data.scalar.length);
        r.style = e.data.scalar.style;
      }
      // Must be read before the delete, which clears the event and with it the type.
      bool end = e.type == YAML_STREAM_END_EVENT;
      yaml_event_delete(&e);
      out.push_back(std::move(r));
      if (end) break;
    }
    yaml_parser_delete(&parser);
    return out;
  }();
  return events;
}

void BM_LibyamlParse(benchmark::State& state) {
  const std::string& text = data().yaml;
  for (auto _ : state) {
    // A parser consumes its input, so each iteration needs a new one, and its setup and teardown
    // are part of the measured time. Events are only counted, not stored, which keeps this a lower
    // bound without any DOM.
    yaml_parser_t parser;
    yaml_parser_initialize(&parser);
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    std::size_t events = 0;
    for (;;) {
      yaml_event_t e;
      if (!yaml_parser_parse(&parser, &e)) break;
      bool end = e.type == YAML_STREAM_END_EVENT;
      yaml_event_delete(&e);
      ++events;
      if (end) break;
    }
    yaml_parser_delete(&parser);
    benchmark::DoNotOptimize(events);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Write handler for the libyaml emitter: out is the string passed to yaml_emitter_set_output, and
// a return of 0 instead of 1 would signal a write error.
int appendOutput(void* out, unsigned char* buffer, size_t size) {
  static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(buffer), size);
  return 1;
}

void BM_LibyamlEmit(benchmark::State& state) {
  const auto& events = recordedEvents();
  for (auto _ : state) {
    std::string out;
    yaml_emitter_t emitter;
    yaml_emitter_initialize(&emitter);
    yaml_emitter_set_output(&emitter, &appendOutput, &out);
    // Lets non-ASCII characters through instead of escaping them.
    yaml_emitter_set_unicode(&emitter, 1);
    for (const auto& r : events) {
      yaml_event_t e;
      switch (r.type) {
        case YAML_STREAM_START_EVENT: yaml_stream_start_event_initialize(&e, YAML_UTF8_ENCODING); break;
        case YAML_STREAM_END_EVENT: yaml_stream_end_event_initialize(&e); break;
        case YAML_DOCUMENT_START_EVENT: yaml_document_start_event_initialize(&e, nullptr, nullptr, nullptr, 1); break;
        case YAML_DOCUMENT_END_EVENT: yaml_document_end_event_initialize(&e, 1); break;
        case YAML_MAPPING_START_EVENT:
          yaml_mapping_start_event_initialize(&e, nullptr, nullptr, 1, YAML_BLOCK_MAPPING_STYLE);
          break;
        case YAML_MAPPING_END_EVENT: yaml_mapping_end_event_initialize(&e); break;
        case YAML_SEQUENCE_START_EVENT:
          yaml_sequence_start_event_initialize(&e, nullptr, nullptr, 1, YAML_BLOCK_SEQUENCE_STYLE);
          break;
        case YAML_SEQUENCE_END_EVENT: yaml_sequence_end_event_initialize(&e); break;
        case YAML_SCALAR_EVENT:
          // With no tag given, libyaml needs the implicit flags (the two ones) to accept the
          // scalar. It copies the text, so the cast doesn't expose the recorded value to writes.
          // Passing the recorded style asks for the same quoting as in the source.
          yaml_scalar_event_initialize(&e, nullptr, nullptr,
                                       reinterpret_cast<yaml_char_t*>(const_cast<char*>(r.value.data())),
                                       static_cast<int>(r.value.size()), 1, 1, r.style);
          break;
        // Skips the emit call too, since the event was never initialized.
        default: continue;
      }
      // The emitter takes over the event and frees it even on failure, so deleting it here would
      // free it twice.
      yaml_emitter_emit(&emitter, &e);
    }
    yaml_emitter_delete(&emitter);
    benchmark::DoNotOptimize(out.data());
  }
  // Uses the size of the source YAML, not of the emitted text, so the rate has the same base as
  // that of BM_DomToYaml.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data().yaml.size()));
}

void BM_YamlToDom(benchmark::State& state) {
  const std::string& text = data().yaml;
  for (auto _ : state) {
    auto doc = codec::ParseYaml(text);
    benchmark::DoNotOptimize(doc.ok());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_DomToYaml(benchmark::State& state) {
  const Json& dom = data().dom;
  for (auto _ : state) {
    auto text = codec::WriteYaml(dom);
    benchmark::DoNotOptimize(text.ok());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data().yaml.size()));
}

void BM_JsonToDom(benchmark::State& state) {
  const std::string& text = data().json;
  for (auto _ : state) {
    auto doc = codec::ParseJson(text);
    benchmark::DoNotOptimize(doc.ok());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_DomToJson(benchmark::State& state) {
  const Json& dom = data().dom;
  for (auto _ : state) {
    std::string text = codec::WriteJson(dom);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data().json.size()));
}

BENCHMARK(BM_LibyamlParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YamlToDom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonToDom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibyamlEmit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DomToYaml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DomToJson)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // CPU time per iteration (steadier than wall time on a shared machine);
    // with repetitions, their median.
    for (const auto& run : runs) {
      // The bare function name, without suffixes for repetitions or aggregates, so it matches the
      // names PrintRatios looks up.
      const std::string& name = run.run_name.function_name;
      // A median replaces any single time and then blocks later ones. With repetitions of 40, 50
      // and 42 ms the table shows 42; without repetitions, the one measured time stays.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        millis_[name] = run.GetAdjustedCPUTime();
        fromMedian_.insert(name);
      } else if (run.run_type == Run::RT_Iteration && !fromMedian_.count(name)) {
        // The time comes in the benchmark's own unit. PrintRatios labels it ms, which holds
        // because each benchmark is registered with kMillisecond.
        millis_[name] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    auto ratio = [&](const char* name, const char* base) {
      auto a = millis_.find(name), b = millis_.find(base);
      // Omits the row if a filter left out either benchmark. Otherwise 60 ms against a base of 40
      // ms gives a ratio of 1.50.
      if (a == millis_.end() || b == millis_.end()) return;
      std::printf("%-16s %9.2f ms CPU   %-16s %9.2f ms CPU   ratio %5.2f\n", name, a->second, base, b->second,
                  a->second / b->second);
    };
    std::printf("\nDocument: %.2f MB YAML, %.2f MB JSON\n", data().yaml.size() / 1e6, data().json.size() / 1e6);
    ratio("BM_YamlToDom", "BM_LibyamlParse");
    // The JSON rows divide by the YAML baselines although the two texts differ in size, so they
    // compare times for the same data, not speeds per byte.
    ratio("BM_JsonToDom", "BM_LibyamlParse");
    ratio("BM_DomToYaml", "BM_LibyamlEmit");
    ratio("BM_DomToJson", "BM_LibyamlEmit");
  }

 private:
  std::map<std::string, double> millis_;
  std::set<std::string> fromMedian_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows, so what remains is an error, reported before the
  // costly document is built.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Builds the document and then the events, which are parsed from its YAML, before any benchmark
  // starts, so that whichever one the filter picks first doesn't have to generate them.
  data();
  recordedEvents();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
