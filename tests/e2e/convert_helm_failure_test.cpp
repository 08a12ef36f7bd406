// "zuziradi convert" of Helm charts that cannot be used: one message on
// standard output, exit status 1, nothing at the output path, the
// temporary folder left in place, and nothing written outside it, also for
// charts made to harm the machine that converts them.

#include <gtest/gtest.h>


#include "e2e/archives.hpp"
#include "e2e/program.hpp"

namespace zuziradi::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kLintFailed = kFailed + "invalid package format, details: ;";
const std::string kLintAdvice = "\nRun `helm(v3.4+) lint` command to fix package before uploading\n";

void ExpectLintFailure(const Outcome& outcome, const std::string& part) {
  EXPECT_TRUE(outcome.out.starts_with(kLintFailed)) << outcome.out;
  EXPECT_TRUE(outcome.out.ends_with(kLintAdvice)) << outcome.out;
  EXPECT_NE(outcome.out.find(part), std::string::npos) << outcome.out;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 1);
}

TEST(ConvertHelmFailure, ChartThatFailsTheLinter) {
  TempFolder cwd;
  WriteFile(cwd.path() / "bad/Chart.yaml", kChartYaml);
  WriteFile(cwd.path() / "bad/templates/a.yaml", "{{ .Values.missing.field }}\n");

  // Folder in, folder out: nothing written at all.
  ExpectLintFailure(RunProgram({"convert", "-i", "bad", "-o", "out/bad"}, cwd.path()), ";[ERROR] templates/");
  EXPECT_EQ(ListTree(cwd.path()),
            (std::vector<std::string>{"bad/", "bad/Chart.yaml", "bad/templates/", "bad/templates/a.yaml"}));

  // Archive in, archive out: the temporary folder stays with the unpacked
  // chart; no output archive.
  WriteArchive(cwd.path() / "bad.tgz", ArchiveFormat::kTgz,
               {{"bad/Chart.yaml", kChartYaml}, {"bad/templates/a.yaml", "{{ .Values.missing.field }}\n"}});
  fs::remove_all(cwd.path() / "bad");
  ExpectLintFailure(RunProgram({"convert", "-i", "bad.tgz", "-o", "bad-talvo.tgz"}, cwd.path()), "templates/a.yaml");
  EXPECT_EQ(
      TreeWithoutStamps(cwd.path()),
      (std::vector<std::string>{"bad.tgz", "temp-*/", "temp-*/bad/", "temp-*/bad/bad/", "temp-*/bad/bad/Chart.yaml",
                                "temp-*/bad/bad/templates/", "temp-*/bad/bad/templates/a.yaml"}));
}

TEST(ConvertHelmFailure, ChartThatCannotBeRead) {
  TempFolder cwd;
  WriteFile(cwd.path() / "bad/Chart.yaml", "name: [unclosed\n");
  const Outcome outcome = RunProgram({"convert", "-i", "bad", "-o", "out"}, cwd.path());
  ExpectLintFailure(outcome, "[ERROR] Chart.yaml: ");
  EXPECT_FALSE(fs::exists(cwd.path() / "out"));
}

// A sub-chart archive whose entries climb out of the chart, and a chart
// archive whose entries do: refused, and nothing lands outside.
TEST(ConvertHelmFailure, PathsThatLeaveTheChart) {
  TempFolder cwd;
  const fs::path sub = cwd.path() / "evil-sub.tgz";
  WriteArchive(sub, ArchiveFormat::kTgz,
               {{"sub/Chart.yaml", "apiVersion: v2\nname: sub\nversion: 1.0.0\n"}, {"../../../../escaped", "x"}});
  WriteFile(cwd.path() / "bad/Chart.yaml", kChartYaml);
  WriteFile(cwd.path() / "bad/charts/sub-1.0.0.tgz", ReadFile(sub));
  fs::remove(sub);
  const Outcome subOutcome = RunProgram({"convert", "-i", "bad", "-o", "out"}, cwd.path());
  EXPECT_TRUE(subOutcome.out.starts_with(kLintFailed)) << subOutcome.out;
  EXPECT_NE(subOutcome.out.find("chart illegally references parent directory"), std::string::npos) << subOutcome.out;
  EXPECT_EQ(subOutcome.status, 1);

  WriteArchive(cwd.path() / "evil.tgz", ArchiveFormat::kTgz,
               {{"bad/Chart.yaml", kChartYaml}, {"bad/../../escaped", "x"}});
  const Outcome outcome = RunProgram({"convert", "-i", "evil.tgz", "-o", "out.tgz"}, cwd.path());
  EXPECT_TRUE(outcome.out.starts_with("error unwrapping compressed package: ")) << outcome.out;
  EXPECT_NE(outcome.out.find("incorrect path"), std::string::npos) << outcome.out;
  EXPECT_EQ(outcome.status, 1);

  for (const std::string& entry : ListTree(cwd.path())) EXPECT_EQ(entry.find("escaped"), std::string::npos) << entry;
  EXPECT_FALSE(fs::exists(cwd.path().parent_path() / "escaped"));
  EXPECT_FALSE(fs::exists(cwd.path() / "out"));
  EXPECT_FALSE(fs::exists(cwd.path() / "out.tgz"));
}

TEST(ConvertHelmFailure, SymbolicLinkOutOfTheChart) {
  TempFolder cwd;
  WriteFile(cwd.path() / "private.key", "secret\n");
  WriteFile(cwd.path() / "bad/Chart.yaml", kChartYaml);
  fs::create_directories(cwd.path() / "bad/files");
  fs::create_symlink("../../private.key", cwd.path() / "bad/files/key");
  const Outcome outcome = RunProgram({"convert", "-i", "bad", "-o", "out"}, cwd.path());
  EXPECT_EQ(outcome.out, kFailed + "error loading charts: symbolic link files/key resolves to " +
                             fs::canonical(cwd.path() / "private.key").string() + ", outside the chart folder\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_FALSE(fs::exists(cwd.path() / "out"));
}

// A template that includes itself without end and a values.yaml whose
// aliases multiply: refused quickly with the linter's message.
TEST(ConvertHelmFailure, Bombs) {
  TempFolder cwd;
  WriteFile(cwd.path() / "loop/Chart.yaml", kChartYaml);
  WriteFile(cwd.path() / "loop/templates/a.yaml",
            "{{ define \"a\" }}{{ include \"a\" . }}{{ end }}{{ include \"a\" . }}\n");
  ExpectLintFailure(RunProgram({"convert", "-i", "loop", "-o", "out"}, cwd.path()), "[ERROR] templates/");

  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  for (char c = 'b'; c <= 'k'; ++c) {
    std::string refs;
    for (int i = 0; i < 10; ++i) refs += std::string(i ? ", " : "") + "*" + static_cast<char>(c - 1);
    bomb += std::string(1, c) + ": &" + c + " [" + refs + "]\n";
  }
  WriteFile(cwd.path() / "aliases/Chart.yaml", kChartYaml);
  WriteFile(cwd.path() / "aliases/values.yaml", bomb);
  ExpectLintFailure(RunProgram({"convert", "-i", "aliases", "-o", "out"}, cwd.path()), "excessive aliasing");
  EXPECT_FALSE(fs::exists(cwd.path() / "out"));
}

}  // namespace
}  // namespace zuziradi::e2e
