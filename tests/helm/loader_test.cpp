// Chart loading from folders and archives: file classification, .helmignore,
// sub-charts, Chart.yaml decoding, and the load errors with Helm's texts.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "chart_fixtures.hpp"
#include "helm/helm.hpp"
#include "support/support.hpp"

namespace zuziradi::helm {
namespace {

using testing::ArchivePath;
using testing::ChartFiles;
using testing::ChartYaml;
using testing::ErrorText;
using testing::JsonText;
using testing::MetadataJson;
using testing::Names;
using testing::WriteChart;
namespace fs = std::filesystem;

// Loads one folder that holds a file of each kind the loader tells apart, then checks where each
// ended up, how the sub-chart links to its parent, and that these links survive a copy and a move.
// The two Chart.yaml files under charts/_skipped and charts/.hidden are broken YAML on purpose:
// the load would fail if either folder were taken for a sub-chart.
TEST(LoadDirTest, ClassifiesFilesAndLoadsSubcharts) {
  zztest::TempDir dir;
  WriteChart(dir.path(), {
                             {"Chart.yaml", ChartYaml("top")},
                             {"values.yaml", "replicas: 3\nsub:\n  port: 1\n"},
                             {"values.schema.json", "{}"},
                             {"Chart.lock", "generated: \"2022-01-31T10:00:00.5+02:00\"\ndigest: sha256:x\n"},
                             {"templates/a/x.yaml", "x"},
                             {"templates/a.yaml", "a"},
                             {"templates/_helpers.tpl", "h"},
                             {"templates/NOTES.txt", "n"},
                             {"crds/c.YAML", "kind: CustomResourceDefinition"},
                             {"crds/notes.txt", "n"},
                             {"README.md", "readme"},
                             {"files/values.yaml", "v"},
                             {"charts/sub/Chart.yaml", ChartYaml("sub", "0.1.0")},
                             {"charts/sub/templates/s.yaml", "s"},
                             {"charts/sub/crds/d.json", "{}"},
                             {"charts/sub/.helmignore", "*.yaml"},
                             {"charts/sub-0.1.0.tgz.prov", "signature"},
                             {"charts/_skipped/Chart.yaml", "not: [loaded"},
                             {"charts/.hidden/Chart.yaml", "not: [loaded"},
                         });
  auto chart = LoadChart(dir.str());
  ASSERT_TRUE(chart.ok()) << chart.error().message();
  // Walk order: each folder's names in byte order, a folder where it sorts.
  EXPECT_EQ(Names(chart->templates),
            "templates/NOTES.txt, templates/_helpers.tpl, templates/a/x.yaml, templates/a.yaml");
  // Chart.yaml, values.yaml, the schema and the lock have fields of their own and are left out
  // here, but files/values.yaml is an ordinary file because only the top-level name is special.
  // The .prov file stays with the parent instead of being unpacked as a sub-chart.
  EXPECT_EQ(Names(chart->files),
            "README.md, charts/sub-0.1.0.tgz.prov, crds/c.YAML, crds/notes.txt, files/values.yaml");
  // raw keeps all 19 files written above, those of the sub-chart and of the two skipped folders
  // included, so it is larger than templates and files together.
  EXPECT_EQ(chart->raw.size(), 19u);
  EXPECT_EQ(JsonText(chart->values), R"({"replicas":3,"sub":{"port":1}})");
  // Numbers are held as floating point, as Go decodes JSON numbers, even where the text is a whole
  // number. JsonText prints 3 either way, so only this line catches a change to integers.
  EXPECT_TRUE(chart->values["replicas"].is_number_float());
  EXPECT_EQ(chart->schema, "{}");
  ASSERT_TRUE(chart->lock.has_value());
  EXPECT_EQ(chart->lock->Digest, "sha256:x");
  // The timestamp keeps its source text, with the fraction and the +02:00 offset, and is not
  // rewritten to UTC.
  EXPECT_EQ(chart->lock->Generated.text, "2022-01-31T10:00:00.5+02:00");
  EXPECT_TRUE(chart->IsRoot());
  EXPECT_EQ(chart->ChartFullPath(), "top");

  ASSERT_EQ(chart->Dependencies().size(), 1u);
  const Chart& sub = chart->Dependencies()[0];
  EXPECT_FALSE(sub.IsRoot());
  // The parent link is a pointer to the chart inside the result object, so it has to be right
  // after the loaded chart has reached its final place.
  EXPECT_EQ(sub.Parent(), &*chart);
  // The full path joins the names with "/charts/", while ChartPath joins them with a dot.
  EXPECT_EQ(sub.ChartFullPath(), "top/charts/sub");
  EXPECT_EQ(sub.ChartPath(), "top.sub");
  // A sub-chart's .helmignore is one of its files, not a rule set.
  EXPECT_EQ(Names(sub.templates), "templates/s.yaml");
  EXPECT_EQ(Names(sub.files), ".helmignore, crds/d.json");
  EXPECT_TRUE(sub.values.is_null());

  std::vector<std::string> crds;
  for (const CRD& crd : chart->CRDObjects()) crds.push_back(crd.filename);
  // The parent's CRDs come before the sub-chart's, each under its chart's full path. The extension
  // is matched without regard to case, so c.YAML counts, and crds/notes.txt is left out although
  // it lies in the same folder.
  EXPECT_EQ(crds, (std::vector<std::string>{"top/crds/c.YAML", "top/charts/sub/crds/d.json"}));

  // Copies keep their own parent links.
  Chart copy = *chart;
  // A plain member-wise copy would leave the sub-chart pointing at the chart it was copied from,
  // which breaks as soon as that one is gone. The move below has the same duty towards its new
  // address.
  EXPECT_EQ(copy.Dependencies()[0].Parent(), &copy);
  Chart moved = std::move(copy);
  EXPECT_EQ(moved.Dependencies()[0].Parent(), &moved);
  EXPECT_EQ(moved.Dependencies()[0].ChartFullPath(), "top/charts/sub");
}

// What a chart folder with a .helmignore loads: templates and files, or
// the load error.
struct IgnoreLoadCase {
  const char* name;
  ChartFiles files;
  // Names of the top chart's templates, joined with ", ". Rows that expect an error leave it
  // empty, and it is not compared for them.
  std::string templates;
  // Either the names of the top chart's other files or, after the prefix "error: ", the text of
  // the load error.
  std::string files_or_error;
};

TEST(LoadDirTest, AppliesHelmignore) {
  // In the first row the rule for charts/sub/templates/x.yaml must leave the top chart's
  // templates/x.yaml alone, which shows that paths are matched from the top folder. In the
  // negation row "!README.md" ignores Chart.yaml too, since that name does not match, and so the
  // load ends with a missing Chart.yaml.
  const IgnoreLoadCase cases[] = {
      {"rules apply to whole paths, sub-charts included",
       {{".helmignore", "*.bak\ndocs/\ncharts/sub/templates/x.yaml\n"},
        {"Chart.yaml", ChartYaml("top")},
        {"a.bak", ""},
        {"docs/a.md", ""},
        {"templates/x.yaml", ""},
        {"charts/sub/Chart.yaml", ChartYaml("sub")},
        {"charts/sub/templates/x.yaml", ""}},
       "templates/x.yaml",
       ".helmignore"},
      {"hidden files directly in templates/ only",
       {{"Chart.yaml", ChartYaml("top")},
        {"templates/.hidden", ""},
        {"templates/sub/.hidden", ""},
        {"templates/.folder/x.yaml", ""}},
       "templates/sub/.hidden",
       ""},
      {"a negation ignores everything it does not match",
       {{".helmignore", "!README.md\n"}, {"Chart.yaml", ChartYaml("top")}, {"README.md", ""}},
       "",
       "error: Chart.yaml file is missing"},
      {"a double star fails the load",
       {{".helmignore", "docs/**\n"}, {"Chart.yaml", ChartYaml("top")}},
       "",
       "error: double-star (**) syntax is not supported"},
      {"a malformed pattern fails the load",
       {{".helmignore", "[x\n"}, {"Chart.yaml", ChartYaml("top")}},
       "",
       "error: syntax error in pattern"},
  };
  for (const IgnoreLoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    zztest::TempDir dir;
    WriteChart(dir.path(), c.files);
    auto chart = LoadChart(dir.str());
    if (c.files_or_error.starts_with("error: ")) {
      // Drops the 7 characters of "error: " and compares the rest as the whole message.
      EXPECT_EQ(ErrorText(chart), c.files_or_error.substr(7));
      continue;
    }
    ASSERT_TRUE(chart.ok()) << chart.error().message();
    EXPECT_EQ(Names(chart->templates), c.templates);
    EXPECT_EQ(Names(chart->files), c.files_or_error);
  }
}

// Each row writes a small chart and compares the complete error text, so the wording, the quoting
// and the order of the checks are all fixed here. When a chart breaks several rules, only the
// first one found is reported.
TEST(LoadDirTest, ReportsLoadErrorsWithHelmTexts) {
  struct ErrorCase {
    const char* name;
    ChartFiles files;
    std::string error;
  };
  // The rows about requirements.lock and requirements.yaml need a v1 chart, the kind that keeps
  // its dependencies in those files instead of in Chart.yaml.
  const std::string v1 = "apiVersion: v1\nname: top\nversion: 1.0.0\n";
  // A lone requirements.lock is enough to get past the missing Chart.yaml check, and then
  // apiVersion is what validation misses first. A Chart.yaml without apiVersion does not fail that
  // way: the next row gets as far as the name. The version 72445e2 is read as the number 7244500
  // and turned back into text as 7.2445e+06, which is not SemVer. Errors in sub-charts gain one
  // "error unpacking ... in ..." prefix a level, the outermost first.
  const ErrorCase cases[] = {
      {"no Chart.yaml", {{"values.yaml", "a: 1\n"}}, "Chart.yaml file is missing"},
      {"only a lock file", {{"requirements.lock", ""}}, "validation: chart.metadata.apiVersion is required"},
      {"no name", {{"Chart.yaml", "version: 1.0.0\n"}}, "validation: chart.metadata.name is required"},
      {"no version", {{"Chart.yaml", "name: top\n"}}, "validation: chart.metadata.version is required"},
      {"bad version",
       {{"Chart.yaml", "name: top\nversion: 1.2.3.4\n"}},
       R"(validation: chart.metadata.version "1.2.3.4" is invalid)"},
      {"a float version that is no longer SemVer",
       {{"Chart.yaml", "name: top\nversion: 72445e2\n"}},
       R"(validation: chart.metadata.version "7.2445e+06" is invalid)"},
      {"bad type",
       {{"Chart.yaml", "name: top\nversion: 1.0.0\ntype: Library\n"}},
       "validation: chart.metadata.type must be application or library"},
      {"bad alias",
       {{"Chart.yaml", "name: top\nversion: 1.0.0\ndependencies:\n- name: db\n  alias: my.db\n"}},
       R"(validation: dependency "db" has disallowed characters in the alias)"},
      {"null maintainer",
       {{"Chart.yaml", "name: top\nversion: 1.0.0\nmaintainers:\n- null\n"}},
       "validation: maintainers must not contain empty or null nodes"},
      {"Chart.yaml syntax",
       {{"Chart.yaml", "name: [\n"}},
       "cannot load Chart.yaml: error converting YAML to JSON: yaml: line 1: did not find expected node content"},
      {"Chart.yaml field type",
       {{"Chart.yaml", "name: top\nversion: 1.0.0\nmaintainers: someone\n"}},
       "cannot load Chart.yaml: error unmarshaling JSON: while decoding JSON: json: cannot unmarshal string into Go "
       "struct field Metadata.maintainers of type []*chart.Maintainer"},
      {"Chart.yaml not a map",
       {{"Chart.yaml", "- a\n"}},
       "cannot load Chart.yaml: error unmarshaling JSON: while decoding JSON: json: cannot unmarshal array into Go "
       "value of type chart.Metadata"},
      {"values.yaml a scalar",
       {{"Chart.yaml", ChartYaml("top")}, {"values.yaml", "name= \"value\"\n"}},
       "cannot load values.yaml: error unmarshaling JSON: while decoding JSON: json: cannot unmarshal string into Go "
       "value of type map[string]interface {}"},
      {"values.yaml NaN",
       {{"Chart.yaml", ChartYaml("top")}, {"values.yaml", "a: [1, .nan]\n"}},
       "cannot load values.yaml: error converting YAML to JSON: json: unsupported value: NaN"},
      {"values.yaml syntax",
       {{"Chart.yaml", ChartYaml("top")}, {"values.yaml", "a: b: c\n"}},
       "cannot load values.yaml: error converting YAML to JSON: yaml: mapping values are not allowed in this context"},
      {"Chart.lock date without time",
       {{"Chart.yaml", ChartYaml("top")}, {"Chart.lock", "generated: 2022-01-31\n"}},
       R"(cannot load Chart.lock: error unmarshaling JSON: while decoding JSON: parsing time "\"2022-01-31\"" as )"
       R"("\"2006-01-02T15:04:05Z07:00\"": cannot parse "\"" as "T")"},
      {"Chart.lock month",
       {{"Chart.yaml", ChartYaml("top")}, {"Chart.lock", "generated: 2022-13-01T00:00:00Z\n"}},
       R"(cannot load Chart.lock: error unmarshaling JSON: while decoding JSON: parsing time )"
       R"("\"2022-13-01T00:00:00Z\"": month out of range)"},
      {"requirements.lock day",
       {{"Chart.yaml", v1}, {"requirements.lock", "generated: 2022-02-30T10:00:00Z\n"}},
       R"(cannot load requirements.lock: error unmarshaling JSON: while decoding JSON: parsing time )"
       R"("\"2022-02-30T10:00:00Z\"": day out of range)"},
      {"Chart.lock number",
       {{"Chart.yaml", ChartYaml("top")}, {"Chart.lock", "generated: 5\n"}},
       R"(cannot load Chart.lock: error unmarshaling JSON: while decoding JSON: parsing time "5" as )"
       R"("\"2006-01-02T15:04:05Z07:00\"": cannot parse "5" as "\"")"},
      {"requirements.yaml field type",
       {{"Chart.yaml", v1}, {"requirements.yaml", "dependencies: db\n"}},
       "cannot load requirements.yaml: error unmarshaling JSON: while decoding JSON: json: cannot unmarshal string "
       "into Go struct field Metadata.dependencies of type []*chart.Dependency"},
      {"stray file in charts/",
       {{"Chart.yaml", ChartYaml("top")}, {"charts/README.md", "x"}},
       "error unpacking README.md in top: Chart.yaml file is missing"},
      {"a folder named like an archive",
       {{"Chart.yaml", ChartYaml("top")}, {"charts/db.tgz/Chart.yaml", ChartYaml("db")}},
       "error unpacking tar in top: expected db.tgz, got db.tgz/Chart.yaml"},
      {"not an archive",
       {{"Chart.yaml", ChartYaml("top")}, {"charts/db.tgz", "plain text"}},
       "error unpacking db.tgz in top: gzip: invalid header"},
      {"nested sub-chart errors",
       {{"Chart.yaml", ChartYaml("top")},
        {"charts/a/Chart.yaml", ChartYaml("a")},
        {"charts/a/charts/b/Chart.yaml", "name: b\napiVersion: v2\n"}},
       "error unpacking a in top: error unpacking b in a: validation: chart.metadata.version is required"},
      {"a deeper archive key error is wrapped",
       {{"Chart.yaml", ChartYaml("top")}, {"charts/a/Chart.yaml", ChartYaml("a")}, {"charts/a/charts/b.tgz/x", ""}},
       "error unpacking a in top: error unpacking tar in a: expected b.tgz, got b.tgz/x"},
      {"the parent is validated first",
       {{"Chart.yaml", "name: top\n"}, {"charts/a/values.yaml", "x"}},
       "validation: chart.metadata.version is required"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    zztest::TempDir dir;
    WriteChart(dir.path(), c.files);
    EXPECT_EQ(ErrorText(LoadChart(dir.str())), c.error);
  }
}

// Builds charts nested one level too deep, checks that the load is refused, then removes the
// deepest chart and checks that the rest loads. Both sides of the limit are covered by the same
// tree.
TEST(LoadDirTest, BoundsSubchartNesting) {
  zztest::TempDir dir;
  std::string path;
  ChartFiles files;
  // The top chart is level 0, so with the limit of 64 the loop writes levels 0 to 65, and level 65
  // is the one too many.
  for (int level = 0; level <= kMaxChartDepth + 1; ++level) {
    files.push_back({path + "Chart.yaml", ChartYaml("c")});
    // Grows after the file is added, so at the end the path is one "charts/c/" longer than the
    // deepest chart's own. Cutting 9 characters, the length of that piece, gives the folder to
    // remove.
    path += "charts/c/";
  }
  WriteChart(dir.path(), files);
  std::string error = ErrorText(LoadChart(dir.str()));
  // Only the end is compared, because every level on the way out puts its own prefix in front of
  // the message.
  EXPECT_TRUE(error.ends_with("error unpacking c in c: sub-charts nest more than 64 levels deep")) << error;
  // Without the deepest chart, 64 levels below the top, it loads.
  fs::remove_all(dir.path() / path.substr(0, path.size() - 9));
  EXPECT_TRUE(LoadChart(dir.str()).ok());
}

// Covers the YAML 1.1 readings and number formats that change a value on its way into a chart.
// Both files start with a byte-order mark, which must not become part of the first key.
TEST(LoadDirTest, DecodesChartYamlAndValuesAsHelm) {
  // Expectations recorded from goref's chart loader and Go's JSON writer.
  zztest::TempDir dir;
  WriteChart(dir.path(), {{"Chart.yaml",
                           "\xEF\xBB\xBF"
                           "apiVersion: v2\nname: c1\nversion: 1.0\nappVersion: 1.10\n"
                           "description: \"multi\\tline\\u0007x\"\nkeywords: [1, true, 2.50]\n"
                           "annotations:\n  a: 1\n  b: yes\ny: 3\nVERSION: 1.0\n"},
                          {"values.yaml",
                           "\xEF\xBB\xBF"
                           "y: 1\nbig: 12345678901234567890\nn: 0755\nhex: 0x1F\nf: 1e3\ns: \"1.10\"\n"
                           "d: 2022-01-01\non: yes\nempty:\nlist: [1, a, null]\n---\nsecond: 1\n"}});
  auto chart = LoadChart(dir.str());
  ASSERT_TRUE(chart.ok()) << chart.error().message();
  // Text fields given as other scalars are converted by value, not by spelling: 1.0 becomes "1",
  // 1.10 becomes "1.1", 2.50 becomes "2.5" and yes becomes "true". In the description the tab
  // turns into a space and the control character U+0007 is dropped.
  EXPECT_EQ(MetadataJson(chart->metadata),
            R"({"annotations":{"a":"1","b":"true"},"apiVersion":"v2","appVersion":"1.1","description":"multi linex",)"
            R"("keywords":["1","true","2.5"],"name":"c1","version":"1"})");
  // The keys y and on both read as true and end up as one key "true", where the later value wins;
  // n reads as false. 0755 is octal, 7*64 + 5*8 + 5 = 493, and 0x1F is 31. The big integer keeps
  // only the digits a double can hold. What follows the "---" line is not read.
  EXPECT_EQ(JsonText(chart->values),
            R"({"big":12345678901234567000,"d":"2022-01-01","empty":null,"f":1000,"false":493,"hex":31,)"
            R"("list":[1,"a",null],"s":"1.10","true":true})");
  auto values = ComputeValues(*chart, Json::object());
  ASSERT_TRUE(values.ok()) << values.error().message();
  // Computing the values drops the key "empty", whose value is null, but keeps the null inside the
  // list, so list positions do not shift.
  EXPECT_EQ(JsonText(*values), R"({"big":12345678901234567000,"d":"2022-01-01","f":1000,"false":493,"hex":31,)"
                               R"("list":[1,"a",null],"s":"1.10","true":true})");
}

TEST(LoadDirTest, EmptyValuesFileHasNoValues) {
  // No text, only a comment, an explicit null and an empty document all decode to null, which is
  // accepted here while another scalar is a load error.
  for (const char* text : {"", "# only a comment\n", "null\n", "---\n"}) {
    zztest::TempDir dir;
    WriteChart(dir.path(), {{"Chart.yaml", ChartYaml("top")}, {"values.yaml", text}});
    auto chart = LoadChart(dir.str());
    ASSERT_TRUE(chart.ok()) << chart.error().message();
    EXPECT_TRUE(chart->values.is_null()) << text;
    // The text is kept even when it decodes to nothing, so an empty values.yaml leaves a trace
    // that the null in values cannot give.
    EXPECT_TRUE(chart->valuesText.has_value());
  }
}

// Without an apiVersion the chart counts as v1, and then requirements.yaml replaces the
// dependencies listed in Chart.yaml: "ignored" is gone and only "db" is left. Both requirements
// files also stay among the chart's files, and no warning is given.
TEST(LoadDirTest, ReadsRequirementsOfV1Charts) {
  zztest::TempDir dir;
  WriteChart(dir.path(), {{"Chart.yaml", "name: top\nversion: 1.0.0\ndependencies:\n- name: ignored\n"},
                          {"requirements.yaml", "dependencies:\n- name: db\n  version: ~1.2\n  tags: [back, 1]\n"},
                          {"requirements.lock", "generated: \"2021-06-15T13:57:31Z\"\ndigest: x\ndependencies: []\n"}});
  Warnings warnings;
  auto chart = LoadChart(dir.str(), &warnings);
  ASSERT_TRUE(chart.ok()) << chart.error().message();
  EXPECT_EQ(chart->metadata.APIVersion, "v1");
  ASSERT_EQ(chart->metadata.Dependencies.size(), 1u);
  EXPECT_EQ(chart->metadata.Dependencies[0]->Name, "db");
  EXPECT_EQ(chart->metadata.Dependencies[0]->Tags, (List<std::string>{"back", "1"}));
  EXPECT_EQ(Names(chart->files), "requirements.lock, requirements.yaml");
  ASSERT_TRUE(chart->lock.has_value());
  EXPECT_TRUE(warnings.empty());

  // In a v2 chart requirements.yaml is still read for its dependency, but it is kept out of the
  // chart's files and a warning asks to move the entries.
  zztest::TempDir v2;
  WriteChart(v2.path(), {{"Chart.yaml", ChartYaml("top")}, {"requirements.yaml", "dependencies:\n- name: db\n"}});
  chart = LoadChart(v2.str(), &warnings);
  ASSERT_TRUE(chart.ok()) << chart.error().message();
  EXPECT_EQ(Names(chart->files), "");
  EXPECT_EQ(chart->metadata.Dependencies.size(), 1u);
  // The same list served the v1 load, which added nothing, so it must hold exactly this one
  // warning.
  EXPECT_EQ(warnings, (Warnings{"Warning: Dependencies are handled in Chart.yaml since apiVersion \"v2\". We "
                                "recommend migrating dependencies to Chart.yaml."}));
}

// Links one file and one folder from outside the chart. The linked content loads under the path of
// the link, not of its target, and each link adds a warning.
TEST(LoadDirTest, FollowsSymbolicLinks) {
  zztest::TempDir outside;
  zztest::WriteFile(outside.path() / "shared.yaml", "kind: Shared\n");
  zztest::WriteFile(outside.path() / "lib/templates/_lib.tpl", "lib");
  zztest::TempDir dir;
  WriteChart(dir.path(), {{"Chart.yaml", ChartYaml("top")}});
  fs::create_directories(dir.path() / "templates");
  fs::create_symlink(outside.path() / "shared.yaml", dir.path() / "templates/shared.yaml");
  fs::create_directory_symlink(outside.path() / "lib/templates", dir.path() / "templates/lib");
  Warnings warnings;
  auto chart = LoadChart(dir.str(), &warnings);
  ASSERT_TRUE(chart.ok()) << chart.error().message();
  EXPECT_EQ(Names(chart->templates), "templates/lib/_lib.tpl, templates/shared.yaml");
  // Index 1 is shared.yaml by the order checked above; its data is the target's content.
  EXPECT_EQ(chart->templates[1].data, "kind: Shared\n");
  ASSERT_EQ(warnings.size(), 2u);
  // Warnings come in walk order, so the folder lib is first. The target is written in canonical
  // form, so the expected text must resolve it too: the temporary folder may itself lie behind a
  // link.
  EXPECT_EQ(warnings[0], "found symbolic link in path: " + dir.str() + "/templates/lib resolves to " +
                             fs::canonical(outside.path() / "lib/templates").string() +
                             ". Contents of linked file included and used");
}

TEST(LoadDirTest, RefusesBrokenLinksLoopsAndIrregularFiles) {
  {
    zztest::TempDir dir;
    WriteChart(dir.path(), {{"Chart.yaml", ChartYaml("top")}});
    // The relative target is resolved from the folder that holds the link, and the error names
    // both the link and the path that was not found.
    fs::create_symlink("missing.yaml", dir.path() / "broken.yaml");
    EXPECT_EQ(ErrorText(LoadChart(dir.str())), "error evaluating symlink " + dir.str() + "/broken.yaml: lstat " +
                                                   dir.str() + "/missing.yaml: no such file or directory");
  }
  {
    zztest::TempDir dir;
    WriteChart(dir.path(), {{"Chart.yaml", ChartYaml("top")}, {"templates/x.yaml", ""}});
    // From templates/up, ".." is the chart folder itself, so following the link would walk
    // templates/up/templates/up and so on without end. The file templates/x.yaml is there only so
    // that the folder exists before the link is made.
    fs::create_directory_symlink("..", dir.path() / "templates/up");
    EXPECT_EQ(ErrorText(LoadChart(dir.str())),
              "error evaluating symlink " + dir.str() + "/templates/up: too many levels of symbolic links");
  }
  {
    zztest::TempDir dir;
    WriteChart(dir.path(), {{"Chart.yaml", ChartYaml("top")}});
    // Opening a FIFO for reading normally waits for a writer, and none comes here. The loader has
    // to look at the file type before it opens the file, or this test would hang.
    ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(ErrorText(LoadChart(dir.str())),
              "cannot load irregular file " + dir.str() + "/pipe as it has file mode type bits set");
  }
  EXPECT_EQ(ErrorText(LoadChart("/nonexistent/chart")), "stat /nonexistent/chart: no such file or directory");
}

TEST(LoadArchiveTest, LoadsArchivesAndNestedArchives) {
  auto chart = LoadChart(ArchivePath("nested.tgz").string());
  ASSERT_TRUE(chart.ok()) << chart.error().message();
  // The archive's base folder is stripped from the names, and the nested archive stays in raw as
  // one packed file although it is loaded as a sub-chart as well.
  EXPECT_EQ(Names(chart->raw), "Chart.yaml, charts/db-2.0.0.tgz, values.yaml");
  ASSERT_EQ(chart->Dependencies().size(), 1u);
  // The sub-chart's name is its Chart.yaml's, whatever its archive and folder are named.
  EXPECT_EQ(chart->Dependencies()[0].ChartFullPath(), "mychart/charts/db");
  EXPECT_EQ(JsonText(chart->Dependencies()[0].values), R"({"port":5432})");

  // The same through a folder whose charts/ holds the archive.
  zztest::TempDir dir;
  WriteChart(dir.path(), {{"Chart.yaml", ChartYaml("top")}});
  auto files = LoadArchiveFiles(zztest::ReadFile(ArchivePath("nested.tgz")));
  ASSERT_TRUE(files.ok()) << files.error().message();
  // Index 1 is charts/db-2.0.0.tgz in the order checked above. Its bytes are written out
  // unchanged, so the folder chart gets the same packed sub-chart.
  zztest::WriteFile(dir.path() / "charts/db-2.0.0.tgz", files->at(1).data);
  chart = LoadChart(dir.str());
  ASSERT_TRUE(chart.ok()) << chart.error().message();
  EXPECT_EQ(chart->Dependencies()[0].ChartFullPath(), "top/charts/db");
}

// Each test archive and what loading it gives: the chart's file names, or
// the error. Recorded from Go's gzip and tar readers with Helm's entry
// checks, except the link and limit rows, which Helm accepts.
TEST(LoadArchiveTest, ChecksEntriesAsHelm) {
  // Link targets are judged by where they lead. A symbolic link counts from its own folder, so
  // "../../etc/passwd" in mychart/templates climbs past mychart; a hard link counts from the
  // archive's root, and "mychart/../../etc/passwd" leaves it as well. Names are expected in
  // archive order, not sorted, and without the base folder.
  const std::pair<const char*, std::string> cases[] = {
      {"ok.tgz", "Chart.yaml, values.yaml, templates/" + std::string(120, 'x') + ".yaml"},
      {"backslash.tgz", "Chart.yaml, templates/a.yaml"},
      // GNU long names and link targets; an old-style entry named "sub/" is a folder.
      {"gnu.tgz", "Chart.yaml, templates/" + std::string(110, 'g') + ".yaml, templates/" + std::string(110, 'l')},
      {"symlink-in.tgz", "Chart.yaml, templates/l"},
      {"absolute.tgz", "error: chart illegally contains absolute paths"},
      {"root-chart-yaml.tgz", R"(error: chart illegally contains content outside the base directory: "Chart.yaml")"},
      {"traversal.tgz", "error: chart illegally references parent directory"},
      {"drive.tgz", "error: chart contains illegally named files"},
      {"chart-yaml-folder.tgz", "error: chart yaml not in base directory"},
      {"no-files.tgz", "error: no files in chart archive"},
      {"truncated.tgz", "error: unexpected EOF"},
      {"bad-checksum.tgz", "error: archive/tar: invalid tar header"},
      {"symlink-out.tgz",
       R"(error: chart illegally contains a link outside the base directory: "mychart/templates/l" -> "../../etc/passwd")"},
      {"hardlink-out.tgz",
       R"(error: chart illegally contains a link outside the base directory: "mychart/x" -> "mychart/../../etc/passwd")"},
      {"bomb.tgz", "error: archive file exceed 4M"},
      {"many-entries.tgz", "error: archive file holds more than 1024 entries"},
  };
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE(name);
    // Reads and checks the entries only, without decoding a chart, so a row can hold files that
    // would not make a valid one.
    auto files = LoadArchiveFiles(zztest::ReadFile(ArchivePath(name)));
    if (expected.starts_with("error: ")) {
      EXPECT_EQ(ErrorText(files), expected.substr(7));
      continue;
    }
    ASSERT_TRUE(files.ok()) << files.error().message();
    EXPECT_EQ(Names(*files), expected);
  }
  // The full load of two of the archives, for what the list of names cannot show: the content of
  // the files and the chart's name.
  auto ok = LoadArchive(zztest::ReadFile(ArchivePath("ok.tgz")));
  ASSERT_TRUE(ok.ok()) << ok.error().message();
  EXPECT_EQ(ok->raw[1].data, "a: 1\n");  // the byte-order mark removed
  EXPECT_EQ(ok->Name(), "mychart");
  auto linked = LoadArchive(zztest::ReadFile(ArchivePath("symlink-in.tgz")));
  ASSERT_TRUE(linked.ok()) << linked.error().message();
  EXPECT_EQ(linked->templates[0].data, "");  // links load as empty files
}

TEST(LoadArchiveTest, NamesWhatANonArchiveSeemsToBe) {
  // The message quotes the path as it was passed to LoadChart, so it is put together at run time.
  auto text = [](const std::string& path, std::string_view rest) { return "file '" + path + "' " + std::string(rest); };
  // The last row gets past the check of the content type and fails only in the gzip reader, which
  // is why its message carries the reader's error as details.
  const std::pair<const char*, const char*> cases[] = {
      {"text.tgz", "does not appear to be a gzipped archive; got 'text/plain; charset=utf-8'"},
      // Short files are sniffed with Helm's zero-filled 512-byte buffer.
      {"not-gzip.tgz", "does not appear to be a gzipped archive; got 'application/octet-stream'"},
      {"empty.tgz", "does not appear to be a gzipped archive; got 'application/octet-stream'"},
      {"chart.yaml", "seems to be a YAML file, but expected a gzipped archive"},
      {"bad-gzip-header.tgz", "does not appear to be a valid chart file (details: gzip: invalid header)"},
  };
  for (const auto& [name, expected] : cases) {
    std::string path = ArchivePath(name).string();
    EXPECT_EQ(ErrorText(LoadChart(path)), text(path, expected)) << name;
  }
  // An empty name gives the archive folder itself. LoadChart would load a folder as a chart, so
  // the archive loader is called directly to reach its own refusal.
  EXPECT_EQ(ErrorText(LoadArchiveFile(ArchivePath("").string())), "cannot load a directory");
}

}  // namespace
}  // namespace zuziradi::helm
