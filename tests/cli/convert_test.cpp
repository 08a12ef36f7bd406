// Pieces of "zuziradi convert": archive suffixes and the temporary folder's
// time stamp.

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "cli/convert.hpp"
#include "support/support.hpp"
#include "zuziradi/archive.hpp"
#include "zuziradi/framework.hpp"

namespace zuziradi::cli {
namespace {

// Checks the convert command from its small parts up to whole runs on real folders and archives.
// The path runs from an input folder or unpacked archive through a read step and a write step into
// a temporary folder, and from there to the output. TempSuffixTest fixes the time zone and
// supplies moments; ConvertRoadTest builds on it with recording stubs for both steps, so the
// temporary folder's name is known in advance. The last test uses the default steps with a handler
// registered for its duration.
TEST(Convert, TrimsArchiveSuffixesInOrder) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"mysql-1.0.tgz", "mysql-1.0"},
      {"dist/pkg.tar.gz", "dist/pkg"},
      {"pkg.zip", "pkg"},
      {"pkg.tar.gz.tgz", "pkg"},      // .tgz, then .tar.gz
      {"pkg.zip.tgz", "pkg"},         // .tgz, then .zip
      {"pkg.tgz.zip", "pkg.tgz"},     // .zip comes last, .tgz stays
      {"pkg.zip.tar.gz", "pkg"},      // .tar.gz, then .zip
      {"pkg.tgz.tgz", "pkg.tgz"},     // each suffix at most once
      {"pkg.TGZ", "pkg.TGZ"},         // letter case exact
      {"pkg.gz", "pkg.gz"},
      {"pkg", "pkg"},
      {".tgz", ""},
      {"", ""},
  };
  for (const auto& [input, output] : cases) EXPECT_EQ(trimCompressionSuffix(input), output) << input;
}

// Runs with the local time zone set to UTC.
class TempSuffixTest : public ::testing::Test {
 protected:
  // TZ belongs to the whole process, so its value is kept for TearDown. The C library is told to
  // read the new one by tzset.
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  // Unsets TZ when it was unset before, which is not the same as setting it to an empty text.
  void TearDown() override {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

  // 13 December 2026, 22:30:15 UTC plus nanos.
  static std::chrono::system_clock::time_point At(long long nanos) {
    std::tm tm{};
    // tm_year counts from 1900 and tm_mon from 0, so 11 is December.
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 13;
    tm.tm_hour = 22;
    tm.tm_min = 30;
    tm.tm_sec = 15;
    // timegm reads the fields as UTC whatever TZ says, so a test may change the zone and still get
    // the same moment.
    const auto seconds = std::chrono::seconds(::timegm(&tm));
    // The cast is explicit because the clock's tick may be coarser than a nanosecond, and such a
    // conversion is not done implicitly.
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(seconds + std::chrono::nanoseconds(nanos)));
  }

 private:
  // Holds no value when TZ was unset at the start of the test.
  std::optional<std::string> saved_;
};

TEST_F(TempSuffixTest, WritesLocalTimeWithTheFractionCutTo8Digits) {
  const std::vector<std::pair<long long, std::string>> cases = {
      {0, "20261213223015"},
      {123'400'000, "20261213223015.1234"},
      {500'000'000, "20261213223015.5"},
      {123'456'789, "20261213223015.12345678"},  // cut, not rounded
      {999'999'999, "20261213223015.99999999"},
      {10, "20261213223015.00000001"},
      {9, "20261213223015"},  // nothing left within 8 digits
  };
  for (const auto& [nanos, suffix] : cases) EXPECT_EQ(TempSuffix(At(nanos)), suffix) << nanos;
}

TEST_F(TempSuffixTest, FollowsTheLocalTimeZone) {
  ::setenv("TZ", "XST-5:30", 1);  // UTC+05:30, POSIX form: needs no time zone files
  ::tzset();
  // The POSIX sign counts westward, so -5:30 lies east of UTC: 22:30:15 plus 5:30 is 04:00:15 on
  // the next day, the 14th.
  EXPECT_EQ(TempSuffix(At(0)), "20261214040015");
}

namespace fs = std::filesystem;

// Returns the names in archive order. A file that can't be opened gives an empty list, and reading
// stops at the first header that does not come back as ARCHIVE_OK.
std::vector<std::string> EntryNames(const fs::path& path) {
  archive* in = archive_read_new();
  archive_read_support_filter_all(in);
  archive_read_support_format_all(in);
  std::vector<std::string> names;
  if (archive_read_open_filename(in, path.c_str(), 10240) == ARCHIVE_OK) {
    archive_entry* entry = nullptr;
    while (archive_read_next_header(in, &entry) == ARCHIVE_OK) names.emplace_back(archive_entry_pathname(entry));
  }
  archive_read_free(in);
  return names;
}

// The convert road in-process, with a reader that takes any folder holding
// Chart.yaml and a writer that writes metadata.yaml; both record their calls.
class ConvertRoadTest : public TempSuffixTest {
 protected:
  void SetUp() override {
    // Must run as well, since stamp_ is written in UTC and would not match the folder name in
    // another zone.
    TempSuffixTest::SetUp();
    root_ = temp_.path();
    // The folder is recorded before any error is returned, so read_ also lists failed calls.
    // readError_ is looked up at each call, so a test can set or clear it between runs.
    steps_.readPackage = [this](const std::string& folder) -> Result<ServicePackage> {
      read_.push_back(folder);
      if (readError_) return Error(*readError_);
      if (!fs::exists(fs::path(folder) / "Chart.yaml")) return Error("can't recognize package type");
      ServicePackage pack;
      pack.Meta.Name = "mysql";
      return pack;
    };
    // Like the reader, records first and fails second; with writeError_ set, nothing is written to
    // the folder.
    steps_.writePackage = [this](ServicePackage pack, std::string folder) -> Status {
      written_.push_back(folder);
      if (writeError_) return Error(*writeError_);
      zztest::WriteFile(fs::path(folder) / "metadata.yaml", "name: " + pack.Meta.Name + "\n");
      return Ok();
    };
  }
  void TearDown() override {
    TempSuffixTest::TearDown();
  }

  // A chart folder mysql/ packed as root/name.
  void MakeChartArchive(const std::string& name) {
    zztest::WriteFile(root_ / "src/mysql/Chart.yaml", "name: mysql\n");
    zztest::WriteFile(root_ / "src/mysql/templates/svc.yaml", "kind: Service\n");
    // The archive's top entry is the folder mysql, whatever the archive is called, so unpacking
    // adds a mysql/ level. The suffix of name picks zip or tgz.
    const fs::path archive = root_ / name;
    ASSERT_TRUE((RecognizeCompressType(name) == CompressionType::Zip ? WrapZipArchivePackage((root_ / "src/mysql").string(), archive.string())
                                                         : WrapTgzArchivePackage((root_ / "src/mysql").string(), archive.string()))
                    .ok());
    // Removed so that the later tree listings show the archive alone.
    fs::remove_all(root_ / "src");
  }

  // The moment is fixed, so a run's temporary folder is stamp_ unless that name is taken. Output
  // is appended to out_; a test with several runs clears it in between.
  int Run(const std::string& input, const std::string& output) {
    return RunConvert(ConvertFlags{input, output}, steps_, out_, At(123'400'000));
  }

  std::string P(const std::string& relative) const { return (root_ / relative).string(); }

  zztest::TempDir temp_;
  fs::path root_;
  ConvertSteps steps_;
  std::ostringstream out_;
  std::vector<std::string> read_, written_;
  std::optional<std::string> readError_, writeError_;
  // The suffix for At(123'400'000): the fraction .123400000 loses its trailing zeros and becomes
  // .1234.
  const std::string stamp_ = "temp-20261213223015.1234";
};

const std::string kConverted = "Successfully converted original package to Talvo package!\n";

TEST_F(ConvertRoadTest, FolderToFolderIsAssembledBesideTheOutput) {
  zztest::WriteFile(root_ / "charts/mysql/Chart.yaml", "name: mysql\n");
  EXPECT_EQ(Run(P("charts/mysql"), P("out/mysql-talvo")), 0);
  EXPECT_EQ(out_.str(), kConverted);
  // A folder is read where it lies, without a copy in the temporary folder.
  EXPECT_EQ(read_, std::vector<std::string>{P("charts/mysql")});
  // The package is staged under the output's parent folder and moved into place afterwards; the
  // listing below shows that the temporary folder is then gone.
  EXPECT_EQ(written_, std::vector<std::string>{P("out/" + stamp_ + "/package")});
  EXPECT_EQ(zztest::ListTree(root_), (std::vector<std::string>{"charts/", "charts/mysql/", "charts/mysql/Chart.yaml", "out/",
                                                   "out/mysql-talvo/", "out/mysql-talvo/metadata.yaml"}));
}

TEST_F(ConvertRoadTest, ArchiveToArchiveWorksBesideTheOutput) {
  MakeChartArchive("mysql.tgz");
  EXPECT_EQ(Run(P("mysql.tgz"), P("dist/mysql-talvo.zip")), 0);
  EXPECT_EQ(out_.str(), kConverted);
  // The first mysql is the archive's name without .tgz, the second is the folder packed inside it.
  EXPECT_EQ(read_, std::vector<std::string>{P("dist/" + stamp_ + "/mysql/mysql")});
  EXPECT_EQ(written_, std::vector<std::string>{P("dist/" + stamp_ + "/mysql-talvo")});
  EXPECT_EQ(EntryNames(root_ / "dist/mysql-talvo.zip"), std::vector<std::string>{"mysql-talvo/metadata.yaml"});
  EXPECT_EQ(zztest::ListTree(root_), (std::vector<std::string>{"dist/", "dist/mysql-talvo.zip", "mysql.tgz"}));
}

TEST_F(ConvertRoadTest, ArchiveSuffixesNameTheFolders) {
  MakeChartArchive("mysql-1.0.tar.gz");
  EXPECT_EQ(Run(P("mysql-1.0.tar.gz"), P("pkg.tar.gz.tgz")), 0);
  // The unpacking folder follows the archive's name, mysql-1.0, while the folder inside keeps its
  // own name. The output loses .tgz and then .tar.gz, so the package folder is pkg.
  EXPECT_EQ(read_, std::vector<std::string>{P(stamp_ + "/mysql-1.0/mysql")});
  EXPECT_EQ(written_, std::vector<std::string>{P(stamp_ + "/pkg")});
  EXPECT_EQ(EntryNames(root_ / "pkg.tar.gz.tgz"), std::vector<std::string>{"pkg/metadata.yaml"});
  EXPECT_FALSE(fs::exists(root_ / stamp_));
}

TEST_F(ConvertRoadTest, AnOutputWithAnotherSuffixIsAFolder) {
  zztest::WriteFile(root_ / "mysql/Chart.yaml", "name: mysql\n");
  // Suffixes match by exact case, so .TGZ does not ask for an archive.
  EXPECT_EQ(Run(P("mysql"), P("pkg.TGZ")), 0);
  EXPECT_TRUE(fs::is_regular_file(root_ / "pkg.TGZ/metadata.yaml"));
}

TEST_F(ConvertRoadTest, FailuresKeepTheTemporaryFolder) {
  MakeChartArchive("mysql.zip");
  readError_ = "boom";
  EXPECT_EQ(Run(P("mysql.zip"), P("out.tgz")), 1);
  EXPECT_EQ(out_.str(), "error converting source package to ServicePackage struct: boom\n");
  EXPECT_TRUE(written_.empty());
  // The unpacked chart stays behind after the read step fails.
  EXPECT_TRUE(fs::is_regular_file(root_ / stamp_ / "mysql/mysql/Chart.yaml"));

  readError_.reset();
  writeError_ = "nope";
  out_.str("");
  // The first run's folder still holds the stamp_ name, so this run of the same moment works in
  // the next free one. The last check below therefore sees the first run's folder.
  EXPECT_EQ(Run(P("mysql.zip"), P("out.tgz")), 1);
  EXPECT_EQ(out_.str(), "error constructing Talvo package: nope\n");
  EXPECT_FALSE(fs::exists(root_ / "out.tgz"));
  EXPECT_TRUE(fs::exists(root_ / stamp_));
}

TEST_F(ConvertRoadTest, PackingFailureEndsWithoutLineBreak) {
  zztest::WriteFile(root_ / "mysql/Chart.yaml", "name: mysql\n");
  fs::create_directories(root_ / "taken.zip");  // a folder where the archive should go
  EXPECT_EQ(Run(P("mysql"), P("taken.zip")), 1);
  // Both the package folder and the finished archive are in the temporary folder by now, and just
  // the final rename fails. This message ends without the line break the other errors have.
  EXPECT_EQ(out_.str(), "error compressing converted Talvo package: rename " + P(stamp_ + "/taken.zip") + " " +
                            P("taken.zip") + ": is a directory");
  EXPECT_TRUE(fs::is_directory(root_ / "taken.zip"));
  EXPECT_TRUE(fs::is_regular_file(root_ / stamp_ / "taken/metadata.yaml"));
}

TEST_F(ConvertRoadTest, ArchiveThatUnpacksToNothing) {
  zztest::WriteFile(root_ / "hollow/.keep", "");
  // Writing a file and deleting it leaves hollow/ as an empty folder.
  fs::remove(root_ / "hollow/.keep");
  ASSERT_TRUE(WrapTgzArchivePackage(P("hollow"), P("hollow.tgz")).ok());  // no entries at all
  // With no entries, unpacking creates no folder, so listing it fails before the reader is called.
  EXPECT_EQ(Run(P("hollow.tgz"), P("out")), 1);
  EXPECT_EQ(out_.str(), "error reading decompressed package: open " + P(stamp_ + "/hollow") +
                            ": no such file or directory\n");
  EXPECT_TRUE(read_.empty());
}

// What was at the output path before a failed run is still there, unchanged;
// nothing half-written takes its place.
TEST_F(ConvertRoadTest, AFailedRunLeavesThePreviousOutputAlone) {
  zztest::WriteFile(root_ / "mysql/Chart.yaml", "name: mysql\n");
  zztest::WriteFile(root_ / "out/metadata.yaml", "name: old\n");
  zztest::WriteFile(root_ / "out.tgz", "old archive");
  // Replaces the stub from SetUp with one that leaves a partial file and then fails, as a full
  // disk would.
  steps_.writePackage = [](ServicePackage, std::string folder) -> Status {
    zztest::WriteFile(fs::path(folder) / "metadata.yaml", "half\n");
    return Error("disk full");
  };
  for (const char* output : {"out", "out.tgz"}) {
    out_.str("");
    EXPECT_EQ(Run(P("mysql"), P(output)), 1);
    EXPECT_EQ(out_.str(), "error constructing Talvo package: disk full\n");
  }
  EXPECT_EQ(zztest::ReadFile(root_ / "out/metadata.yaml"), "name: old\n");
  EXPECT_EQ(zztest::ReadFile(root_ / "out.tgz"), "old archive");
}

// An existing output folder keeps the files the package does not bring;
// those it brings are replaced. A clash of a folder with a file moves nothing.
TEST_F(ConvertRoadTest, AnExistingOutputFolderIsMergedInto) {
  zztest::WriteFile(root_ / "mysql/Chart.yaml", "name: mysql\n");
  zztest::WriteFile(root_ / "out/metadata.yaml", "name: old\n");
  zztest::WriteFile(root_ / "out/notes.txt", "mine\n");
  EXPECT_EQ(Run(P("mysql"), P("out")), 0);
  EXPECT_EQ(zztest::ReadFile(root_ / "out/metadata.yaml"), "name: mysql\n");
  EXPECT_EQ(zztest::ReadFile(root_ / "out/notes.txt"), "mine\n");

  // Here metadata.yaml is a folder, while the package brings a file of that name.
  zztest::WriteFile(root_ / "clash/metadata.yaml/inner", "x");
  out_.str("");
  EXPECT_EQ(Run(P("mysql"), P("clash")), 1);
  // The path has stamp_ again because the successful run above removed its temporary folder and
  // freed the name.
  EXPECT_EQ(out_.str(), "error constructing Talvo package: rename " + P(stamp_ + "/package/metadata.yaml") + " " +
                            P("clash/metadata.yaml") + ": is a directory\n");
  EXPECT_EQ(zztest::ListTree(root_ / "clash"), (std::vector<std::string>{"metadata.yaml/", "metadata.yaml/inner"}));
}

// mysql.tgz -> mysql.zip: the output folder takes the name of the unpacked
// input's folder, so it is staged apart and the archive holds only the package.
TEST_F(ConvertRoadTest, InputAndOutputOfTheSameName) {
  MakeChartArchive("mysql.tgz");
  EXPECT_EQ(Run(P("mysql.tgz"), P("mysql.zip")), 0);
  // The unpacked input already occupies mysql in the temporary folder. The package folder must
  // also be called mysql, as the archive's entries start with its name, so it goes one level down
  // in mysql.out.
  EXPECT_EQ(written_, std::vector<std::string>{P(stamp_ + "/mysql.out/mysql")});
  EXPECT_EQ(EntryNames(root_ / "mysql.zip"), std::vector<std::string>{"mysql/metadata.yaml"});
}

// A run never shares a temporary folder: when the name of its moment is
// taken, it takes the next one.
TEST_F(ConvertRoadTest, ATakenTemporaryFolderNameIsNotShared) {
  MakeChartArchive("mysql.tgz");
  zztest::WriteFile(root_ / stamp_ / "theirs", "another run's");
  EXPECT_EQ(Run(P("mysql.tgz"), P("out.zip")), 0);
  // The next name is one step in the eighth digit, 10 nanoseconds later: .1234 becomes .12340001.
  EXPECT_EQ(read_, std::vector<std::string>{P("temp-20261213223015.12340001/mysql/mysql")});
  EXPECT_EQ(zztest::ReadFile(root_ / stamp_ / "theirs"), "another run's");
  EXPECT_FALSE(fs::exists(root_ / "temp-20261213223015.12340001"));
}

TEST_F(ConvertRoadTest, AnOutputPathWithoutAFolderNameIsRefused) {
  zztest::WriteFile(root_ / "mysql/Chart.yaml", "name: mysql\n");
  // Without .tgz the last part of the path is ".", which names no new folder. The run stops before
  // the writer is called.
  EXPECT_EQ(Run(P("mysql"), P("..tgz")), 1);
  EXPECT_EQ(out_.str(), "error constructing Talvo package: the output path " + P("..tgz") +
                            " leaves no name for the package folder\n");
  EXPECT_TRUE(written_.empty());
}

// A "helm" handler for one test: reads any folder holding Chart.yaml into a
// small valid service package with one CRD.
class ChartFolderHandler : public ServicePackHandler {
 public:
  Result<ServicePackage> ConvertToServicePack(const std::string& filePath) const override {
    if (!fs::exists(fs::path(filePath) / "Chart.yaml")) return Error("no chart in " + filePath);
    ServicePackage pack;
    pack.Meta.Name = "mysql";
    pack.Meta.Type = "helm";
    // The resource and the CRD below share the kind MySQL; the test expects mysql_crd.yaml and
    // mysql_csd.yaml in the archive.
    Resource resource;
    resource.Meta.Kind = "MySQL";
    resource.Meta.APIVersion = "example.com/v1";
    resource.Meta.Role = "serviceEntity";
    pack.Resources.push_back(resource);
    pack.Lifecycle.Install.CustomResourceDefinitions.push_back(
        "apiVersion: apiextensions.k8s.io/v1\nkind: CustomResourceDefinition\nmetadata:\n  name: mysqls.example.com\n"
        "spec:\n  names:\n    kind: MySQL\n");
    return pack;
  }
  Result<std::vector<std::string>> DesireAvailableVersionsToUpgrade(
      const std::string&, const std::map<std::string, std::string>&) const override {
    return std::vector<std::string>{};
  }
  // Returns the caller's own object, so the pointer lives no longer than that object.
  Result<ServicePackage*> RawConvertToServicePack(ServicePackage& servicePackage) const override {
    return &servicePackage;
  }
};

TEST_F(ConvertRoadTest, DefaultStepsDispatchToTheRegisteredHandlerAndTheWriter) {
  // Handlers are registered for the whole process, so the current one is kept and put back right
  // after the run, before any result is checked.
  const std::shared_ptr<const ServicePackHandler> saved = FindHandler("helm");
  RegisterHandler("helm", std::make_shared<ChartFolderHandler>());
  MakeChartArchive("mysql.tgz");
  const int status = RunConvert(ConvertFlags{P("mysql.tgz"), P("mysql-talvo.zip")}, DefaultConvertSteps(), out_,
                                At(123'400'000));
  RegisterHandler("helm", saved);
  EXPECT_EQ(out_.str(), kConverted);
  EXPECT_EQ(status, 0);
  std::vector<std::string> names = EntryNames(root_ / "mysql-talvo.zip");
  // Sorted because the order of entries in the archive is not under test.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"mysql-talvo/lifecycle.yaml", "mysql-talvo/manifests/mysql_crd.yaml",
                                             "mysql-talvo/manifests/mysql_csd.yaml", "mysql-talvo/metadata.yaml"}));
  EXPECT_EQ(zztest::ListTree(root_), (std::vector<std::string>{"mysql-talvo.zip", "mysql.tgz"}));
}

}  // namespace
}  // namespace zuziradi::cli
