// Every chart of the shared corpus renders as Go's text/template with
// Helm's functions renders it (data/render/<chart>.json, or the error text
// in data/render/<chart>.error, recorded with goref).
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>

#include "codec/json_text.hpp"
#include "support/support.hpp"
#include "zuziradi/helm.hpp"

namespace zuziradi::helm {
namespace {

namespace fs = std::filesystem;

// Whether two outputs are the same but for values that are random in every
// render (randAlphaNum and friends, base64 of them): lines may differ only
// in one run of letters, digits, "+", "/" and "=" of the same length.
bool SameButRandom(std::string_view got, std::string_view want, int& masked) {
  auto randomChar = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=';
  };
  while (!got.empty() || !want.empty()) {
    std::size_t gl = got.find('\n'), wl = want.find('\n');
    std::string_view g = got.substr(0, gl), w = want.substr(0, wl);
    got = gl == std::string_view::npos ? std::string_view() : got.substr(gl + 1);
    want = wl == std::string_view::npos ? std::string_view() : want.substr(wl + 1);
    if ((gl == std::string_view::npos) != (wl == std::string_view::npos)) return false;
    if (g == w) continue;
    if (g.size() != w.size()) return false;
    std::size_t from = 0, to = g.size();
    while (g[from] == w[from]) ++from;
    while (g[to - 1] == w[to - 1]) --to;
    // Widen to the whole run, so that a shared first or last character
    // counts as part of it.
    while (from > 0 && randomChar(g[from - 1])) --from;
    while (to < g.size() && randomChar(g[to])) ++to;
    for (std::size_t i = from; i < to; ++i) {
      if (!randomChar(g[i]) || !randomChar(w[i])) return false;
    }
    ++masked;
  }
  return true;
}

TEST(RenderCorpus, EveryChartRendersAsInGo) {
  ZZ_REQUIRE_CORPUS();
  const fs::path recorded = zztest::SourcePath("tests/helm/data/render");
  int charts = 0;
  int masked = 0;
  for (const auto& entry : fs::directory_iterator(zztest::CorpusPath() / "charts")) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    ++charts;
    auto rendered = RenderChart(entry.path().string());
    if (fs::exists(recorded / (name + ".error"))) {
      std::string expected = zztest::ReadFile(recorded / (name + ".error"));
      while (!expected.empty() && expected.back() == '\n') expected.pop_back();
      ASSERT_FALSE(rendered.ok());
      EXPECT_EQ(rendered.error().message(), expected);
      continue;
    }
    ASSERT_TRUE(rendered.ok()) << rendered.error().message();
    auto json = codec::ParseJson(zztest::ReadFile(recorded / (name + ".json")));
    ASSERT_TRUE(json.ok()) << json.error().message();
    std::map<std::string, std::string> expected;
    for (auto it = json->begin(); it != json->end(); ++it) expected.emplace(it.key(), it.value().get<std::string>());
    for (const auto& [file, text] : expected) {
      auto got = rendered->find(file);
      if (got == rendered->end()) {
        ADD_FAILURE() << file << " not rendered";
        continue;
      }
      if (got->second != text && !SameButRandom(got->second, text, masked)) {
        EXPECT_EQ(got->second, text) << file;
      }
    }
    for (const auto& [file, text] : *rendered) {
      EXPECT_TRUE(expected.contains(file)) << file << " rendered but not expected";
    }
  }
  EXPECT_EQ(charts, 60);
  // The random values of the corpus's secrets and test pods.
  EXPECT_LE(masked, 12);
}

}  // namespace
}  // namespace zuziradi::helm
