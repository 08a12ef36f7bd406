// RawConvertToServicePack of the three handlers through the public library:
// a package in the old Helm form (one resource of a kind such as
// MysqlHelmRelease, the chart archive in the environment of its first
// deployment) built from a converted corpus chart, and packages that are not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/base64.hpp"
#include "support/support.hpp"
#include "zuziradi/framework.hpp"
#include "zuziradi/handlers.hpp"
#include "zuziradi/talvo_types.hpp"

namespace zuziradi {
namespace {

// The chart archive as the old form carried it: "CHART" the count of
// pieces, "CHART-0", "CHART-1", ... each the base64 of one piece.
Json ChartEnvironment(const std::string& archive) {
  // With an odd size the second piece is one byte longer: 5 bytes split into 2 and 3. Each piece
  // is encoded by itself, so it has to be decoded before the pieces are joined.
  const std::size_t half = archive.size() / 2;
  Json env = Json::array();
  env.push_back({{"name", "CHART-0"}, {"value", codec::base64Encode(archive.substr(0, half))}});
  env.push_back({{"name", "CHART-1"}, {"value", codec::base64Encode(archive.substr(half))}});
  // The count goes last, at index 2; the case without a count erases the entry by that index.
  env.push_back({{"name", "CHART"}, {"value", "2"}});
  return env;
}

// The converted chart turned back into the old form.
ServicePackage OldForm(const ServicePackage& converted) {
  ServicePackage old = converted;
  // With Raw emptied, the archive is left only in the environment of the deployment, so a rebuilt
  // Raw must have come from there.
  old.Raw = Bytes();
  Resource& r = old.Resources[0];
  r.Meta.Kind = "MysqlHelmRelease";
  r.Meta.APIVersion = "mysql.example.com/v1";
  r.Meta.Example = "{}";
  r.Validation = Box<kube::JSONSchemaProps>();
  old.Meta.ServiceProviders = List<ResourceMeta>::Empty();
  // The provider is a copy of the resource's Meta, so the old kind, version and example have to be
  // set before this line.
  old.Meta.ServiceProviders.push_back(r.Meta);
  Json spec = {{"template", {{"spec", {{"containers", Json::array({{{"name", "helm"}, {"env", ChartEnvironment(converted.Raw.data())}}})}}}}}};
  old.Lifecycle.Install.DeploymentSpecs = List<StrategyDeploymentSpec>::Empty();
  old.Lifecycle.Install.DeploymentSpecs.push_back({"mysql-helm", spec});
  // This permission and the definition below are leftovers that a rebuild has to remove or
  // replace; the checks at the end of the test look for that.
  old.Lifecycle.Install.Permissions.push_back({"helm", List<Json>::Empty()});
  old.Lifecycle.Install.CustomResourceDefinitions = List<std::string>::Empty();
  old.Lifecycle.Install.CustomResourceDefinitions.push_back("old definition");
  return old;
}

class RawConvert : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. FindHandler is called by name later and relies
  // on this registration.
  static void SetUpTestSuite() { RegisterDefaultHandlers(); }
};

TEST_F(RawConvert, ThroughEveryHandler) {
  // Must come before the conversion, which reads a chart from the corpus; the macro leaves the
  // test when the corpus is absent.
  ZZ_REQUIRE_CORPUS();
  auto converted = ConvertToServicePack((zztest::CorpusPath() / "charts/rookout").string());
  ASSERT_TRUE(converted.ok()) << converted.error().message();
  // These checks guard what follows: OldForm and the comparisons index the first resource and
  // provider, and an empty Raw would make the comparison of archives meaningless.
  ASSERT_FALSE(converted->Raw.empty());
  ASSERT_EQ(converted->Resources.size(), 1u);
  ASSERT_FALSE(converted->Meta.ServiceProviders.empty());

  enum class Want { Unchanged, Rebuilt, Fails };
  struct Case {
    const char* title;
    const char* handler;
    ServicePackage input;
    Want want;
    std::string message;  // for Fails
  };
  // Each variant below starts from a valid package and differs in one point, so its outcome can be
  // traced to that point.
  const ServicePackage old = OldForm(*converted);
  ServicePackage staleRaw = old;
  staleRaw.Raw = Bytes("not an archive");
  ServicePackage noProvider = old;
  noProvider.Meta.ServiceProviders = List<ResourceMeta>::Empty();
  ServicePackage noCount = old;
  // Removes the "CHART" entry but leaves both pieces in place, so the archive data is there
  // without its count.
  noCount.Lifecycle.Install.DeploymentSpecs[0].Spec["template"]["spec"]["containers"][0]["env"].erase(2);
  ServicePackage twoResources = old;
  twoResources.Resources.push_back(old.Resources[0]);

  // The same input can end differently by handler: the old form stays as it is under "operator"
  // but is rebuilt under "helm" and "talvo".
  const std::vector<Case> cases = {
      {"current form", "helm", *converted, Want::Unchanged, ""},
      {"current form", "operator", *converted, Want::Unchanged, ""},
      {"current form", "talvo", *converted, Want::Unchanged, ""},
      {"two resources are never the old form", "talvo", twoResources, Want::Unchanged, ""},
      {"old form", "operator", old, Want::Unchanged, ""},
      {"old form", "helm", old, Want::Rebuilt, ""},
      {"old form", "talvo", old, Want::Rebuilt, ""},
      // The Talvo handler always rebuilds Raw from the lifecycle.
      {"old form with a stale Raw", "talvo", staleRaw, Want::Rebuilt, ""},
      {"old form without a service provider", "talvo", noProvider, Want::Fails,
       "trans old to new helm failed: the package has no service provider to turn into a HelmRelease"},
      {"old form without the count of pieces", "talvo", noCount, Want::Fails,
       "contruct raw from lifecycle.yaml failed, err:can not get old helm type from CHART or CHART-0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.handler) + ": " + c.title);
    auto handler = FindHandler(c.handler);
    ASSERT_NE(handler, nullptr);
    // The handler changes the package it is given, so it works on a copy and c.input stays
    // available for the comparison.
    ServicePackage pack = c.input;
    auto got = handler->RawConvertToServicePack(pack);
    if (c.want == Want::Fails) {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error().message(), c.message);
      // After a failure only the message is checked, not the state in which the package was left.
      continue;
    }
    ASSERT_TRUE(got.ok()) << got.error().message();
    // Compares addresses: on success the result points to the package passed in, not to a new one.
    EXPECT_EQ(*got, &pack);
    if (c.want == Want::Unchanged) {
      EXPECT_EQ(pack, c.input);
      continue;
    }
    // For the stale row this also shows that the text "not an archive" was replaced by the joined
    // pieces.
    EXPECT_EQ(pack.Raw, converted->Raw);
    const ResourceMeta& provider = pack.Meta.ServiceProviders[0];
    EXPECT_EQ(provider.Kind, "HelmRelease");
    EXPECT_EQ(provider.APIVersion, std::string(HelmReleaseGroup) + "/v1alpha1");
    // OldForm had set the example to "{}", so the converted chart's example can only be back if
    // the rebuild restored it.
    EXPECT_EQ(provider.Example, converted->Meta.ServiceProviders[0].Example);
    EXPECT_TRUE(pack.Lifecycle.Install.DeploymentSpecs.empty());
    EXPECT_TRUE(pack.Lifecycle.Install.Permissions.empty());
    EXPECT_TRUE(pack.Lifecycle.Install.ClusterPermissions.empty());
    // The list held just "old definition" before the call; equality means that entry is gone and
    // the chart's own definitions are back.
    EXPECT_EQ(pack.Lifecycle.Install.CustomResourceDefinitions, converted->Lifecycle.Install.CustomResourceDefinitions);
    const Resource& r = pack.Resources[0];
    const Resource& want = converted->Resources[0];
    EXPECT_EQ(r.Meta.Kind, want.Meta.Kind);
    EXPECT_EQ(r.Meta.APIVersion, want.Meta.APIVersion);
    EXPECT_EQ(r.Meta.ClusterScoped, want.Meta.ClusterScoped);
    EXPECT_EQ(r.Meta.Example, want.Meta.Example);
    // OldForm had cleared the schema, so this equality shows that it was produced again from the
    // archive.
    EXPECT_EQ(r.Validation, want.Validation);
  }
}

}  // namespace
}  // namespace zuziradi
