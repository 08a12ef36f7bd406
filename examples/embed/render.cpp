// Renders a chart as `helm template` does, with the user's values: a values
// file and --set expressions given after the chart ("-f FILE", "--set
// EXPR"), then prints every rendered template.
#include <iostream>
#include <string_view>

#include "zuziradi/zuziradi.hpp"

int main(int argc, char** argv) {
  if (argc < 2 || argc % 2 != 0) {
    std::cerr << "usage: render-chart CHART [-f FILE | --set EXPR | --release-name NAME]...\n";
    return 2;
  }
  zuziradi::RenderChartOptions options;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    if (flag == "-f") {
      options.valuesFiles.push_back(argv[i + 1]);
    } else if (flag == "--set") {
      options.set.push_back(argv[i + 1]);
    } else if (flag == "--release-name") {
      options.releaseName = argv[i + 1];
    } else {
      std::cerr << "unknown option " << flag << "\n";
      return 2;
    }
  }
  auto rendered = zuziradi::RenderChart(argv[1], options);
  if (!rendered.ok()) {
    std::cout << "Error: " << rendered.error().message() << "\n";
    return 1;
  }
  for (const auto& [name, text] : *rendered) std::cout << "---\n# Source: " << name << "\n" << text << "\n";
  return 0;
}
