// Converting bundles given as archives, and bad input: the message convert
// prints, exit status 1 and nothing at the output path.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "archive/archive_fixtures.hpp"
#include "cli/convert.hpp"
#include "operator/handler.hpp"
#include "support/support.hpp"
#include "zuziradi/framework.hpp"

namespace zuziradi {
namespace {

namespace fs = std::filesystem;
using archive::testing::Entry;

// The fixture bundle's files as archive entries under "widget/".
std::vector<Entry> BundleEntries() {
  // The folder gets an entry of its own, marked as a directory, ahead of the files under it.
  std::vector<Entry> entries{{"widget/", "", AE_IFDIR}};
  const fs::path bundle = zztest::SourcePath("tests/operator/data/bundle");
  for (const auto& rel : zztest::ListTree(bundle)) {
    entries.push_back({"widget/" + rel, zztest::ReadFile(bundle / rel)});
  }
  return entries;
}

class OperatorConvert : public ::testing::Test {
 protected:
  // GoogleTest runs this once, before the first test of the suite, so the operator handler is
  // registered before any conversion starts.
  static void SetUpTestSuite() {
    RegisterHandler(ServiceType(kServiceTypeOperator), std::make_shared<operator_::Handler>());
  }
  // Returns the exit status of the conversion. The stream is cleared first, so out holds the
  // messages of the latest call alone and the tests can compare it as a whole.
  int Convert(const std::string& input, const std::string& output) {
    out.str("");
    return cli::RunConvert({input, output}, cli::DefaultConvertSteps(), out, std::chrono::system_clock::now());
  }
  zztest::TempDir dir;
  std::ostringstream out;
};

TEST_F(OperatorConvert, ArchivedBundlesConvert) {
  archive::testing::MakeTgz(dir / "widget.tgz", BundleEntries());
  archive::testing::MakeZip(dir / "widget.zip", BundleEntries());
  for (const char* input : {"widget.tgz", "widget.zip"}) {
    SCOPED_TRACE(input);
    // The output name keeps the input's extension, so the loop writes out-widget.tgz and
    // out-widget.zip, and neither overwrites its input.
    const std::string output = dir / (std::string("out-") + input);
    ASSERT_EQ(Convert(dir / input, output), 0) << out.str();
    EXPECT_EQ(out.str(), "Successfully converted original package to Talvo package!\n");
    ASSERT_TRUE(fs::exists(output));
  }
  // Folder output: the Talvo package with the bundle under raw/.
  ASSERT_EQ(Convert(dir / "widget.zip", dir / "folder"), 0) << out.str();
  // The fixture yields a CRD and a CSD file per kind, named after the kind in lower case; one file
  // of each sort is looked up here.
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "folder/manifests/widget_crd.yaml"));
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "folder/manifests/gadget_csd.yaml"));
  EXPECT_EQ(zztest::ReadFile(dir.path() / "folder/raw/widget.package.yaml"),
            zztest::ReadFile(zztest::SourcePath("tests/operator/data/bundle/widget.package.yaml")));
}

TEST_F(OperatorConvert, BadInputWritesNothing) {
  struct Case {
    const char* title;
    std::vector<Entry> entries;
    std::string want;
  };
  // Swaps the text of the cluster service version entry and leaves the other entries as they are,
  // so a failure can be traced to the CSV alone.
  auto withCSV = [](std::string csv) {
    auto entries = BundleEntries();
    for (auto& e : entries) {
      if (e.name.ends_with(".clusterserviceversion.yaml")) e.data = csv;
    }
    return entries;
  };
  auto escaping = BundleEntries();
  // The first ".." leaves widget/ and the second leaves the unpacking folder itself, so the path
  // points one level above it.
  escaping.push_back({"widget/../../evil.yaml", "kind: Evil\n"});
  // The messages show how far each input gets: the escaping entry fails while unwrapping, the
  // other three while the source package is being converted. In "1.x" the minor part is no number,
  // and "<1.0" lacks the third part of a version.
  const std::vector<Case> cases = {
      {"an entry outside the folder", escaping,
       "error unwrapping compressed package: the file in tgzFile contains incorrect path"},
      {"a CSV that is no CSV", withCSV("kind: ClusterServiceVersion\nspec: [1]\n"),
       "error converting source package to ServicePackage struct: invalid cluster service version input: error "
       "unmarshaling JSON: json: cannot unmarshal array into Go struct field ClusterServiceVersion.spec of type "
       "v1alpha1.ClusterServiceVersionSpec\n"},
      {"a version that does not parse",
       withCSV(
           "kind: ClusterServiceVersion\nmetadata:\n  annotations:\n    alm-examples: '[]'\nspec:\n  version: 1.x\n"),
       "error converting source package to ServicePackage struct: invalid cluster service version input: error "
       "unmarshaling JSON: Invalid character(s) found in minor number \"x\"\n"},
      {"a range that does not parse",
       withCSV("kind: ClusterServiceVersion\nmetadata:\n  annotations:\n    alm-examples: '[]'\n"
               "    olm.skipRange: <1.0\n"),
       "error converting source package to ServicePackage struct: invalid version replace range format <1.0: Could "
       "not parse Range \"<1.0\": Could not parse version \"1.0\" in \"<1.0\": No Major.Minor.Patch elements found\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // Each case works in a new folder, so a file left by one case can't make the checks of the
    // next one fail or pass.
    zztest::TempDir work;
    archive::testing::MakeTgz(work / "widget.tgz", c.entries);
    EXPECT_EQ(Convert(work / "widget.tgz", work / "out.zip"), 1);
    // Only the start is compared, because some messages may go on after the text given in the
    // table.
    EXPECT_TRUE(out.str().starts_with(c.want)) << out.str();
    EXPECT_FALSE(fs::exists(work.path() / "out.zip"));
    // The parent of the work folder is checked as well, since an entry that climbs out could land
    // there and not beside the archive.
    EXPECT_FALSE(fs::exists(work.path().parent_path() / "evil.yaml"));
  }
}

}  // namespace
}  // namespace zuziradi
