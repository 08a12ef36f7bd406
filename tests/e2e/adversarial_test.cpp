// Hostile inputs made on the spot, each run through "zuziradi convert": the
// run ends (no crash; exit status 1 with a clear message, or a package), and nothing is
// written outside the folder it runs in. Links in archives and folders, and
// names with "..", are covered where they are handled: the archive tests
// and the Helm failure tests.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "e2e/archives.hpp"
#include "e2e/program.hpp"

namespace zuziradi::e2e {
namespace {

namespace fs = std::filesystem;


std::string Repeat(std::string_view piece, int times) {
  std::string out;
  out.reserve(piece.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// A chart folder bad/ with one template and the given extra files.
void WriteChart(const fs::path& cwd, const std::vector<std::pair<std::string, std::string>>& files) {
  WriteFile(cwd / "bad/Chart.yaml", kChartYaml);
  WriteFile(cwd / "bad/templates/cm.yaml", "kind: ConfigMap\n");
  for (const auto& [name, content] : files) WriteFile(cwd / "bad" / name, content);
}

// A bundle folder bad/ whose one CRD file holds crd.
void WriteBundle(const fs::path& cwd, const std::string& crd) {
  WriteFile(cwd / "bad/bad.package.yaml", "packageName: bad\nchannels: [{name: stable, currentCSV: bad.v1.0.0}]\n");
  WriteFile(cwd / "bad/bad.clusterserviceversion.yaml",
            "apiVersion: operators.coreos.com/v1alpha1\nkind: ClusterServiceVersion\nmetadata:\n  name: bad.v1.0.0\n"
            "  annotations: {alm-examples: '[]'}\nspec: {version: 1.0.0}\n");
  WriteFile(cwd / "bad/bad.crd.yaml", crd);
}

// A chart whose sub-chart is an archive holding a chart whose sub-chart is
// an archive, `depth` levels down.
void WriteNestedChartArchives(const fs::path& cwd, int depth) {
  fs::path inner = cwd / "level.tgz";
  WriteArchive(inner, ArchiveFormat::kTgz, {{"c/Chart.yaml", kChartYaml}});
  for (int i = 0; i < depth; ++i) {
    const std::string bytes = ReadFile(inner);
    WriteArchive(inner, ArchiveFormat::kTgz, {{"c/Chart.yaml", kChartYaml}, {"c/charts/c.tgz", bytes}});
  }
  WriteChart(cwd, {{"charts/c.tgz", ReadFile(inner)}});
  fs::remove(inner);
}

// A zip whose central directory says its one entry holds 10 bytes; it holds 8 MiB.
void WriteLyingZip(const fs::path& path) {
  WriteArchive(path, ArchiveFormat::kZip, {{"bad/Chart.yaml", std::string(8 << 20, 'a')}});
  std::string bytes = ReadFile(path);
  for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4)) {
    bytes.replace(at + 24, 4, std::string("\x0a\0\0\0", 4));
  }
  WriteFile(path, bytes);
}

// A zip with a NUL byte inside an entry name, hiding a way out after it:
// the name is written with a stand-in byte, then patched in both headers.
void WriteZipWithNulInName(const fs::path& path) {
  const std::string name = "bad/templates/aQ/../../../evil.yaml";
  WriteArchive(path, ArchiveFormat::kZip, {{"bad/Chart.yaml", kChartYaml}, {name, "kind: ConfigMap\n"}});
  std::string bytes = ReadFile(path);
  std::string patched = name;
  patched[name.find('Q')] = '\0';
  for (std::size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 1)) {
    bytes.replace(at, name.size(), patched);
  }
  WriteFile(path, bytes);
}

std::vector<ArchiveEntry> ManyEntries(int count) {
  std::vector<ArchiveEntry> entries;
  for (int i = 0; i < count; ++i) entries.push_back({"bad/f" + std::to_string(i), ""});
  return entries;
}

struct Case {
  std::string name;
  std::function<void(const fs::path& cwd)> make;  // writes the input
  std::string input;                              // as given to -i
  std::string message;                            // a part of the message; empty: it converts
};

const Case kCases[] = {
    {"YamlNested10000", [](const fs::path& cwd) { WriteChart(cwd, {{"values.yaml", "a: " + Repeat("[", 10000) + Repeat("]", 10000) + "\n"}}); },
     "bad", "exceeded max depth of 10000"},
    {"YamlNested5000", [](const fs::path& cwd) { WriteChart(cwd, {{"values.yaml", "a: " + Repeat("[", 5000) + Repeat("]", 5000) + "\n"}}); },
     "bad", "nest deeper than 1000 levels"},
    {"JsonSchemaNested10000",
     [](const fs::path& cwd) {
       WriteChart(cwd, {{"values.schema.json", Repeat(R"({"not":)", 9000) + "{}" + Repeat("}", 9000)}});
     },
     "bad", "invalid package format"},
    {"CrdSchemaNested10000",
     [](const fs::path& cwd) {
       WriteBundle(cwd, "apiVersion: apiextensions.k8s.io/v1\nkind: CustomResourceDefinition\nspec:\n  versions:\n  - name: v1\n"
                        "    schema:\n      openAPIV3Schema: " + Repeat("{items: ", 9990) + "{}" + Repeat("}", 9990) + "\n");
     },
     "bad", "nests more than 1000 levels deep"},
    {"TemplateNested10000",
     [](const fs::path& cwd) { WriteChart(cwd, {{"templates/deep.yaml", Repeat("{{ if 1 }}", 10000) + Repeat("{{ end }}", 10000)}}); },
     "bad", ""},  // as in Helm, deep nesting alone is no fault
    {"TemplatesOf60MBEach",
     [](const fs::path& cwd) {
       std::vector<std::pair<std::string, std::string>> files;
       for (int i = 0; i < 8; ++i) {
         files.push_back({"templates/t" + std::to_string(i) + ".yaml",
                          "{{- $s := repeat 1000000 \"x\" }}{{- range until 60 }}\n# {{ $s }}{{- end }}\n"});
       }
       WriteChart(cwd, files);
     },
     "bad", "template outputs exceed the limit of 67108864 bytes in all"},
    {"ChartArchivesNested1100", [](const fs::path& cwd) { WriteNestedChartArchives(cwd, 1100); }, "bad",
     "archive file exceed 4M"},
    {"YamlAliasBomb",
     [](const fs::path& cwd) {
       std::string yaml = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
       for (int i = 1; i < 10; ++i) {
         yaml += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [" + Repeat("*a" + std::to_string(i - 1) + ", ", 9) +
                 "*a" + std::to_string(i - 1) + "]\n";
       }
       WriteChart(cwd, {{"values.yaml", yaml}});
     },
     "bad", "excessive aliasing"},
    {"GzipBomb",
     [](const fs::path& cwd) { WriteArchive(cwd / "bad.tgz", ArchiveFormat::kTgz, {{"bad/Chart.yaml", std::string(64 << 20, '\0')}}); },
     "bad.tgz", "error unwrapping compressed package: "},
    {"ZipBomb",
     [](const fs::path& cwd) { WriteArchive(cwd / "bad.zip", ArchiveFormat::kZip, {{"bad/Chart.yaml", std::string(64 << 20, '\0')}}); },
     "bad.zip", "error unwrapping compressed package: "},
    {"ZipCentralDirectoryLies", [](const fs::path& cwd) { WriteLyingZip(cwd / "bad.zip"); }, "bad.zip",
     "error unwrapping compressed package: "},
    {"Tgz100000Entries", [](const fs::path& cwd) { WriteArchive(cwd / "bad.tgz", ArchiveFormat::kTgz, ManyEntries(100000)); },
     "bad.tgz", "too many files will be untar"},
    {"Zip100000Entries", [](const fs::path& cwd) { WriteArchive(cwd / "bad.zip", ArchiveFormat::kZip, ManyEntries(100000)); },
     "bad.zip", "too many files will be unzip"},
    {"AbsoluteAndDotDotNames",
     [](const fs::path& cwd) {
       WriteArchive(cwd / "bad.tgz", ArchiveFormat::kTgz, {{"bad/Chart.yaml", kChartYaml}, {"/tmp/evil", "x"}, {"../evil", "x"}});
     },
     "bad.tgz", "contains incorrect path"},
    {"LongAndInvalidUtf8Names",
     [](const fs::path& cwd) {
       WriteArchive(cwd / "bad.zip", ArchiveFormat::kZip,
                    {{"bad/Chart.yaml", kChartYaml}, {"bad/\xff\xfe.yaml", "x"}, {"bad/" + std::string(10000, 'n'), "x"}});
     },
     "bad.zip", "error unwrapping compressed package: "},
    {"NulInAZipName", [](const fs::path& cwd) { WriteZipWithNulInName(cwd / "bad.zip"); }, "bad.zip",
     "templates/a: file extension '' not valid"},  // the name ends at the NUL
};

class Adversarial : public ::testing::TestWithParam<Case> {};

TEST_P(Adversarial, EndsWithAClearErrorAndWritesNothingOutside) {
  TempFolder box;
  const fs::path cwd = box.path() / "work";
  fs::create_directories(cwd);
  GetParam().make(cwd);
  const Outcome outcome = RunProgram({"convert", "-i", GetParam().input, "-o", "out.tgz"}, cwd);
  if (GetParam().message.empty()) {
    EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    EXPECT_TRUE(fs::exists(cwd / "out.tgz"));
  } else {
    EXPECT_EQ(outcome.status, 1) << outcome.out << outcome.err;
    EXPECT_NE(outcome.out.find(GetParam().message), std::string::npos) << outcome.out.substr(0, 2000);
    EXPECT_FALSE(fs::exists(cwd / "out.tgz"));
  }
  // What the run cost, for the record (not a pass mark).
  std::printf("[ cost     ] %s: %.2f s, %.1f MB peak\n", GetParam().name.c_str(), outcome.seconds,
              static_cast<double>(outcome.peakKilobytes) / 1024);
  EXPECT_EQ(ListTree(box.path()).front(), "work/");
  for (const std::string& entry : ListTree(box.path())) EXPECT_TRUE(entry.starts_with("work/")) << entry;
}

INSTANTIATE_TEST_SUITE_P(Cases, Adversarial, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace zuziradi::e2e
