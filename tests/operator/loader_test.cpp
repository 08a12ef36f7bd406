// Reading bundles: the problems of tests/operator/data/loader_cases.txt, and
// what a clean walk collects.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "gostd/strings.hpp"
#include "operator/handler.hpp"
#include "operator_fixtures.hpp"
#include "support/support.hpp"

namespace zuziradi::operator_ {
namespace {

TEST(OperatorLoader, ReportsTheProblemsOfABundle) {
  const auto cases = zztest::ReadCases(zztest::SourcePath("tests/operator/data/loader_cases.txt"), "case");
  ASSERT_FALSE(cases.empty());
  for (const auto& sections : cases) {
    const std::string title(gostd::strings::TrimSpace(sections.front().body));
    zztest::TempDir dir;
    const std::string bundle = testing::CopyBundle(dir);
    for (const auto& s : sections) {
      if (s.name.starts_with("file ")) zztest::WriteFile(std::filesystem::path(bundle) / s.name.substr(5), s.body);
      if (s.name.starts_with("remove ")) std::filesystem::remove(std::filesystem::path(bundle) / s.name.substr(7));
    }
    const std::string* want = zztest::Find(sections, "want");
    ASSERT_NE(want, nullptr) << title;
    auto got = Handler().ConvertToServicePack(bundle);
    ASSERT_FALSE(got.ok()) << title;
    EXPECT_EQ(got.error().message(),
              gostd::strings::ReplaceAll(gostd::strings::TrimRight(*want, "\n"), "{bundle}", bundle))
        << title;
    // A failed reading leaves no temporary archive behind.
    EXPECT_EQ(zztest::ListTree(dir.path()).front(), "widget/") << title;
  }
}

TEST(OperatorLoader, CollectsManifestCSVAndCRDsInWalkOrder) {
  zztest::TempDir dir;
  const std::string bundle = testing::CopyBundle(dir);
  zztest::WriteFile(std::filesystem::path(bundle) / "service.yaml", "apiVersion: v1\nkind: Service\n");
  zztest::WriteFile(std::filesystem::path(bundle) / ".hidden", "not read\n");
  auto loader = newLoader();
  Status walked = files::Walk(bundle, [&](const std::string& path, const files::FileInfo* info, const Error* err) {
    return loader->LoadOperatorWalkFunc(bundle, path, info, err);
  });
  ASSERT_TRUE(walked.ok()) << walked.error().message();
  EXPECT_EQ(loader->manifest.PackageName, "widget");
  ASSERT_NE(loader->csv, nullptr);
  EXPECT_EQ(loader->csv->ObjectMeta.Name, "widget-operator.v1.2.0");
  ASSERT_EQ(loader->crds.size(), 2u);
  EXPECT_EQ(loader->crds[0].Kind, "Gadget");
  EXPECT_EQ(loader->crds[1].Kind, "Widget");
  ASSERT_EQ(loader->rawCRDs.size(), 2u);
  EXPECT_EQ(loader->rawCRDs[1], zztest::ReadFile(std::filesystem::path(bundle) / "widgets.example.com.crd.yaml"));
}

TEST(OperatorLoader, LaterPackageManifestWinsAndAHiddenOneIsIgnored) {
  zztest::TempDir dir;
  const std::string bundle = testing::CopyBundle(dir);
  zztest::WriteFile(std::filesystem::path(bundle) / "zz.package.yaml", "packageName: gizmo\n");
  zztest::WriteFile(std::filesystem::path(bundle) / ".package.yaml", "packageName: hidden\n");
  auto pack = Handler().ConvertToServicePack(bundle);
  ASSERT_TRUE(pack.ok()) << pack.error().message();
  EXPECT_EQ(pack->Meta.Name, "gizmo");

  // A manifest that also has a kind is a document of that kind, ignored.
  zztest::WriteFile(std::filesystem::path(bundle) / "zz.package.yaml", "kind: Thing\npackageName: gizmo\n");
  pack = Handler().ConvertToServicePack(bundle);
  ASSERT_TRUE(pack.ok()) << pack.error().message();
  EXPECT_EQ(pack->Meta.Name, "widget");
}

TEST(OperatorLoader, AMissingBundleIsAnInvalidFile) {
  zztest::TempDir dir;
  auto got = Handler().ConvertToServicePack(dir / "absent");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().message(), "invalid file absent: lstat " + (dir / "absent") + ": no such file or directory");
}

// The bundle folder is read whatever its own name: "." run inside a bundle,
// or a folder whose name begins with ".".
TEST(OperatorLoader, ReadsAStartFolderWhoseNameBeginsWithADot) {
  zztest::TempDir dir;
  const std::string bundle = testing::CopyBundle(dir, ".widget");
  auto pack = Handler().ConvertToServicePack(bundle);
  ASSERT_TRUE(pack.ok()) << pack.error().message();
  EXPECT_EQ(pack->Meta.Name, "widget");

  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(bundle);
  auto here = Handler().ConvertToServicePack(".");
  std::filesystem::current_path(before);
  ASSERT_TRUE(here.ok()) << here.error().message();
  EXPECT_EQ(here->Meta.Name, "widget");
  EXPECT_EQ(here->Resources.size(), 2u);
  // The temporary archive went beside the bundle, not into it, and is gone.
  EXPECT_EQ(zztest::ListTree(dir.path()).size(),
            zztest::ListTree(zztest::SourcePath("tests/operator/data/bundle")).size() + 1);
}

}  // namespace
}  // namespace zuziradi::operator_
