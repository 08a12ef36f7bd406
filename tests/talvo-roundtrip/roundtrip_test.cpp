// The round trip through the Talvo package format: a package converted to a
// Talvo package folder A, A converted to B and B to C gives B == C and
// A == B, file for file and byte for byte (raw/ included), for every chart
// and bundle of the corpus, through folders and through zip archives; and a
// scaffold filled in by hand reads and rewrites to the same bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/convert.hpp"
#include "cli/create.hpp"
#include "support/support.hpp"
#include "zuziradi/handlers.hpp"

namespace zuziradi {
namespace {

namespace fs = std::filesystem;

// Corpus packages whose Talvo package cannot be read back: a bundle without
// CRDs is written without a manifests folder, which a Talvo package must have.
const std::set<std::string> kNotReadable = {"bundles/awss3-operator-registry"};

class TalvoRoundTrip : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterDefaultHandlers(); }

  // Converts input into output; the printed text on failure.
  ::testing::AssertionResult Convert(const fs::path& input, const fs::path& output) {
    std::ostringstream out;
    int status = cli::RunConvert({input.string(), output.string()}, cli::DefaultConvertSteps(), out,
                                 std::chrono::system_clock::now());
    if (status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << out.str();
  }

  // Every path and every file's bytes are the same.
  static void ExpectSameTree(const fs::path& a, const fs::path& b) {
    const auto left = zztest::ListTree(a);
    ASSERT_EQ(left, zztest::ListTree(b)) << a << " vs " << b;
    for (const auto& rel : left) {
      if (rel.ends_with("/")) continue;
      EXPECT_EQ(zztest::ReadFile(a / rel), zztest::ReadFile(b / rel)) << rel;
    }
  }

  zztest::TempDir dir;
};

TEST_F(TalvoRoundTrip, CorpusIsAFixedPoint) {
  ZZ_REQUIRE_CORPUS();
  int roundTrips = 0;
  for (const char* kind : {"charts", "bundles"}) {
    for (const auto& entry : fs::directory_iterator(zztest::CorpusPath() / kind)) {
      if (!entry.is_directory()) continue;
      const std::string name = std::string(kind) + "/" + entry.path().filename().string();
      SCOPED_TRACE(name);
      const fs::path work = dir.path() / kind / entry.path().filename();
      fs::create_directories(work);
      // Packages that the tool refuses are not part of the round trip.
      if (!Convert(entry.path(), work / "A")) continue;
      if (kNotReadable.contains(name)) {
        EXPECT_FALSE(Convert(work / "A", work / "B")) << "now readable: take it off the list";
        continue;
      }
      ASSERT_TRUE(Convert(work / "A", work / "B"));
      ASSERT_TRUE(Convert(work / "B", work / "C"));
      ExpectSameTree(work / "B", work / "C");
      ExpectSameTree(work / "A", work / "B");

      // The same through archives: A as a zip, B read from that zip.
      ASSERT_TRUE(Convert(entry.path(), work / "A.zip"));
      ASSERT_TRUE(Convert(work / "A.zip", work / "B2"));
      ASSERT_TRUE(Convert(work / "B2", work / "C2"));
      ExpectSameTree(work / "B2", work / "C2");
      ExpectSameTree(work / "A", work / "B2");
      ++roundTrips;
      fs::remove_all(work);
    }
  }
  EXPECT_GT(roundTrips, 0);
}

// The scaffold of create, filled in as the README tells: metadata, a
// deployment, the CRD and CSD renamed after the kind, a vendor file and a
// version definition.
TEST_F(TalvoRoundTrip, FilledScaffold) {
  struct Case {
    const char* title;
    const char* metadata;
    const char* crd;
    const char* csd;
  };
  const char* operatorCRD =
      "apiVersion: apiextensions.k8s.io/v1\nkind: CustomResourceDefinition\nmetadata:\n  name: mysqls.db.example.com\n"
      "spec:\n  group: db.example.com\n  names:\n    kind: Mysql\n    plural: mysqls\n  scope: Namespaced\n"
      "  versions:\n  - name: v1\n    served: true\n    storage: true\n    schema:\n      openAPIV3Schema:\n"
      "        type: object\n        x-kubernetes-preserve-unknown-fields: true\n";
  const char* helmCRD =
      "apiVersion: apiextensions.k8s.io/v1beta1\nkind: CustomResourceDefinition\nmetadata:\n"
      "  name: helmreleases.helm.talvo.io\nspec:\n  group: helm.talvo.io\n  names:\n    kind: HelmRelease\n"
      "    plural: helmreleases\n  scope: Namespaced\n  version: v1alpha1\n";
  const char* csdTail =
      "  role: serviceEntity\n  displayName: MySQL\n  capabilityRequirements:\n  - kind: LogConfig\n"
      "    apiVersion: log.example.com/v1\n    DefaultPath: vendor/log_config.yaml\n  descriptors: {}\n"
      "  versionDefinition:\n    path: replicaCount\n    mode: readonly\n";
  const std::vector<Case> cases = {
      {"operator", "name: mysql\nversion: 1.0.0\ntype: operator\n", operatorCRD,
       "  CRDRef:\n    apiVersion: apiextensions.k8s.io/v1\n    kind: CustomResourceDefinition\n"
       "    metadata:\n      name: mysqls.db.example.com\n"},
      // A Helm package's version path gains "spec.values." when it is first
      // read and keeps it on every later read.
      {"helm", "name: mysql\nversion: 1.0.0\ntype: helm\n", helmCRD,
       "  CRDRef:\n    apiVersion: apiextensions.k8s.io/v1beta1\n    kind: CustomResourceDefinition\n"
       "    metadata:\n      name: helmreleases.helm.talvo.io\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const fs::path work = dir.path() / c.title;
    std::ostringstream out;
    ASSERT_EQ(cli::RunCreate({(work / "S").string()}, out), 0) << out.str();
    const fs::path manifests = work / "S/manifests";
    fs::remove(manifests / "_crd.yaml");
    fs::remove(manifests / "_csd.yaml");
    zztest::WriteFile(work / "S/metadata.yaml", c.metadata);
    zztest::WriteFile(work / "S/lifecycle.yaml",
                      "install:\n  deployments:\n  - name: mysql\n    spec:\n      replicas: 1\n");
    zztest::WriteFile(manifests / "mysql_crd.yaml", c.crd);
    zztest::WriteFile(manifests / "mysql_csd.yaml",
                      std::string("apiVersion: package.talvo.io/v1beta1\nkind: CustomServiceDefinition\n"
                                  "metadata:\n  name: mysql-csd\nspec:\n") +
                          c.csd + csdTail);
    zztest::WriteFile(manifests / "vendor/log_config.yaml",
                      "apiVersion: log.example.com/v1\nkind: LogConfig\nmetadata:\n  name: mysql-logs\n"
                      "spec:\n  path: /var/log/mysql\n");
    ASSERT_TRUE(Convert(work / "S", work / "A"));
    ASSERT_TRUE(Convert(work / "A", work / "B"));
    ASSERT_TRUE(Convert(work / "B", work / "C"));
    ExpectSameTree(work / "A", work / "B");
    ExpectSameTree(work / "B", work / "C");
    // The writer names the files after the CRD's kind.
    const bool helm = std::string_view(c.title) == "helm";
    const std::string kind = helm ? "helmrelease" : "mysql";
    const std::string csd = zztest::ReadFile(work / "B/manifests" / (kind + "_csd.yaml"));
    EXPECT_NE(csd.find(helm ? "path: spec.values.replicaCount\n" : "path: replicaCount\n"), std::string::npos) << csd;
    EXPECT_EQ(zztest::ReadFile(work / "B/manifests" / (kind + "_crd.yaml")), c.crd);
  }
}

}  // namespace
}  // namespace zuziradi
