// "zuziradi convert" of every chart of the shared corpus, folder in and
// .tgz out, checked the way a user would check the Talvo package: its
// metadata against Chart.yaml, the HelmRelease definition through the CRD
// intake, the values schema and the default input against Go's reading of
// values.yaml (data/corpus_values.txtar), and raw/ against the chart folder.
// Charts that Helm's linter refuses fail with the messages of
// data/corpus_lint_failures.txtar.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "codec/json_text.hpp"
#include "codec/yaml.hpp"
#include "e2e/program.hpp"
#include "zuziradi/kube/intake.hpp"

namespace zuziradi::e2e {
namespace {

namespace fs = std::filesystem;


std::map<std::string, std::string> SectionMap(std::string_view file) {
  std::map<std::string, std::string> out;
  for (zztest::Section& s : zztest::ReadSections(zztest::SourcePath(file))) out[s.name] = std::move(s.body);
  return out;
}

// Each corpus chart as Helm's loader reads it: Chart.yaml and the names of
// the files it keeps (recorded from Go for the loader tests).
std::map<std::string, Json> RecordedCharts() {
  std::map<std::string, Json> out;
  for (const auto& [name, body] : SectionMap("tests/helm/data/corpus_values.txt")) {
    auto parsed = codec::ParseFirstJsonValue(body);
    if (parsed.ok()) out[name] = (*parsed)["charts"][0];
  }
  return out;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Where the schema of the definition disagrees with the types of Go's
// values: a text per difference.
void CompareSchema(const Json& values, const Json& props, const std::string& at, std::vector<std::string>& out) {
  static const auto typeOf = [](const Json& v) -> std::string {
    if (v.is_number()) return "number";
    if (v.is_boolean()) return "boolean";
    if (v.is_array()) return "array";
    if (v.is_object()) return "object";
    return "string";  // texts and null
  };
  std::set<std::string> seen;
  for (const auto& [key, value] : values.items()) {
    seen.insert(key);
    const std::string path = at + "." + key;
    if (!props.is_object() || !props.contains(key)) {
      out.push_back(path + ": no schema");
      continue;
    }
    const Json& schema = props[key];
    if (schema.value("type", "") != typeOf(value)) out.push_back(path + ": type " + schema.value("type", ""));
    if (value.is_array()) {
      const std::string item = value.empty() ? "string" : typeOf(value[0]);
      if (!schema.contains("items") || schema["items"].value("type", "") != item) out.push_back(path + ": items");
    }
    if (value.is_object()) CompareSchema(value, schema.value("properties", Json::object()), path, out);
  }
  if (props.is_object()) {
    for (const auto& [key, schema] : props.items()) {
      if (!seen.contains(key)) out.push_back(at + "." + key + ": not in values.yaml");
    }
  }
}

// Every file below root with its content.
std::map<std::string, std::string> FilesBelow(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const std::string& entry : ListTree(root)) {
    if (!entry.ends_with("/")) out[entry] = ReadFile(root / entry);
  }
  return out;
}

Json ParsedYamlFile(const fs::path& path) {
  auto parsed = codec::ParseYaml(ReadFile(path));
  return parsed.ok() ? *parsed : Json(parsed.error().message());
}

TEST(ConvertCorpus, EveryChart) {
  ZZ_REQUIRE_CORPUS();
  const auto loaded = RecordedCharts();
  const auto values = SectionMap("tests/e2e/data/corpus_values.txtar");
  const auto failures = SectionMap("tests/e2e/data/corpus_lint_failures.txtar");
  TempFolder cwd;
  fs::create_directories(cwd.path() / "in");
  std::set<fs::path> charts;
  for (const fs::directory_entry& entry : fs::directory_iterator(zztest::CorpusPath() / "charts")) {
    charts.insert(entry.path());
  }
  int converted = 0;
  for (const fs::path& sourcePath : charts) {
    const fs::directory_entry source(sourcePath);
    const std::string name = source.path().filename().string();
    SCOPED_TRACE(name);
    fs::copy(source.path(), cwd.path() / "in" / name, fs::copy_options::recursive);
    const Outcome outcome = RunProgram({"convert", "-i", "in/" + name, "-o", "out/" + name + ".tgz"}, cwd.path());
    EXPECT_EQ(outcome.err, "");

    if (auto failure = failures.find(name); failure != failures.end()) {
      std::string want = failure->second;
      if (want.ends_with('\n')) want.pop_back();
      // The linter names the chart folder by its absolute path.
      EXPECT_EQ(Replaced(outcome.out, cwd.str(), "$WORK"), kFailed + want + "\n");
      EXPECT_EQ(outcome.status, 1);
      EXPECT_FALSE(fs::exists(cwd.path() / "out" / (name + ".tgz")));
      continue;
    }
    if (outcome.out != kConverted || outcome.status != 0) {
      ADD_FAILURE() << "status " << outcome.status << ": " << outcome.out;
      continue;
    }
    ++converted;

    // Unpacked with the system's tar, as a user would.
    const fs::path unpacked = cwd.path() / "unpacked";
    fs::create_directories(unpacked);
    const std::string tar =
        "tar -xzf '" + (cwd.path() / "out" / (name + ".tgz")).string() + "' -C '" + unpacked.string() + "'";
    ASSERT_EQ(std::system(tar.c_str()), 0);
    const fs::path pkg = unpacked / name;

    // metadata.yaml against Chart.yaml.
    ASSERT_TRUE(loaded.contains(name));
    const Json& chart = loaded.at(name)["metadata"];
    const Json meta = ParsedYamlFile(pkg / "metadata.yaml");
    const std::string chartName = chart.value("name", "");
    EXPECT_EQ(meta.value("name", ""), chartName);
    EXPECT_EQ(meta.value("version", ""), chart.value("version", ""));
    EXPECT_EQ(meta.value("appVersion", ""), chart.value("appVersion", ""));
    EXPECT_EQ(meta.value("alias", ""), chartName + "." + chart.value("version", ""));
    std::string display = chartName;
    if (!display.empty() && display[0] >= 'a' && display[0] <= 'z') display[0] = static_cast<char>(display[0] - 32);
    EXPECT_EQ(meta.value("displayName", ""), display);
    EXPECT_EQ(meta.value("briefDescription", ""), chart.value("description", ""));
    EXPECT_EQ(meta.value("type", ""), "helm");
    const Json maintainers = chart.value("maintainers", Json::array());
    const Json written = meta.value("maintainers", Json::array());
    ASSERT_EQ(written.size(), maintainers.size());
    for (std::size_t i = 0; i < maintainers.size(); ++i) {
      EXPECT_EQ(written[i].value("name", ""), maintainers[i].value("name", ""));
      EXPECT_EQ(written[i].value("email", ""), maintainers[i].value("email", ""));
      EXPECT_FALSE(written[i].contains("url"));
    }
    // The README unless .helmignore leaves it out.
    const Json files = loaded.at(name).value("files", Json::array());
    const bool readme = std::find(files.begin(), files.end(), Json("README.md")) != files.end();
    EXPECT_EQ(meta.value("detail", ""), readme ? ReadFile(source.path() / "README.md") : "");

    // The definition reads back through the CRD intake.
    const std::string crdText = ReadFile(pkg / "manifests/helmrelease_crd.yaml");
    auto crd = IntakeCRD(crdText);
    ASSERT_TRUE(crd.ok()) << crd.error().message();
    EXPECT_EQ(crd->Kind, "HelmRelease");

    // Its values schema has the types of Go's reading of values.yaml.
    ASSERT_TRUE(values.contains(name));
    auto goValues = codec::ParseJson(values.at(name));
    ASSERT_TRUE(goValues.ok()) << goValues.error().message();
    const Json schema = ParsedYamlFile(pkg / "manifests/helmrelease_crd.yaml");
    const Json valuesNode =
        schema["spec"]["versions"][0]["schema"]["openAPIV3Schema"]["properties"]["spec"]["properties"]["values"];
    std::vector<std::string> mismatches;
    CompareSchema(*goValues, valuesNode.value("properties", Json::object()), "values", mismatches);
    EXPECT_TRUE(mismatches.empty()) << ::testing::PrintToString(mismatches);

    // The default input holds the values merged with the sub-charts' values.
    Json merged = *goValues;
    for (const auto& [section, body] : values) {
      if (!section.starts_with(name + "/charts/")) continue;
      auto subValues = codec::ParseJson(body);
      ASSERT_TRUE(subValues.ok());
      const Json subChart = ParsedYamlFile(source.path().parent_path() / section / "Chart.yaml");
      const std::string subName = subChart.value("name", "");
      Json entry = *subValues;
      if (merged.contains(subName) && merged[subName].is_object()) {
        for (const auto& [key, value] : merged[subName].items()) entry[key] = value;
      }
      merged[subName] = entry;
    }
    const Json csd = ParsedYamlFile(pkg / "manifests/helmrelease_csd.yaml");
    auto example = codec::ParseJson(csd["spec"].value("defaultConfiguration", ""));
    ASSERT_TRUE(example.ok()) << example.error().message();
    EXPECT_EQ((*example)["spec"]["values"], merged);
    EXPECT_EQ((*example)["spec"]["name"], chartName);

    // raw/ holds the chart's files as they are.
    EXPECT_EQ(FilesBelow(pkg / "raw"), FilesBelow(source.path()));

    fs::remove_all(unpacked);
  }
  // Every chart the linter does not refuse converts (53 of the 60).
  EXPECT_EQ(converted + failures.size(), charts.size());
  // No temporary folder or archive is left anywhere.
  for (const std::string& entry : ListTree(cwd.path())) {
    EXPECT_EQ(entry.find("temp-"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("compressedPackage"), std::string::npos) << entry;
  }
}

}  // namespace
}  // namespace zuziradi::e2e
