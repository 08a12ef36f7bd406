// "zuziradi create" writing scaffolds through the real Talvo package writer.

#include <gtest/gtest.h>

#include "e2e/program.hpp"
#include "zuziradi/talvo_types.hpp"

namespace zuziradi::e2e {
namespace {

namespace fs = std::filesystem;

// Compared with the whole of standard output, so one extra line from the program fails the test.
const std::string kCreated = "Successfully created original package to Talvo package!\n";

// Neither out nor out/my-package exists beforehand, so the run has to create both levels.
TEST(Create, WritesTheScaffoldIntoANewFolder) {
  TempFolder cwd;
  const Outcome outcome = RunProgram({"create", "-o", "out/my-package"}, cwd.path());
  EXPECT_EQ(outcome.out, kCreated);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  const fs::path pkg = cwd.path() / "out/my-package";
  // The exact list also catches a temporary folder or a stray file left beside the package.
  EXPECT_EQ(ListTree(cwd.path()),
            (std::vector<std::string>{"out/", "out/my-package/", "out/my-package/lifecycle.yaml",
                                      "out/my-package/manifests/", "out/my-package/manifests/_crd.yaml",
                                      "out/my-package/manifests/_csd.yaml", "out/my-package/manifests/vendor/",
                                      "out/my-package/metadata.yaml"}));
  // The file is compared byte for byte and ends right after the colon, without a newline.
  EXPECT_EQ(ReadFile(pkg / "manifests/_crd.yaml"), "apiVersion:");
  EXPECT_EQ(ReadFile(pkg / "metadata.yaml"),
            "alias: \"\"\nappVersion: \"\"\nlogo: {}\nname: \"\"\nprovider: {}\nversion: \"\"\n");
  EXPECT_EQ(ReadFile(pkg / "lifecycle.yaml"), "install:\n  deployments: null\n  strategy: \"\"\nupgrade: {}\n");
  // The package name is empty in a scaffold, so only the suffix "-csd" is left as the resource
  // name.
  EXPECT_EQ(ReadFile(pkg / "manifests/_csd.yaml"),
            "apiVersion: " + std::string(PackageApiGroup) +
                "/v1beta1\nkind: CustomServiceDefinition\nmetadata:\n  name: -csd\nspec:\n  CRDRef:\n"
                "    metadata:\n      name: \"\"\n  descriptors: {}\n");
}

// Unlike convert, create does not choose an archive format from the suffix: pkg.tgz becomes a
// folder.
TEST(Create, TakesArchiveNamesAsFolderNamesAndIgnoresExtraWords) {
  TempFolder cwd;
  const Outcome outcome = RunProgram({"create", "--output=pkg.tgz", "extra", "words"}, cwd.path());
  EXPECT_EQ(outcome.out, kCreated);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(fs::is_directory(cwd.path() / "pkg.tgz"));
  EXPECT_TRUE(fs::is_regular_file(cwd.path() / "pkg.tgz/metadata.yaml"));
}

// A regular file in the middle of the path stops the writer even when the tests run as root, which
// permissions would not. The message belongs on standard output, and standard error stays empty.
TEST(Create, ReportsTheWritersFailureOnStandardOutput) {
  TempFolder cwd;
  WriteFile(cwd.path() / "taken", "a file, not a folder");
  const Outcome outcome = RunProgram({"create", "-o", "taken/pkg"}, cwd.path());
  EXPECT_TRUE(outcome.out.starts_with("error constructing Talvo package: error writing metadata.yaml file: "))
      << outcome.out;
  EXPECT_TRUE(outcome.out.ends_with("\n"));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 1);
}

// The word "pkg" must not be taken as the output path. This usage error goes to standard error,
// while failures of the writer go to standard output.
TEST(Create, WritesNothingWithoutTheOutputFlag) {
  TempFolder cwd;
  const Outcome outcome = RunProgram({"create", "pkg"}, cwd.path());
  EXPECT_EQ(outcome.out, "");
  EXPECT_TRUE(outcome.err.starts_with("Error: required flag(s) \"output\" not set\nUsage:\n  zuziradi create [flags]"));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(ListTree(cwd.path()).empty());
}

}  // namespace
}  // namespace zuziradi::e2e
