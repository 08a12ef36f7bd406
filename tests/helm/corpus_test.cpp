// Every chart of the shared corpus loads, and its metadata, file lists and
// computed values match what Go gives (data/corpus_values.txt, recorded
// with goref's chart and chartutil packages).
#include <gtest/gtest.h>

#include <string>

#include "chart_fixtures.hpp"
#include "codec/json_text.hpp"
#include "helm/helm.hpp"
#include "support/support.hpp"

namespace zuziradi::helm {
namespace {

using testing::JsonText;
using testing::MetadataJson;

// Keeps only the names, in loaded order, so file contents are not compared here.
Json Strings(const std::vector<File>& files) {
  Json out = Json::array();
  for (const File& f : files) out.push_back(f.name);
  return out;
}

// One chart of the tree as the recording has it.
Json Describe(const Chart& chart, const Json& values, const std::string& path) {
  // The values come in as a separate argument because the recording holds the computed ones, not
  // the defaults stored in the chart.
  Json out = Json::object();
  out["path"] = path;
  out["metadata"] = codec::ToJsonValue(chart.metadata);
  out["templates"] = Strings(chart.templates);
  out["files"] = Strings(chart.files);
  out["values"] = codec::CopyJson(values);
  return out;
}

// Lists a chart before its dependencies and goes down each one in turn. The test compares by
// index, so this order has to match the recording. Each subchart gets its own part of the parent's
// values and a path such as "parent/child".
void DescribeTree(const Chart& chart, const Json& values, const std::string& path, Json& out) {
  out.push_back(Describe(chart, values, path));
  for (const Chart& sub : chart.Dependencies()) {
    DescribeTree(sub, ChartValues(values, sub.Name()), path + "/" + sub.Name(), out);
  }
}

TEST(CorpusTest, ChartsLoadWithHelmValues) {
  ZZ_REQUIRE_CORPUS();
  auto sections = zztest::ReadSections(zztest::SourcePath("tests/helm/data/corpus_values.txt"));
  // The exact number makes a shortened recording fail instead of testing fewer charts.
  ASSERT_EQ(sections.size(), 60u);
  for (const auto& section : sections) {
    SCOPED_TRACE(section.name);
    auto recorded = codec::ParseJson(section.body);
    ASSERT_TRUE(recorded.ok()) << recorded.error().message();
    auto chart = LoadChart((zztest::CorpusPath() / "charts" / section.name).string());
    ASSERT_TRUE(chart.ok()) << chart.error().message();
    auto values = ComputeValues(*chart, Json::object());
    ASSERT_TRUE(values.ok()) << values.error().message();
    Json charts = Json::array();
    DescribeTree(*chart, *values, chart->Name(), charts);
    const Json& expected = (*recorded)["charts"];
    // Stops on a different number of charts, since the loop indexes both lists with the same i.
    ASSERT_EQ(charts.size(), expected.size());
    for (std::size_t i = 0; i < charts.size(); ++i) {
      for (const char* part : {"path", "metadata", "templates", "files", "values"}) {
        // JsonText sorts the keys, so their order cannot cause a difference. Comparing part by
        // part lets a failure name the chart and what differs in it.
        EXPECT_EQ(JsonText(charts[i][part]), JsonText(expected[i][part])) << charts[i]["path"] << " " << part;
      }
    }
  }
}

}  // namespace
}  // namespace zuziradi::helm
