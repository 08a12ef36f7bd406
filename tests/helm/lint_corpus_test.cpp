// Every chart of the shared corpus lints with the messages recorded in
// data/lint/corpus.txtar (one section a chart, one "[SEVERITY] path: text"
// a message; the chart folder's absolute path written as $CHART).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "gostd/strings.hpp"
#include "helm/lint.hpp"
#include "helm/lint_listing.hpp"
#include "support/support.hpp"

namespace zuziradi::helm {
namespace {

namespace fs = std::filesystem;

using testing::Listing;

TEST(LintCorpus, EveryChartLintsWithItsRecordedMessages) {
  ZZ_REQUIRE_CORPUS();
  std::map<std::string, std::string> expected;
  for (const zztest::Section& s : zztest::ReadSections(zztest::SourcePath("tests/helm/data/lint/corpus.txtar"))) {
    expected.emplace(s.name, s.body);
  }
  // The charts that break an ERROR rule (the data file says which).
  const std::set<std::string> failing = {"dask-distributed",        "eventrouter",        "incubator-chartmuseum",
                                         "incubator-elastic-stack", "incubator-keycloak", "instana-agent",
                                         "spark-history-server"};
  int charts = 0;
  for (const auto& entry : fs::directory_iterator(zztest::CorpusPath() / "charts")) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    ++charts;
    LintResult result = LintChart(entry.path().string());
    EXPECT_EQ(result.highest == LintSeverity::Error, failing.contains(name));
    auto want = expected.find(name);
    std::string got = Listing(result, fs::absolute(entry.path()).lexically_normal().string());
    if (want == expected.end()) {
      ADD_FAILURE() << "no recorded messages; got:\n-- " << name << " --\n" << got;
      continue;
    }
    EXPECT_EQ(got, want->second);
  }
  EXPECT_EQ(charts, 60);
}

}  // namespace
}  // namespace zuziradi::helm
