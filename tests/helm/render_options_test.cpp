// RenderChart with the user's values and release: corpus charts with a
// values override file against Helm's output for those values, and the
// options' own failures.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "codec/json_text.hpp"
#include "gostd/strings.hpp"
#include "support/support.hpp"
#include "zuziradi/archive.hpp"
#include "zuziradi/helm.hpp"

namespace zuziradi {
namespace {

// An "out" section may list just some of the chart's files: a file it lacks must come out as it
// does without the override. Either way, each overridden output is compared with something.
TEST(RenderOptions, CorpusChartsWithAValuesOverrideAgreeWithHelm) {
  ZZ_REQUIRE_CORPUS();
  zztest::TempDir dir;
  int cases = 0;
  for (const auto& c : zztest::ReadCases(zztest::SourcePath("tests/helm/data/render_overrides.txtar"), "case")) {
    const std::string chart = (zztest::CorpusPath() / "charts" / gostd::strings::TrimSpace(*zztest::Find(c, "case"))).string();
    const auto overrideFile = dir.path() / "override.yaml";
    // The file is overwritten for each case, so both the options and the RenderChart call have to
    // come before the next turn of the loop.
    zztest::WriteFile(overrideFile, *zztest::Find(c, "values"));
    auto expected = codec::ParseJson(*zztest::Find(c, "out"));
    ASSERT_TRUE(expected.ok()) << chart;

    RenderChartOptions options;
    options.valuesFiles = {overrideFile.string()};
    auto plain = RenderChart(chart);
    auto overridden = RenderChart(chart, options);
    ASSERT_TRUE(plain.ok() && overridden.ok()) << chart;
    // The loop below walks only the overridden outputs, so a file that the override makes
    // disappear is caught here, by the count.
    ASSERT_EQ(plain->size(), overridden->size()) << chart;
    for (const auto& [name, text] : *overridden) {
      auto changed = expected->find(name);
      // Both branches are lvalues of the same type, so this binds to the stored text without a
      // copy. A name found in neither map makes at() throw, which fails the test.
      const std::string& want = changed != expected->end() ? changed->get_ref<const std::string&>() : plain->at(name);
      EXPECT_EQ(text, want) << name;
    }
    ++cases;
  }
  // Without this, a data file that yields no cases would pass with nothing checked.
  EXPECT_GT(cases, 0);
}

TEST(RenderOptions, ReleaseAndCapabilitiesReachTheTemplates) {
  zztest::TempDir dir;
  zztest::WriteFile(dir.path() / "c/Chart.yaml", "apiVersion: v2\nname: c\nversion: 1.0.0\n");
  zztest::WriteFile(dir.path() / "c/values.yaml", "port: 80\n");
  // The placeholders print in the order of the expected line, so a wrong value shows by its
  // position. A revision of 4 with isUpgrade gives "4 false true", and kubeVersion "1.28" is
  // completed to "v1.28.0" with Minor "28".
  zztest::WriteFile(dir.path() / "c/templates/t.yaml",
                    "{{ .Release.Name }} {{ .Release.Namespace }} {{ .Release.Revision }} {{ .Release.IsInstall }} "
                    "{{ .Release.IsUpgrade }} {{ .Capabilities.KubeVersion }} {{ .Capabilities.KubeVersion.Minor }} "
                    "{{ .Capabilities.APIVersions.Has \"example.com/v1\" }} {{ .Values.port }} {{ kindOf .Values.port }} "
                    "{{ .Values.name }}");
  RenderChartOptions options;
  options.releaseName = "web";
  options.releaseNamespace = "prod";
  options.revision = 4;
  options.isUpgrade = true;
  options.kubeVersion = "1.28";
  options.apiVersions = {"example.com/v1"};
  // This replaces the 80 of values.yaml. kindOf then reports int64, the type a number gets from a
  // set expression.
  options.set = {"port=8080"};
  // As a plain set value 007 could be taken for a number; setString keeps the text with its zeros.
  options.setString = {"name=007"};
  auto rendered = RenderChart((dir.path() / "c").string(), options);
  ASSERT_TRUE(rendered.ok()) << rendered.error().message();
  EXPECT_EQ(rendered->at("c/templates/t.yaml"), "web prod 4 false true v1.28.0 28 true 8080 int64 007");
}

TEST(RenderOptions, BadOptionsFailWithHelmsTexts) {
  zztest::TempDir dir;
  zztest::WriteFile(dir.path() / "c/Chart.yaml", "apiVersion: v2\nname: c\nversion: 1.0.0\n");
  const std::string chart = (dir.path() / "c").string();
  const std::string absent = (dir.path() / "absent.yaml").string();
  // Each entry spoils one option and gives the whole message expected for it. The last lambda
  // captures the absent path by reference, which is fine because that string outlives the loop.
  const struct {
    std::function<void(RenderChartOptions&)> set;
    std::string error;
  } cases[] = {
      {[](RenderChartOptions& o) { o.set = {"a.b"}; }, "failed parsing --set data: key map \"a\" has no value"},
      {[](RenderChartOptions& o) { o.setString = {"a[x]=1"}; },
       "failed parsing --set-string data: error parsing index: strconv.Atoi: parsing \"x\": invalid syntax"},
      {[](RenderChartOptions& o) { o.kubeVersion = "one"; }, "invalid kube version 'one': Invalid Semantic Version"},
      {[&](RenderChartOptions& o) { o.valuesFiles = {absent}; }, "open " + absent + ": no such file or directory"},
  };
  for (const auto& c : cases) {
    // Fresh options for each case keep one bad setting from hiding the next.
    RenderChartOptions options;
    c.set(options);
    auto rendered = RenderChart(chart, options);
    ASSERT_FALSE(rendered.ok()) << c.error;
    EXPECT_EQ(rendered.error().message(), c.error);
  }
}

// Expected as `helm lint` gives it for a copy of the chart whose values.yaml
// holds the merged values (goref lint).
TEST(LintOptions, ValuesReachTheSchemaAndTheTemplates) {
  zztest::TempDir dir;
  const auto chart = dir.path() / "c";
  // The icon is set because lint also comments on a chart without one, and the message count below
  // is exact.
  zztest::WriteFile(chart / "Chart.yaml", "apiVersion: v2\nname: c\nversion: 1.0.0\nicon: https://example.com/i.png\n");
  // The minimum of 1 accepts the chart's own replicaCount and rejects the 0 set further down.
  zztest::WriteFile(chart / "values.schema.json", R"({"properties": {"replicaCount": {"type": "integer", "minimum": 1}}})");
  zztest::WriteFile(chart / "values.yaml", "replicaCount: 1\n");
  zztest::WriteFile(chart / "templates/cm.yaml",
                    "apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: {{ required \"need a name\" .Values.name }}\n"
                    "  namespace: {{ .Release.Namespace }}\ndata:\n  replicas: {{ .Values.replicaCount | quote }}\n");
  auto clean = LintChart(chart.string(), LintChartOptions{});
  ASSERT_TRUE(clean.ok());
  // Without a name, required gives "" in lint mode: only the name's form is noted.
  EXPECT_EQ(clean->highest, LintSeverity::Warning);
  ASSERT_EQ(clean->messages.size(), 1u);
  EXPECT_TRUE(clean->messages[0].text.starts_with("object name does not conform to Kubernetes naming requirements"));

  LintChartOptions options;
  // The name satisfies the template, so the earlier warning must vanish, while the 0 breaks the
  // schema. That one breach is reported twice, once for values.yaml and once for templates/ under
  // the chart's name.
  options.set = {"replicaCount=0", "name=web"};
  auto linted = LintChart(chart.string(), options);
  ASSERT_TRUE(linted.ok()) << linted.error().message();
  std::string text;
  for (const LintMessage& m : linted->messages) text += m.String() + "\n";
  // Comparing the joined text fixes the order of the messages and rules out extra ones. The schema
  // texts end in a line break of their own, hence the blank line after each.
  EXPECT_EQ(text,
            "[ERROR] values.yaml: - replicaCount: Must be greater than or equal to 1\n\n"
            "[ERROR] templates/: values don't meet the specifications of the schema(s) in the following chart(s):\n"
            "c:\n- replicaCount: Must be greater than or equal to 1\n\n");

  // An expression that can't be parsed makes LintChart itself fail; it doesn't become a lint
  // message. The assignment also drops the two earlier expressions.
  options.set = {"name"};
  auto bad = LintChart(chart.string(), options);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "failed parsing --set data: key \"name\" has no value");
}

TEST(RenderOptions, AChartArchiveGivenAsBytesRendersAsItsFolder) {
  zztest::TempDir dir;
  const auto chart = dir.path() / "web";
  zztest::WriteFile(chart / "Chart.yaml", "apiVersion: v2\nname: web\nversion: 1.0.0\n");
  zztest::WriteFile(chart / "values.yaml", "replicaCount: 1\n");
  zztest::WriteFile(chart / "templates/d.yaml", "replicas: {{ .Values.replicaCount }} {{ .Release.Name }}\n");
  // The archive is written beside the chart folder, so it becomes part of neither the package nor
  // the folder's rendering.
  const auto packed = dir.path() / "web.tgz";
  ASSERT_TRUE(WrapTgzArchivePackage(chart.string(), packed.string()).ok());
  RenderChartOptions options;
  options.set = {"replicaCount=2"};
  options.releaseName = "r";
  // Only the bytes are passed, so the "web/" in the output names can't come from the archive's
  // file name.
  auto fromBytes = RenderChartArchive(zztest::ReadFile(packed), options);
  auto fromFolder = RenderChart(chart.string(), options);
  ASSERT_TRUE(fromBytes.ok()) << fromBytes.error().message();
  ASSERT_TRUE(fromFolder.ok());
  EXPECT_EQ(*fromBytes, *fromFolder);
  // Equality alone would also hold for two results that are wrong in the same way, so one text is
  // pinned, with both options visible in it.
  EXPECT_EQ(fromBytes->at("web/templates/d.yaml"), "replicas: 2 r\n");
  EXPECT_FALSE(RenderChartArchive("not an archive").ok());
}

}  // namespace
}  // namespace zuziradi
