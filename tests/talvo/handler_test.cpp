// Reading Talvo package folders: the fixture package of data/base, the
// message table data/errors.txt, the layouts of manifests, hostile input
// and the upgrade answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "gostd/strings.hpp"
#include "operator/handler.hpp"
#include "support/support.hpp"
#include "talvo/handler.hpp"
#include "zuziradi/archive.hpp"

namespace zuziradi::talvo {
namespace {

namespace fs = std::filesystem;

std::string Trimmed(const std::string& body) { return std::string(gostd::strings::TrimRight(body, "\n")); }

// A copy of the fixture package at dir/name.
fs::path CopyBase(const zztest::TempDir& dir, const std::string& name = "pkg") {
  const fs::path pkg = dir.path() / name;
  fs::copy(zztest::SourcePath("tests/talvo/data/base"), pkg, fs::copy_options::recursive);
  return pkg;
}

Result<ServicePackage> Read(const fs::path& pkg) { return Handler().ConvertToServicePack(pkg.string()); }

TEST(TalvoRead, FixturePackage) {
  zztest::TempDir dir;
  const fs::path pkg = CopyBase(dir);
  auto got = Read(pkg);
  ASSERT_TRUE(got.ok()) << got.error().message();
  EXPECT_EQ(got->Meta.Name, "widget");
  ASSERT_EQ(got->Resources.size(), 1u);
  const Resource& r = got->Resources[0];
  EXPECT_EQ(r.Meta.Kind, "Widget");
  EXPECT_EQ(r.Meta.APIVersion, "example.com/v1");
  EXPECT_EQ(r.Meta.PackageRef, (PackageReference{"widget", "1.0.0"}));
  EXPECT_EQ(r.Meta.Example, R"({"size": 1})");
  ASSERT_TRUE(r.Validation);
  // A vendor file is held as the JSON form of its object: the extra member
  // dropped, a null creation time, spec sorted, <, > and & escaped.
  ASSERT_EQ(r.CapabilityRef.size(), 1u);
  EXPECT_EQ(r.CapabilityRef[0].Kind, "LogConfig");
  EXPECT_EQ(r.CapabilityRef[0].APIVersion, "log.example.com/v1");
  EXPECT_EQ(r.CapabilityRef[0].Example,
            R"({"kind":"LogConfig","apiVersion":"log.example.com/v1","metadata":{"name":"logs","creationTimestamp":null},)"
            R"("spec":{"a":1,"paths":["/var/log/\u003capp\u003e\u0026"]}})");
  ASSERT_EQ(r.ServiceEntityRef.size(), 1u);
  ASSERT_TRUE(r.ServiceEntityRef[0]);
  EXPECT_EQ(r.ServiceEntityRef[0]->Meta.Kind, "Database");
  EXPECT_EQ(r.ServiceEntityRef[0]->Meta.PackageRef, (PackageReference{"db", ""}));
  ASSERT_EQ(r.OwnedResources.size(), 1u);
  EXPECT_EQ(r.OwnedResources[0].Kind, "Deployment");
  EXPECT_EQ(r.OwnedResources[0].APIVersion, "apps/v1");
  // An Operator package keeps the version definition path as written.
  ASSERT_TRUE(r.VersionDefinition);
  EXPECT_EQ(r.VersionDefinition->Path, "replicaCount");
  ASSERT_EQ(got->Meta.ServiceProviders.size(), 1u);
  EXPECT_EQ(got->Meta.ServiceProviders[0], r.Meta);
  ASSERT_EQ(got->Lifecycle.Install.CustomResourceDefinitions.size(), 1u);
  EXPECT_EQ(got->Lifecycle.Install.CustomResourceDefinitions[0],
            zztest::ReadFile(pkg / "manifests/widget_crd.yaml"));
  EXPECT_EQ(got->Lifecycle.Upgrade.Version, "1.0.0");

  // Raw is the raw folder zipped, "raw" at its top; the temporary archive is gone.
  zztest::TempDir out;
  const std::string zip = out / "raw.zip";
  zztest::WriteFile(zip, got->Raw.data());
  ASSERT_TRUE(UnWrapArchivePackage(zip, out / "x").ok());
  EXPECT_EQ(zztest::ReadFile(out.path() / "x/raw/bundle.txt"), "bundle file\n");
  EXPECT_EQ(zztest::ListTree(pkg), zztest::ListTree(zztest::SourcePath("tests/talvo/data/base")));
}

TEST(TalvoRead, RoleAndTypeRules) {
  zztest::TempDir dir;
  // An "operation" resource loses its version definition and is no provider.
  {
    const fs::path pkg = CopyBase(dir, "operation");
    std::string csd = zztest::ReadFile(pkg / "manifests/widget_csd.yaml");
    csd.replace(csd.find("role: serviceEntity"), 19, "role: operation");
    zztest::WriteFile(pkg / "manifests/widget_csd.yaml", csd);
    auto got = Read(pkg);
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_FALSE(got->Resources[0].VersionDefinition);
    EXPECT_TRUE(got->Meta.ServiceProviders.empty());
  }
  // Deployments given as an empty list make a package without type an Operator one.
  {
    const fs::path pkg = CopyBase(dir, "untyped");
    zztest::WriteFile(pkg / "metadata.yaml", "name: widget\nversion: 1.0.0\n");
    auto got = Read(pkg);
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(got->Meta.Type, "operator");
  }
  // An Operator package named helm-operator may hold the HelmRelease group.
  {
    const fs::path pkg = CopyBase(dir, "helm-operator");
    zztest::WriteFile(pkg / "metadata.yaml", "name: helm-operator\nversion: 1.0.0\n");
    zztest::WriteFile(pkg / "manifests/gadget_crd.yaml",
                      "apiVersion: apiextensions.k8s.io/v1beta1\nkind: CustomResourceDefinition\n"
                      "metadata: {name: gadgets.helm.talvo.io}\n"
                      "spec: {group: helm.talvo.io, names: {kind: Gadget, plural: gadgets}, scope: Namespaced,\n"
                      "  versions: [{name: v1alpha1, served: true, storage: true}]}\n");
    auto got = Read(pkg);
    ASSERT_TRUE(got.ok()) << got.error().message();
    // The flat layout's resources come in byte order of the CRD reference's
    // kind, API version and name: the v1 CRD before the v1beta1 one.
    ASSERT_EQ(got->Resources.size(), 2u);
    EXPECT_EQ(got->Resources[0].Meta.Kind, "Widget");
    EXPECT_EQ(got->Resources[1].Meta.Kind, "Gadget");
    // The v1beta1 CRD is defaulted before it is flattened: its version is
    // the first listed one.
    EXPECT_EQ(got->Resources[1].Meta.APIVersion, "helm.talvo.io/v1alpha1");
  }
}

// A Helm package's version definition path is prefixed with "spec.values."
// once: a path that already has the prefix (as the writer writes it back)
// is kept, so reading and writing again does not grow it.
TEST(TalvoRead, HelmVersionPathPrefixedOnce) {
  for (const auto& [path, want] : std::vector<std::pair<std::string, std::string>>{
           {"replicaCount", "spec.values.replicaCount"},
           {"spec.values.replicaCount", "spec.values.replicaCount"},
           {"spec.valuesX", "spec.values.spec.valuesX"}}) {
    SCOPED_TRACE(path);
    zztest::TempDir dir;
    const fs::path pkg = CopyBase(dir);
    zztest::WriteFile(pkg / "metadata.yaml", "name: widget\nversion: 1.0.0\ntype: helm\n");
    fs::remove(pkg / "manifests/widget_crd.yaml");
    zztest::WriteFile(pkg / "manifests/mysql_crd.yaml",
                      "apiVersion: apiextensions.k8s.io/v1beta1\nkind: CustomResourceDefinition\n"
                      "metadata: {name: helmreleases.helm.talvo.io}\n"
                      "spec: {group: helm.talvo.io, names: {kind: HelmRelease, plural: helmreleases},"
                      " scope: Namespaced, version: v1alpha1}\n");
    std::string csd = zztest::ReadFile(pkg / "manifests/widget_csd.yaml");
    csd.replace(csd.find("widgets.example.com"), 19, "helmreleases.helm.talvo.io");
    csd.replace(csd.find("apiextensions.k8s.io/v1"), 23, "apiextensions.k8s.io/v1beta1");
    csd.replace(csd.find("path: replicaCount"), 18, "path: " + path);
    zztest::WriteFile(pkg / "manifests/widget_csd.yaml", csd);
    auto got = Read(pkg);
    ASSERT_TRUE(got.ok()) << got.error().message();
    ASSERT_TRUE(got->Resources[0].VersionDefinition);
    EXPECT_EQ(got->Resources[0].VersionDefinition->Path, want);
    // A Helm package's raw folder is packed as a gzip-compressed tar.
    EXPECT_EQ(got->Raw.data().substr(0, 2), "\x1f\x8b");
  }
}

// One folder per resource: the folders' order is kept; a whole CSD
// document gives its resource nothing, its spec alone does; any other file
// is read as a CSD spec.
TEST(TalvoRead, SubFolderLayout) {
  zztest::TempDir dir;
  const fs::path pkg = CopyBase(dir);
  const fs::path manifests = pkg / "manifests";
  const std::string crd = zztest::ReadFile(manifests / "widget_crd.yaml");
  fs::remove(manifests / "widget_crd.yaml");
  fs::remove(manifests / "widget_csd.yaml");
  zztest::WriteFile(manifests / "b/crd.yaml", crd);
  zztest::WriteFile(manifests / "b/csd.yaml", "apiVersion: package.talvo.io/v1beta1\nkind: CustomServiceDefinition\n"
                                              "spec: {role: serviceEntity, displayName: Whole}\n");
  std::string gadget = crd;
  for (auto [from, to] : {std::pair{"widgets", "gadgets"}, {"Widget", "Gadget"}, {"widget", "gadget"}}) {
    for (auto at = gadget.find(from); at != std::string::npos; at = gadget.find(from)) {
      gadget.replace(at, std::string_view(from).size(), to);
    }
  }
  zztest::WriteFile(manifests / "a/crd.yaml", gadget);
  zztest::WriteFile(manifests / "a/spec.yaml", "kind: ConfigMap\nrole: serviceEntity\ndisplayName: Gadget\n");
  auto got = Read(pkg);
  ASSERT_TRUE(got.ok()) << got.error().message();
  ASSERT_EQ(got->Resources.size(), 2u);
  EXPECT_EQ(got->Resources[0].Meta.Kind, "Gadget");
  EXPECT_EQ(got->Resources[0].Meta.DisplayName, "Gadget");
  EXPECT_EQ(got->Resources[1].Meta.Kind, "Widget");
  EXPECT_EQ(got->Resources[1].Meta.DisplayName, "");
  EXPECT_EQ(got->Meta.ServiceProviders.size(), 1u);
}

// Each row of the message table: the fixture package changed as the case
// says fails with the message given.
TEST(TalvoRead, MessageTable) {
  const auto cases = zztest::ReadCases(zztest::SourcePath("tests/talvo/data/errors.txt"), "case");
  ASSERT_FALSE(cases.empty());
  for (const auto& sections : cases) {
    const std::string title = Trimmed(sections.front().body);
    SCOPED_TRACE(title);
    zztest::TempDir dir;
    const fs::path pkg = CopyBase(dir);
    const std::string* want = zztest::Find(sections, "want");
    ASSERT_NE(want, nullptr);
    for (std::size_t i = 1; i < sections.size(); ++i) {
      const auto& [name, body] = sections[i];
      if (name == "want") continue;
      if (body == "!delete\n") {
        fs::remove_all(pkg / name);
      } else if (name.ends_with("/")) {
        fs::create_directories(pkg / name);
      } else {
        zztest::WriteFile(pkg / name, body);
      }
    }
    auto got = Read(pkg);
    ASSERT_FALSE(got.ok());
    std::string message = Trimmed(*want);
    for (auto at = message.find("$PKG"); at != std::string::npos; at = message.find("$PKG")) {
      message.replace(at, 4, pkg.string());
    }
    EXPECT_EQ(got.error().message(), message);
  }
}

// Hostile packages end in an error, and nothing is left or written beside them.
TEST(TalvoRead, HostileInput) {
  zztest::TempDir dir;
  zztest::WriteFile(dir.path() / "secret.txt", "secret\n");
  struct Case {
    const char* title;
    void (*change)(const fs::path& pkg);
    const char* wantPrefix;
  };
  const std::vector<Case> cases = {
      {"a link out of the package in raw",
       [](const fs::path& pkg) { fs::create_symlink("../../secret.txt", pkg / "raw/leak.txt"); },
       "symbolic link raw/leak.txt resolves to "},
      {"metadata.yaml a link out of the package",
       [](const fs::path& pkg) {
         fs::remove(pkg / "metadata.yaml");
         fs::create_symlink(pkg.parent_path() / "secret.txt", pkg / "metadata.yaml");
       },
       "symbolic link metadata.yaml resolves to "},
      {"thousands of files in manifests",
       [](const fs::path& pkg) {
         for (int i = 0; i < 3000; ++i) zztest::WriteFile(pkg / ("manifests/f" + std::to_string(i) + ".yaml"), "x: 1\n");
       },
       "illegal kind  in file "},
      {"deeply nested YAML",
       [](const fs::path& pkg) {
         zztest::WriteFile(pkg / "lifecycle.yaml", std::string(100000, '[') + std::string(100000, ']'));
       },
       "invalid lifecycle.yaml input: "},
      {"a vendor file that is not JSON",
       [](const fs::path& pkg) { zztest::WriteFile(pkg / "manifests/vendor/log_config.yaml", "\x01\x02{{{"); },
       "error loading folder "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const fs::path pkg = CopyBase(dir);
    c.change(pkg);
    const auto before = zztest::ListTree(dir.path());
    auto got = Read(pkg);
    ASSERT_FALSE(got.ok());
    EXPECT_TRUE(got.error().message().starts_with(c.wantPrefix)) << got.error().message();
    EXPECT_EQ(zztest::ListTree(dir.path()), before);
    fs::remove_all(pkg);
  }
}

// The answer is the Operator handler's, results and failures alike.
TEST(TalvoUpgrade, AnswersAsTheOperatorHandler) {
  const auto cases = zztest::ReadCases(zztest::SourcePath("tests/operator/data/upgrade_cases.txt"), "case");
  ASSERT_FALSE(cases.empty());
  for (const auto& sections : cases) {
    SCOPED_TRACE(Trimmed(sections.front().body));
    const std::string* current = zztest::Find(sections, "current");
    const std::string* versionsText = zztest::Find(sections, "versions");
    ASSERT_TRUE(current && versionsText);
    std::map<std::string, std::string> versions;
    const std::string lines = Trimmed(*versionsText);
    for (auto line : gostd::strings::Split(lines, "\n")) {
      auto tab = line.find('\t');
      if (tab != std::string_view::npos) versions[std::string(line.substr(0, tab))] = std::string(line.substr(tab + 1));
    }
    auto want = operator_::Handler().DesireAvailableVersionsToUpgrade(Trimmed(*current), versions);
    auto got = Handler().DesireAvailableVersionsToUpgrade(Trimmed(*current), versions);
    ASSERT_EQ(got.ok(), want.ok());
    if (want.ok()) {
      EXPECT_EQ(*got, *want);
    } else {
      EXPECT_EQ(got.error().message(), want.error().message());
    }
  }
}

}  // namespace
}  // namespace zuziradi::talvo
