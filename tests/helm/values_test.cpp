// Values: coalescing (nulls, deep merges, globals), dependency processing
// (aliases, tags, conditions, import-values) and lookups by path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart_fixtures.hpp"
#include "helm/helm.hpp"
#include "helm/shared_table.hpp"
#include "support/support.hpp"

namespace zuziradi::helm {
namespace {

using testing::ChartFiles;
using testing::ChartYaml;
using testing::ErrorText;
using testing::JsonText;
using testing::WriteChart;

Chart Load(const ChartFiles& files) {
  zztest::TempDir dir;
  WriteChart(dir.path(), files);
  auto chart = LoadChart(dir.str());
  EXPECT_TRUE(chart.ok()) << ErrorText(chart);
  return chart.ok() ? std::move(chart).value() : Chart();
}

Json Parse(std::string_view text) {
  auto json = DecodeValues(text);
  EXPECT_TRUE(json.ok()) << ErrorText(json);
  return json.ok() ? *json : Json();
}

// Every chart of the tree with its .Values: "path values" lines.
void Describe(const Chart& chart, const Json& values, std::vector<std::string>& out) {
  out.push_back(chart.ChartFullPath() + " " + JsonText(values));
  for (const Chart& sub : chart.Dependencies()) Describe(sub, ChartValues(values, sub.Name()), out);
}

std::vector<std::string> Computed(Chart& chart, Warnings* warnings = nullptr) {
  std::vector<std::string> out;
  auto values = ComputeValues(chart, Json::object(), warnings);
  EXPECT_TRUE(values.ok()) << ErrorText(values);
  if (values.ok()) Describe(chart, *values, out);
  return out;
}

TEST(CoalesceTest, DeletesNullsMergesMapsAndPushesGlobalsDown) {
  // Recorded with goref render --lint (Helm 3.9.4's two coalescing passes).
  // The first pass stores the parent's "sub" table, shared, and writes the
  // sub-chart's defaults into it (its null for "extra" does its work
  // there), so the second pass finds "extra" among the parent's defaults;
  // the sub-chart's own null under "nested" is never overridden.
  Chart chart = Load({
      {"Chart.yaml", ChartYaml("top")},
      {"values.yaml",
       "replicas: null\nimage:\n  repo: a\n  tag: null\nlist: [1, 2]\nglobal:\n  env: prod\n  db:\n    host: h\n"
       "sub:\n  port: 2\n  extra: null\n  nested:\n    a: 1\n  list: x\n"},
      {"charts/sub/Chart.yaml", ChartYaml("sub")},
      {"charts/sub/values.yaml",
       "port: 1\nextra: x\nnested:\n  a: 0\n  b: 0\n  c: null\nlist: [1]\n"
       "global:\n  env: dev\n  db:\n    port: 5\n  own: 1\n"},
      {"charts/sub/charts/subsub/Chart.yaml", ChartYaml("subsub")},
      {"charts/sub/charts/subsub/values.yaml", "k: v\nglobal:\n  db:\n    host: local\n"},
  });
  const std::string global = R"({"db":{"host":"h","port":5},"env":"prod","own":1})";
  const std::string subsub = R"({"global":)" + global + R"(,"k":"v"})";
  const std::string sub = R"({"extra":"x","global":)" + global +
                          R"(,"list":"x","nested":{"a":1,"b":0,"c":null},"port":2,"subsub":)" + subsub + "}";
  EXPECT_EQ(
      Computed(chart),
      (std::vector<std::string>{
          R"(top {"global":{"db":{"host":"h"},"env":"prod"},"image":{"repo":"a"},"list":[1,2],"sub":)" + sub + "}",
          "top/charts/sub " + sub,
          "top/charts/sub/charts/subsub " + subsub,
      }));
}

TEST(CoalesceTest, OverridesWinAndConflictsAreWarnings) {
  Chart chart =
      Load({{"Chart.yaml", ChartYaml("top")},
            {"values.yaml", "k: 1\nm:\n  a: {b: 1}\n  c: 1\n  d: 1\nsub:\n  global:\n    t: 5\n    s: {q: 1}\n"},
            {"charts/sub/Chart.yaml", ChartYaml("sub")}});
  Warnings warnings;
  auto values = CoalesceValues(
      chart, Parse("k: {x: 1}\nm:\n  a: 1\n  c: {d: 1}\n  d: null\nglobal:\n  t: {x: 1}\n  s: 1\n"), &warnings);
  ASSERT_TRUE(values.ok()) << values.error().message();
  EXPECT_EQ(JsonText(*values), R"({"global":{"s":1,"t":{"x":1}},"k":{"x":1},"m":{"a":1,"c":{"d":1}},)"
                               R"("sub":{"global":{"s":{"q":1},"t":5}}})");
  EXPECT_EQ(warnings, (Warnings{
                          "warning: skipped value for top.k: Not a table.",
                          "warning: cannot overwrite table with non table for top.m.a (map[b:1])",
                          "warning: destination for top.m.c is a table. Ignoring non-table value (1)",
                          "Conflict: cannot merge map onto non-map for \"t\". Skipping.",
                          "key s is table. Skipping",
                      }));

  Chart mismatch = Load(
      {{"Chart.yaml", ChartYaml("top")}, {"values.yaml", "sub: text\n"}, {"charts/sub/Chart.yaml", ChartYaml("sub")}});
  EXPECT_EQ(ErrorText(ComputeValues(mismatch, Json::object())), "type mismatch on sub: %!t(string=text)");
}

TEST(DependenciesTest, AppliesAliasesTagsAndConditions) {
  // Recorded with goref render --lint. Condition processing coalesces the
  // values once with every sub-chart enabled, writing into the parent's
  // "first" and "second" tables, which keep what was written after their
  // charts are disabled.
  Chart chart = Load({
      {"Chart.yaml",
       "apiVersion: v2\nname: top\nversion: 1.0.0\ndependencies:\n"
       "- {name: sub, version: ~1.0, alias: first, condition: 'first.enabled,global.first'}\n"
       "- {name: sub, version: ~1.0, alias: second, condition: 'second.missing,second.enabled', tags: [back]}\n"
       "- {name: other, version: 1.x, tags: [extra, back]}\n"
       "- {name: sub, version: '>2'}\n"},
      {"values.yaml",
       "first:\n  enabled: \"yes\"\n  subsub:\n    enabled: false\nsecond:\n  enabled: false\n"
       "tags:\n  back: true\n  extra: false\nglobal:\n  first: true\n"},
      {"charts/sub/Chart.yaml",
       "apiVersion: v2\nname: sub\nversion: 1.0.3\ndependencies:\n- {name: subsub, version: '*', condition: "
       "subsub.enabled}\n"},
      {"charts/sub/values.yaml", "port: 1\n"},
      {"charts/sub/charts/subsub/Chart.yaml", ChartYaml("subsub", "0.1.0")},
      {"charts/other/Chart.yaml", ChartYaml("other", "1.2.0")},
      {"charts/extra/Chart.yaml", ChartYaml("extra", "3.0.0")},
  });
  Warnings warnings;
  EXPECT_EQ(Computed(chart, &warnings),
            (std::vector<std::string>{
                R"(top {"extra":{"global":{"first":true}},"first":{"enabled":"yes","global":{"first":true},"port":1,)"
                R"("subsub":{"enabled":false,"global":{"first":true}}},"global":{"first":true},)"
                R"("other":{"global":{"first":true}},"second":{"enabled":false,"global":{"first":true},"port":1,)"
                R"("subsub":{"global":{"first":true}}},"tags":{"back":true,"extra":false}})",
                R"(top/charts/extra {"global":{"first":true}})",
                R"(top/charts/first {"enabled":"yes","global":{"first":true},"port":1,)"
                R"("subsub":{"enabled":false,"global":{"first":true}}})",
                R"(top/charts/other {"global":{"first":true}})",
            }));
  std::vector<std::string> declared;
  for (const auto& dep : chart.metadata.Dependencies) declared.push_back(dep->Name + (dep->Enabled ? "+" : "-"));
  EXPECT_EQ(declared, (std::vector<std::string>{"first+", "other+", "sub+"}));
  EXPECT_TRUE(chart.Dependencies()[1].metadata.Dependencies.isNull());
  EXPECT_EQ(warnings, (Warnings{"Warning: Condition path 'first.enabled' for chart first returned non-bool value"}));
}

TEST(DependenciesTest, ImportsValuesFromSubcharts) {
  Chart chart = Load({
      {"Chart.yaml",
       "apiVersion: v2\nname: top\nversion: 1.0.0\ndependencies:\n- name: child\n  version: 1.0.0\n"
       "  import-values:\n  - data\n  - child: x.inner\n    parent: imported.here\n  - missing\n"},
      {"values.yaml", "a: 2\nimported:\n  here:\n    w: 0\n"},
      {"charts/child/Chart.yaml", ChartYaml("child")},
      {"charts/child/values.yaml", "exports:\n  data:\n    a: 1\n    b: 1\nx:\n  inner:\n    z: 1\n"},
  });
  Warnings warnings;
  auto values = ComputeValues(chart, Json::object(), &warnings);
  ASSERT_TRUE(values.ok()) << values.error().message();
  // Values the parent has win over imported ones. As in Helm 3.9.4, an
  // import with child and parent merges into the coalesced values and
  // starts over from them, so the export imported before it ("b") is lost.
  EXPECT_EQ(JsonText(*values), R"({"a":2,"child":{"exports":{"data":{"a":1,"b":1}},"global":{},"x":{"inner":{"z":1}}},)"
                               R"("imported":{"here":{"w":0,"z":1}}})");
  EXPECT_EQ(JsonText(chart.metadata.Dependencies[0]->ImportValues),
            R"([{"child":"exports.data","parent":"."},{"child":"x.inner","parent":"imported.here"},)"
            R"({"child":"exports.missing","parent":"."}])");
  EXPECT_EQ(warnings, (Warnings{R"(Warning: ImportValues missing table: "missing" is not a table)"}));
}

// An import into the table it comes from makes a table that holds itself:
// Helm 3.9.4 recurses until its stack runs out; here the values are
// computed, the loop cut where it closes.
TEST(DependenciesTest, AnImportThatHoldsItselfEnds) {
  Chart chart = Load({
      {"Chart.yaml",
       "apiVersion: v2\nname: top\nversion: 1.0.0\ndependencies:\n- name: child\n  version: 1.0.0\n"
       "  import-values:\n  - child: x\n    parent: child.x.y\n"},
      {"charts/child/Chart.yaml", ChartYaml("child")},
      {"charts/child/values.yaml", "x:\n  k: 1\n"},
  });
  auto values = ComputeValues(chart, Json::object());
  ASSERT_TRUE(values.ok()) << ErrorText(values);
  EXPECT_EQ(JsonText(*values), R"({"child":{"global":{},"x":{"k":1,"y":{}}}})");
}

TEST(DependenciesTest, ParentNullsOfSubchartDefaultsLastOneCoalescingPass) {
  const ChartFiles sub = {{"charts/child/Chart.yaml", ChartYaml("child")},
                          {"charts/child/values.yaml", "k: 1\nj: 1\n"}};
  ChartFiles plain = sub;
  plain.push_back({"Chart.yaml", ChartYaml("top")});
  plain.push_back({"values.yaml", "child:\n  k: null\n"});
  // Recorded with goref render --lint and --helm394. The first coalescing
  // pass deletes the null from the parent's own table; the next one (lint's
  // second, or one after dependency processing) brings the default back.
  Chart undeclared = Load(plain);
  EXPECT_EQ(Computed(undeclared)[1], R"(top/charts/child {"global":{},"j":1,"k":1})");
  Chart undeclaredInstall = Load(plain);
  auto install = ComputeInstallValues(undeclaredInstall, Json::object());
  ASSERT_TRUE(install.ok()) << ErrorText(install);
  EXPECT_EQ(JsonText(*install), R"({"child":{"global":{},"j":1}})");

  ChartFiles declared = sub;
  declared.push_back({"Chart.yaml", ChartYaml("top") + "dependencies:\n- name: child\n  version: 1.0.0\n"});
  declared.push_back({"values.yaml", "child:\n  k: null\n"});
  Chart withDeps = Load(declared);
  EXPECT_EQ(Computed(withDeps)[1], R"(top/charts/child {"global":{},"j":1,"k":1})");
  Chart withDepsInstall = Load(declared);
  install = ComputeInstallValues(withDepsInstall, Json::object());
  ASSERT_TRUE(install.ok()) << ErrorText(install);
  EXPECT_EQ(JsonText(*install), R"({"child":{"global":{},"j":1,"k":1}})");
}

TEST(ValuesPathTest, LooksUpTablesAndValues) {
  Json values = Parse("a:\n  b:\n    c: 1\n    t: {}\n  nil: null\nx.z: 2\n");
  EXPECT_EQ(JsonText(**Table(values, "a.b")), R"({"c":1,"t":{}})");
  EXPECT_EQ(ErrorText(Table(values, "a.b.c")), R"("c" is not a table)");
  EXPECT_EQ(ErrorText(Table(values, "a.z.c")), R"("z" is not a table)");
  EXPECT_EQ(JsonText(**PathValue(values, "a.b.c")), "1");
  EXPECT_TRUE((*PathValue(values, "a.nil"))->is_null());
  EXPECT_EQ(ErrorText(PathValue(values, "a.b.t")), R"("t" is not a value)");
  EXPECT_EQ(ErrorText(PathValue(values, "a.z.c")), R"("c" is not a value)");
  EXPECT_EQ(ErrorText(PathValue(values, "")), "YAML path cannot be empty");
  // A name with a dot is a path: such a sub-chart finds no table.
  EXPECT_EQ(JsonText(ChartValues(values, "x.z")), "{}");
  EXPECT_EQ(JsonText(ChartValues(values, "a")), R"({"b":{"c":1,"t":{}},"nil":null})");
}

TEST(SharedTableTest, DeepCopiesAreIndependentAndCutLoops) {
  TableRef inner = SharedTable::FromJson(Parse("x: 1\n"));
  TableRef root = SharedTable::New();
  root->Set("a", TableValue::Of(inner));
  root->Set("b", TableValue::Of(inner));  // one table held twice, as Go maps can be
  inner->Set("self", TableValue::Of(inner));
  TableRef copy = root->DeepCopy();
  EXPECT_EQ(JsonText(copy->ToJson()), R"({"a":{"self":{},"x":1},"b":{"self":{},"x":1}})");
  copy->Find("a")->table->Set("y", TableValue::Leaf(Json(2)));
  EXPECT_EQ(copy->Find("b")->table->Find("y"), nullptr);
  EXPECT_EQ(inner->Find("y"), nullptr);
  inner->Erase("self");  // frees the loop
}

TEST(SharedTableTest, KeysErasedAndSetAgainKeepLookupsRight) {
  TableRef table = SharedTable::New();
  for (int i = 0; i < 200; ++i) table->Set("k" + std::to_string(i), TableValue::Leaf(Json(i)));
  for (int i = 0; i < 200; i += 2) table->Erase("k" + std::to_string(i));
  for (int i = 0; i < 200; i += 4) table->Set("k" + std::to_string(i), TableValue::Leaf(Json(-i)));
  for (int i = 0; i < 200; ++i) {
    const TableValue* v = table->Find("k" + std::to_string(i));
    if (i % 4 == 0) {
      ASSERT_NE(v, nullptr) << i;
      EXPECT_EQ(*v->leaf, -i);
    } else if (i % 2 == 0) {
      EXPECT_EQ(v, nullptr) << i;
    } else {
      ASSERT_NE(v, nullptr) << i;
      EXPECT_EQ(*v->leaf, i);
    }
  }
  EXPECT_EQ(table->Size(), 150u);
}

}  // namespace
}  // namespace zuziradi::helm
