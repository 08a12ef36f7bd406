// Rendering small charts: Helm's functions, the render context, the
// template set and the error forms (data/render_cases.txtar, recorded with
// goref; cases marked "helm" follow Helm's engine where goref differs), and
// the limits that stop runaway templates.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "codec/json_text.hpp"
#include "gostd/strings.hpp"
#include "helm/helm.hpp"
#include "helm/render.hpp"
#include "support/support.hpp"
#include "zuziradi/archive.hpp"
#include "zuziradi/helm.hpp"

namespace zuziradi::helm {
namespace {

std::string chomp(std::string s) {
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

std::map<std::string, std::string> expectedOutputs(const std::string& json) {
  auto parsed = codec::ParseJson(json);
  EXPECT_TRUE(parsed.ok()) << parsed.error().message();
  std::map<std::string, std::string> out;
  if (!parsed.ok()) return out;
  for (auto it = parsed->begin(); it != parsed->end(); ++it) out.emplace(it.key(), it.value().get<std::string>());
  return out;
}

TEST(Render, Cases) {
  for (const auto& c : zztest::ReadCases(zztest::SourcePath("tests/helm/data/render_cases.txtar"), "case")) {
    const std::string* name = zztest::Find(c, "case");
    if (name == nullptr) continue;
    SCOPED_TRACE(chomp(*name));
    zztest::TempDir dir;
    for (const zztest::Section& s : c) {
      if (gostd::strings::HasPrefix(s.name, "file:")) {
        zztest::WriteFile(dir.path() / "chart" / s.name.substr(5), s.body);
      }
    }
    const std::string path = dir / "chart";

    Result<std::map<std::string, std::string>> rendered = Error("not rendered");
    Warnings warnings;
    if (zztest::Find(c, "lint") != nullptr) {
      auto chart = LoadChart(path);
      ASSERT_TRUE(chart.ok()) << chart.error().message();
      rendered = RenderForLint(*chart, &warnings);
      std::string lines;
      for (const std::string& w : warnings) lines += w + "\n";
      const std::string* want = zztest::Find(c, "warnings");
      EXPECT_EQ(lines, want ? *want : "");
    } else {
      rendered = RenderChart(path);
    }

    if (const std::string* err = zztest::Find(c, "err")) {
      ASSERT_FALSE(rendered.ok());
      EXPECT_EQ(rendered.error().message(), chomp(*err));
    } else if (const std::string* fnv = zztest::Find(c, "err-fnv")) {
      // An error too long to keep: its start, its end and its hash.
      ASSERT_FALSE(rendered.ok());
      const std::string& got = rendered.error().message();
      EXPECT_TRUE(gostd::strings::HasPrefix(got, chomp(*zztest::Find(c, "err-start")))) << got.substr(0, 300);
      EXPECT_TRUE(gostd::strings::HasSuffix(got, chomp(*zztest::Find(c, "err-end")))) << got.substr(got.size() - 300);
      EXPECT_EQ(zztest::Fnv64(got) + " " + std::to_string(got.size()), chomp(*fnv));
    } else {
      ASSERT_TRUE(rendered.ok()) << rendered.error().message();
      const std::string* out = zztest::Find(c, "out");
      ASSERT_NE(out, nullptr);
      auto expected = expectedOutputs(*out);
      EXPECT_EQ(rendered->size(), expected.size());
      for (const auto& [file, text] : expected) {
        auto got = rendered->find(file);
        ASSERT_NE(got, rendered->end()) << file;
        EXPECT_EQ(got->second, text) << file;
      }
    }
  }
}

// A chart folder with one template and, optionally, a values file.
std::string writeChart(const zztest::TempDir& dir, const std::string& tpl, const std::string& values = "") {
  zztest::WriteFile(dir.path() / "c" / "Chart.yaml", "apiVersion: v2\nname: c\nversion: 1.0.0\n");
  zztest::WriteFile(dir.path() / "c" / "templates" / "a.yaml", tpl);
  if (!values.empty()) zztest::WriteFile(dir.path() / "c" / "values.yaml", values);
  return dir / "c";
}

// A chart archive renders as its folder does.
TEST(Render, ChartArchive) {
  zztest::TempDir dir;
  const std::string folder = writeChart(dir, "{{ .Chart.Name }} {{ .Files.Get \"f.txt\" }}");
  zztest::WriteFile(dir.path() / "c" / "f.txt", "data");
  ASSERT_TRUE(WrapTgzArchivePackage(folder, dir / "c.tgz").ok());
  auto fromFolder = RenderChart(folder);
  auto fromArchive = RenderChart(dir / "c.tgz");
  ASSERT_TRUE(fromFolder.ok()) << fromFolder.error().message();
  ASSERT_TRUE(fromArchive.ok()) << fromArchive.error().message();
  EXPECT_EQ(*fromArchive, *fromFolder);
  EXPECT_EQ(fromArchive->at("c/templates/a.yaml"), "c data");
}

// tpl that renders itself has no end in Helm (it runs out of stack); here
// it stops after a fixed nesting.
TEST(Render, RecursiveTplStops) {
  zztest::TempDir dir;
  auto rendered = RenderChart(writeChart(dir, "{{ tpl .Values.t . }}", "t: '{{ tpl .Values.t . }}'\n"));
  ASSERT_FALSE(rendered.ok());
  EXPECT_TRUE(gostd::strings::HasSuffix(
      rendered.error().message(),
      "error during tpl function execution for \"{{ tpl .Values.t . }}\": tpl nested more than 1000 levels deep"))
      << rendered.error().message().substr(0, 500);
}

// The step budget of the calling template covers what tpl runs.
TEST(Render, StepLimitReachesIntoTpl) {
  zztest::TempDir dir;
  auto chart = LoadChart(writeChart(dir, "{{ tpl .Values.t . }}", "t: '{{ range until 1000000 }}{{ end }}'\n"));
  ASSERT_TRUE(chart.ok());
  auto values = ComputeInstallValues(*chart, Json::object());
  ASSERT_TRUE(values.ok());
  RenderOptions options;
  options.limits.maxSteps = 10000;
  auto rendered = RenderTemplates(*chart, *values, options);
  ASSERT_FALSE(rendered.ok());
  EXPECT_NE(rendered.error().message().find("template execution exceeds the limit of 10000 steps"), std::string::npos)
      << rendered.error().message().substr(0, 500);
}

// Every include doubles the output: the engine's output limit ends it.
TEST(Render, OutputLimitStopsDoublingIncludes) {
  zztest::TempDir dir;
  std::string tpl = "{{- define \"l0\" }}0123456789abcdef{{ end }}\n";
  for (int i = 1; i <= 40; ++i) {
    std::string prev = "l" + std::to_string(i - 1);
    tpl += "{{- define \"l" + std::to_string(i) + "\" }}{{ include \"" + prev + "\" . }}{{ include \"" + prev +
           "\" . }}{{ end }}\n";
  }
  tpl += "{{ include \"l40\" . }}";
  auto chart = LoadChart(writeChart(dir, tpl));
  ASSERT_TRUE(chart.ok());
  auto values = ComputeValues(*chart, Json::object());
  ASSERT_TRUE(values.ok());
  RenderOptions options;
  options.limits.maxOutputBytes = 1 << 20;
  auto rendered = RenderTemplates(*chart, *values, options);
  ASSERT_FALSE(rendered.ok());
  EXPECT_NE(rendered.error().message().find("template output exceeds the limit of 1048576 bytes"), std::string::npos)
      << rendered.error().message().substr(0, 500);
}

// Every template includes the next one twice and nothing prints: the
// budget of include calls ends it.
TEST(Render, CallBudgetStopsExponentialIncludes) {
  zztest::TempDir dir;
  std::string tpl = "{{- define \"l0\" }}{{ end }}\n";
  for (int i = 1; i <= 60; ++i) {
    std::string prev = "l" + std::to_string(i - 1);
    tpl += "{{- define \"l" + std::to_string(i) + "\" }}{{ include \"" + prev + "\" . }}{{ include \"" + prev +
           "\" . }}{{ end }}\n";
  }
  tpl += "{{ include \"l60\" . }}";
  auto chart = LoadChart(writeChart(dir, tpl));
  ASSERT_TRUE(chart.ok());
  auto values = ComputeValues(*chart, Json::object());
  ASSERT_TRUE(values.ok());
  RenderOptions options;
  options.maxIncludeCalls = 10000;
  auto rendered = RenderTemplates(*chart, *values, options);
  ASSERT_FALSE(rendered.ok());
  EXPECT_TRUE(gostd::strings::HasSuffix(
      rendered.error().message(), "error calling include: more than 10000 calls of include and tpl in one render"))
      << rendered.error().message().substr(0, 500);
}

// Templates that include each other in a ring: every name stays below
// Helm's limit; the nesting of all includes together, or the stack guard,
// ends it.
TEST(Render, DeepIncludeRingsStop) {
  zztest::TempDir dir;
  std::string tpl;
  for (int i = 0; i < 200; ++i) {
    tpl += "{{- define \"r" + std::to_string(i) + "\" }}{{ include \"r" + std::to_string((i + 1) % 200) +
           "\" . }}{{ end }}\n";
  }
  tpl += "{{ include \"r0\" . }}";
  auto chart = LoadChart(writeChart(dir, tpl));
  ASSERT_TRUE(chart.ok());
  auto values = ComputeValues(*chart, Json::object());
  ASSERT_TRUE(values.ok());
  RenderOptions options;
  options.limits.stackBytes = std::size_t{16} << 20;
  auto rendered = RenderTemplates(*chart, *values, options);
  ASSERT_FALSE(rendered.ok());
  const std::string& message = rendered.error().message();
  EXPECT_TRUE(gostd::strings::HasSuffix(message, "include nested more than 5000 levels deep") ||
              message.find("stack exhausted") != std::string::npos)
      << message.substr(message.size() > 500 ? message.size() - 500 : 0);
}

}  // namespace
}  // namespace zuziradi::helm
