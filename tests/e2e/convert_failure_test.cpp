// "zuziradi convert" failures: one message on standard output, exit status
// 1, and the temporary folder (when there is one) left in place.

#include <gtest/gtest.h>

#include <regex>

#include "e2e/archives.hpp"
#include "e2e/program.hpp"

namespace zuziradi::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kNotRecognised =
    "error converting source package to ServicePackage struct: can't recognize package type, please check if the "
    "package has a right file structure\n";
// The name of the temporary folder: "temp-" and the local time stamp.

bool Matches(const std::string& text, const std::string& pattern) {
  return std::regex_match(text, std::regex(pattern));
}

void ExpectFailure(const Outcome& outcome, const std::string& out) {
  EXPECT_EQ(outcome.out, out);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 1);
}

TEST(ConvertFailure, FolderThatIsNoPackage) {
  TempFolder cwd;
  WriteFile(cwd.path() / "plain/notes.txt", "no package here");
  fs::create_directories(cwd.path() / "empty");
  ExpectFailure(RunProgram({"convert", "-i", "plain", "-o", "out"}, cwd.path()), kNotRecognised);
  ExpectFailure(RunProgram({"convert", "--input=empty", "--output=out.tgz"}, cwd.path()), kNotRecognised);
  // Folder in: nothing unpacked, so no temporary folder, and no output.
  EXPECT_EQ(ListTree(cwd.path()), (std::vector<std::string>{"empty/", "plain/", "plain/notes.txt"}));
}

TEST(ConvertFailure, InputThatIsNeitherFolderNorArchive) {
  TempFolder cwd;
  WriteFile(cwd.path() / "chart.tar", "not read as an archive");
  const Outcome file = RunProgram({"convert", "-i", "chart.tar", "-o", "out"}, cwd.path());
  EXPECT_TRUE(file.out.starts_with(
      "error converting source package to ServicePackage struct: error reading filepath chart.tar: "))
      << file.out;
  EXPECT_EQ(file.status, 1);
  const Outcome missing = RunProgram({"convert", "-i", "missing", "-o", "out"}, cwd.path());
  EXPECT_TRUE(missing.out.starts_with(
      "error converting source package to ServicePackage struct: error reading filepath missing: "))
      << missing.out;
  EXPECT_EQ(missing.status, 1);
}

TEST(ConvertFailure, ArchiveThatCannotBeUnpacked) {
  TempFolder cwd;
  WriteFile(cwd.path() / "broken.tgz", "this is not gzip data");
  const Outcome outcome = RunProgram({"convert", "-i", "broken.tgz", "-o", "out"}, cwd.path());
  EXPECT_TRUE(outcome.out.starts_with("error unwrapping compressed package: gzip open failed, error: ")) << outcome.out;
  EXPECT_TRUE(outcome.out.ends_with("\n"));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 1);
}

TEST(ConvertFailure, ArchiveThatUnpacksToNothing) {
  TempFolder cwd;
  WriteArchive(cwd.path() / "nothing.tgz", ArchiveFormat::kTgz, {{"pkg/", "", true}});
  const Outcome outcome = RunProgram({"convert", "-i", "nothing.tgz", "-o", "out.zip"}, cwd.path());
  // No file was written, so the unpack folder does not exist; the temporary
  // folder, made first, stays.
  EXPECT_TRUE(Matches(outcome.out, "error reading decompressed package: open " + kTempFolder +
                                       "/nothing: no such file or directory\n"))
      << outcome.out;
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(TreeWithoutStamps(cwd.path()), (std::vector<std::string>{"nothing.tgz", "temp-*/"}));
}

TEST(ConvertFailure, ArchiveThatUnpacksToAnEmptyFolder) {
  TempFolder cwd;
  WriteArchive(cwd.path() / "dot.zip", ArchiveFormat::kZip, {{"./", "", true}});
  const Outcome outcome = RunProgram({"convert", "-i", "dot.zip", "-o", "dist/out"}, cwd.path());
  ExpectFailure(outcome, "input file has no content");  // no line break
  // The temporary folder lies beside the output and stays after the failure.
  EXPECT_EQ(TreeWithoutStamps(cwd.path()),
            (std::vector<std::string>{"dist/", "dist/temp-*/", "dist/temp-*/dot/", "dot.zip"}));
}

TEST(ConvertFailure, ArchiveWithoutAPackageFolderKeepsItsTemporaryFolder) {
  TempFolder cwd;
  WriteArchive(cwd.path() / "mysql-1.0.tar.gz", ArchiveFormat::kTgz,
               {{"mysql/README.md", "not a chart"}, {"mysql/values.yaml", "a: 1\n"}});
  ExpectFailure(RunProgram({"convert", "-i", "mysql-1.0.tar.gz", "-o", "mysql-talvo.tgz"}, cwd.path()),
                kNotRecognised);
  EXPECT_EQ(TreeWithoutStamps(cwd.path()),
            (std::vector<std::string>{"mysql-1.0.tar.gz", "temp-*/", "temp-*/mysql-1.0/", "temp-*/mysql-1.0/mysql/",
                                      "temp-*/mysql-1.0/mysql/README.md", "temp-*/mysql-1.0/mysql/values.yaml"}));
}

TEST(ConvertFailure, ArchiveWithFilesAtTheTopTakesTheFirstFile) {
  TempFolder cwd;
  WriteArchive(cwd.path() / "flat.zip", ArchiveFormat::kZip, {{"values.yaml", "a: 1\n"}, {"Chart.yaml", "name: x\n"}});
  const Outcome outcome = RunProgram({"convert", "-i", "flat.zip", "-o", "out"}, cwd.path());
  // Chart.yaml sorts first and is read as the package folder, which it is not.
  EXPECT_TRUE(Matches(outcome.out, "error converting source package to ServicePackage struct: error reading filepath " +
                                       kTempFolder + "/flat/Chart.yaml: .*\n"))
      << outcome.out;
  EXPECT_EQ(outcome.status, 1);
}

}  // namespace
}  // namespace zuziradi::e2e
