// zuziradi::Convert in process: folders and archives in and out, nothing
// printed, and a failure that leaves the previous output as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/support.hpp"
#include "zuziradi/archive.hpp"
#include "zuziradi/convert.hpp"
#include "zuziradi/handlers.hpp"

namespace zuziradi {
namespace {

namespace fs = std::filesystem;

// Every test gets a new temporary folder with a small chart in demo/. Inputs and outputs lie side
// by side there, so Beside() shows whatever a conversion leaves behind.
class LibraryConvert : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs before each test, so registering the same handlers again in one process has to be
    // harmless.
    RegisterDefaultHandlers();
    chart_ = dir_.path() / "demo";
    zztest::WriteFile(chart_ / "Chart.yaml", "apiVersion: v2\nname: demo\nversion: 1.0.0\ndescription: demo\n");
    zztest::WriteFile(chart_ / "values.yaml", "replicas: 1\n");
    zztest::WriteFile(chart_ / "templates/cm.yaml",
                      "apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: {{ .Release.Name }}\n");
  }

  // The entries beside the output: no temporary folder may stay.
  std::vector<std::string> Beside() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path())) names.push_back(e.path().filename().string());
    // directory_iterator gives no fixed order; sorting lets the names be compared with a
    // written-out list.
    std::sort(names.begin(), names.end());
    return names;
  }

  zztest::TempDir dir_;
  fs::path chart_;
};

TEST_F(LibraryConvert, FolderOrArchiveInFolderOrArchiveOut) {
  const fs::path packed = dir_.path() / "demo.tgz";
  ASSERT_TRUE(WrapTgzArchivePackage(chart_.string(), packed.string()).ok());
  const struct {
    fs::path input;
    std::string output;
  } cases[] = {{chart_, "out"}, {chart_, "out.zip"}, {packed, "out2.tgz"}};
  for (const auto& c : cases) {
    const fs::path output = dir_.path() / c.output;
    Status converted = Convert(c.input.string(), output.string());
    ASSERT_TRUE(converted.ok()) << c.output << ": " << converted.error().message();
    // The output name decides the form: "out" becomes a folder, while "out.zip" and "out2.tgz"
    // become single files, checked here only for not being empty.
    if (fs::is_directory(output)) {
      EXPECT_TRUE(fs::exists(output / "metadata.yaml")) << c.output;
    } else {
      EXPECT_GT(fs::file_size(output), 0u) << c.output;
    }
  }
  // Two inputs and three outputs make five names; a leftover temporary folder would be a sixth.
  EXPECT_EQ(Beside(), (std::vector<std::string>{"demo", "demo.tgz", "out", "out.zip", "out2.tgz"}));
}

TEST_F(LibraryConvert, FailureLeavesThePreviousOutputAsItWas) {
  const fs::path output = dir_.path() / "out";
  zztest::WriteFile(output / "metadata.yaml", "mine\n");
  // Replaces the chart file from SetUp with one whose version the linter refuses; the old output
  // is already in place.
  zztest::WriteFile(chart_ / "Chart.yaml", "apiVersion: v2\nname: demo\nversion: not-a-version\n");
  Status converted = Convert(chart_.string(), output.string());
  ASSERT_FALSE(converted.ok());
  // The error keeps its kind although the message gains a prefix on its way out of Convert.
  EXPECT_TRUE(Is(converted.error(), errors::Lint)) << converted.error().message();
  EXPECT_TRUE(converted.error().message().starts_with(
      "error converting source package to ServicePackage struct: invalid package format, details: "))
      << converted.error().message();
  EXPECT_EQ(zztest::ReadFile(output / "metadata.yaml"), "mine\n");
  // The list covers the whole tree, so a half-written package beside the old metadata.yaml would
  // show.
  EXPECT_EQ(zztest::ListTree(output.string()), (std::vector<std::string>{"metadata.yaml"}));
}

TEST_F(LibraryConvert, StepsAndClockCanBeGiven) {
  ConvertOptions options;
  options.now = std::chrono::system_clock::time_point{};
  std::string readFrom;
  // Takes the place of the real reader: it records the folder it is given and then fails, so
  // Convert gets no package to write. readFrom is captured by reference and checked after the
  // call.
  options.readPackage = [&](const std::string& folder) -> Result<ServicePackage> {
    readFrom = folder;
    return Error("not today");
  };
  Status converted = Convert(chart_.string(), (dir_.path() / "out.tgz").string(), options);
  ASSERT_FALSE(converted.ok());
  EXPECT_EQ(converted.error().message(), "error converting source package to ServicePackage struct: not today");
  // A folder input reaches the reader under its own path, not as a copy.
  EXPECT_EQ(readFrom, chart_.string());
}

// An archive without entries unpacks to nothing: the unpack folder is never
// made. (One that unpacks to an empty folder fails with errors::EmptyArchive;
// the command's tests show its message.)
TEST_F(LibraryConvert, AnArchiveWithoutEntriesIsNotFound) {
  const fs::path empty = dir_.path() / "empty";
  fs::create_directories(empty);
  const fs::path packed = dir_.path() / "empty.tgz";
  // Packing an empty folder succeeds, so the failure below comes from Convert and not from a
  // missing archive.
  ASSERT_TRUE(WrapTgzArchivePackage(empty.string(), packed.string()).ok());
  Status converted = Convert(packed.string(), (dir_.path() / "out").string());
  ASSERT_FALSE(converted.ok());
  EXPECT_TRUE(converted.error().message().starts_with("error reading decompressed package: open "))
      << converted.error().message();
  EXPECT_TRUE(Is(converted.error(), errors::NotFound));
}

}  // namespace
}  // namespace zuziradi
