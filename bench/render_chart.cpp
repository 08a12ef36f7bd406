// Rendering one chart as a whole process, for bench/render.sh to compare
// with goref's `render` of the same chart.
//
//   bench_render_chart <chart folder or .tgz> [repeat]
//   bench_render_chart --json|--lint-json <chart folder or .tgz> [option...]
//
// Renders the chart (repeat times, default once) through RenderChart and
// prints the number of rendered templates, or the error and exit status 1.
// With --json it prints what goref's `render --helm394 --json` prints: a
// JSON object that maps each template's name to its text (for differential
// runs); with --lint-json the same for lint mode (`render --lint --json`).
// After the chart, --json takes helm template's options: -f FILE, --set E,
// --set-string E, --release-name N, --namespace NS, --kube-version V,
// --api-versions A (each but the names and version repeatable).
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "codec/json_text.hpp"
#include "helm/loader.hpp"
#include "helm/render.hpp"
#include "zuziradi/helm.hpp"

namespace {

zuziradi::Result<std::map<std::string, std::string>> renderForLint(const char* path) {
  auto chart = zuziradi::helm::LoadChart(path);
  if (!chart.ok()) return chart.error();
  return zuziradi::helm::RenderForLint(*chart);
}

// helm template's options after the chart, or nullopt for an unknown one.
std::optional<zuziradi::RenderChartOptions> parseOptions(int argc, char** argv, int first) {
  zuziradi::RenderChartOptions options;
  for (int i = first; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    const std::string value = argv[i + 1];
    if (flag == "-f") options.valuesFiles.push_back(value);
    else if (flag == "--set") options.set.push_back(value);
    else if (flag == "--set-string") options.setString.push_back(value);
    else if (flag == "--release-name") options.releaseName = value;
    else if (flag == "--namespace") options.releaseNamespace = value;
    else if (flag == "--kube-version") options.kubeVersion = value;
    else if (flag == "--api-versions") options.apiVersions.push_back(value);
    else return std::nullopt;
  }
  if ((argc - first) % 2 != 0) return std::nullopt;
  return options;
}

int printJson(const char* chart, bool lint, const zuziradi::RenderChartOptions& options) {
  auto rendered = lint ? renderForLint(chart) : zuziradi::RenderChart(chart, options);
  if (!rendered.ok()) {
    std::fprintf(stderr, "%s\n", rendered.error().message().c_str());
    return 1;
  }
  zuziradi::Json out = zuziradi::Json::object();
  for (const auto& [name, text] : *rendered) out[name] = text;
  auto text = zuziradi::codec::EncodeJson(out, 2);
  if (!text.ok()) return 1;
  std::printf("%s\n", text->c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <chart> [repeat] | --json|--lint-json <chart>\n", argv[0]);
    return 2;
  }
  const std::string_view mode = argv[1];
  if (mode == "--json" || mode == "--lint-json") {
    auto options = parseOptions(argc, argv, 3);
    return argc > 2 && options ? printJson(argv[2], mode == "--lint-json", *options) : 2;
  }
  const int repeat = argc > 2 ? std::atoi(argv[2]) : 1;
  std::size_t templates = 0;
  for (int i = 0; i < repeat; ++i) {
    auto rendered = zuziradi::RenderChart(argv[1]);
    if (!rendered.ok()) {
      std::printf("%s\n", rendered.error().message().c_str());
      return 1;
    }
    templates = rendered->size();
  }
  std::printf("%zu\n", templates);
  return 0;
}
