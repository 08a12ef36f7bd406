// Rendering one chart as a whole process, for bench/render.sh to compare
// with goref's `render` of the same chart.
//
//   bench_render_chart <chart folder or .tgz> [repeat]
//
// Renders the chart (repeat times, default once) through RenderChart and
// prints the number of rendered templates, or the error and exit status 1.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "zuziradi/helm.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <chart> [repeat]\n", argv[0]);
    return 2;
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
