// The service package made from the fixture bundle: metadata, resources,
// examples, lifecycle and raw archive.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "codec/json_text.hpp"
#include "model/fields.hpp"
#include "operator/handler.hpp"
#include "operator_fixtures.hpp"
#include "support/support.hpp"
#include "zuziradi/archive.hpp"

namespace zuziradi::operator_ {
namespace {

class OperatorMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    bundle = testing::CopyBundle(dir);
    auto converted = Handler().ConvertToServicePack(bundle);
    ASSERT_TRUE(converted.ok()) << converted.error().message();
    pack = std::move(converted).value();
  }
  std::string File(const char* name) const { return zztest::ReadFile(std::filesystem::path(bundle) / name); }

  zztest::TempDir dir;
  std::string bundle;
  ServicePackage pack;
};

TEST_F(OperatorMapping, MetadataComesFromTheCSVAndTheManifest) {
  const PackageMeta& m = pack.Meta;
  EXPECT_EQ(m.Name, "widget");
  EXPECT_EQ(m.Version, "1.2.0");  // "v1.2" read leniently
  EXPECT_EQ(m.AppVersion, "");
  EXPECT_EQ(m.Alias, "widget-operator.v1.2.0");
  EXPECT_EQ(m.DisplayName, "Widget Operator");
  EXPECT_EQ(m.Type, "operator");
  EXPECT_EQ(m.Source, "community");
  EXPECT_EQ(m.Capabilities, (List<std::string>{"Basic Install", "Seamless Upgrades"}));
  EXPECT_EQ(m.Categories, (List<std::string>{"Database", "Storage"}));
  EXPECT_EQ(m.Scenes, List<std::string>::Empty());
  EXPECT_EQ(m.BriefDescription, "Widgets on demand");
  EXPECT_EQ(m.Detail, "Manages widgets.");
  EXPECT_EQ(m.Logo, (Logo{"PHN2Zy8+", "image/svg+xml"}));  // the first icon only
  EXPECT_EQ(m.Provider, (zuziradi::AppLink{"Example Inc.", "https://example.com"}));
  EXPECT_EQ(m.Links, (List<zuziradi::AppLink>{{"Docs", "https://example.com/docs"}}));
  EXPECT_EQ(m.Repository, "https://github.com/example/widget-operator");
  EXPECT_EQ(m.ContainerImage, "quay.io/example/widget-operator:v1.2.0");
  EXPECT_EQ(m.Maintainers, (List<zuziradi::Maintainer>{{"Ann", "ann@example.com"}, {"Bob", "bob@example.com"}}));
  ASSERT_EQ(m.ServiceProviders.size(), 2u);
  EXPECT_EQ(m.ServiceProviders[0], pack.Resources[0].Meta);
  EXPECT_EQ(m.ServiceProviders[1], pack.Resources[1].Meta);
}

TEST_F(OperatorMapping, OneResourcePerCRDCompletedFromTheOwnedDescription) {
  ASSERT_EQ(pack.Resources.size(), 2u);
  const Resource& gadget = pack.Resources[0];
  EXPECT_EQ(gadget.Meta.Kind, "Gadget");
  EXPECT_EQ(gadget.Meta.APIVersion, "example.com/v1");
  EXPECT_TRUE(gadget.Meta.ClusterScoped);
  EXPECT_EQ(gadget.Meta.Role, "serviceEntity");
  EXPECT_EQ(gadget.Meta.PackageRef, (PackageReference{"widget", "1.2.0"}));
  // No owned description and no example: bare.
  EXPECT_EQ(gadget.Meta.DisplayName, "");
  EXPECT_EQ(gadget.Meta.Example, "");
  EXPECT_TRUE(gadget.SpecDescriptors.isNull());
  ASSERT_TRUE(gadget.Validation.has_value());

  const Resource& widget = pack.Resources[1];
  EXPECT_EQ(widget.Meta.APIVersion, "example.com/v1alpha1");
  EXPECT_FALSE(widget.Meta.ClusterScoped);
  // The later description of the same kind wins.
  EXPECT_EQ(widget.Meta.DisplayName, "Widget");
  EXPECT_EQ(widget.Meta.Description, "A widget.");
  EXPECT_EQ(widget.OwnedResources, (List<TypeMeta>{{"Deployment", "v1"}, {"Service", "v1"}}));
  ASSERT_EQ(widget.SpecDescriptors.size(), 1u);
  EXPECT_EQ(widget.SpecDescriptors[0].Path, "size");
  EXPECT_EQ(widget.SpecDescriptors[0].XDescriptors, (List<std::string>{"urn:alm:descriptor:com.tectonic.ui:podCount"}));
  EXPECT_EQ(codec::WriteJson(codec::ToJsonValue(widget.SpecDescriptors[0])),
            R"({"path":"size","displayName":"Size","description":"How many.",)"
            R"("x-descriptors":["urn:alm:descriptor:com.tectonic.ui:podCount"],"value":3})");
  ASSERT_EQ(widget.StatusDescriptors.size(), 1u);
  EXPECT_EQ(widget.StatusDescriptors[0].DisplayName, "Ready");
}

// The later example of a kind wins; it passes through the CustomResource
// record (status dropped, metadata in its Kubernetes form, keys sorted,
// numbers as float64) and is written indented by one blank.
TEST_F(OperatorMapping, ExamplesComeFromAlmExamplesByKind) {
  EXPECT_EQ(pack.Resources[1].Meta.Example,
            "{\n"
            " \"kind\": \"Widget\",\n"
            " \"apiVersion\": \"example.com/v1alpha1\",\n"
            " \"metadata\": {\n"
            "  \"name\": \"second\",\n"
            "  \"creationTimestamp\": null\n"
            " },\n"
            " \"spec\": {\n"
            "  \"b\": {\n"
            "   \"a\": \"\\u003c\\u0026\\u003e\",\n"
            "   \"z\": 1\n"
            "  },\n"
            "  \"big\": 12345678901234567000,\n"
            "  \"size\": 3\n"
            " }\n"
            "}");
}

TEST_F(OperatorMapping, LifecycleComesFromTheInstallStrategyAndUpgradeLinks) {
  const LifecycleSpec& l = pack.Lifecycle;
  EXPECT_EQ(l.Install.StrategyName, "deployment");
  ASSERT_EQ(l.Install.DeploymentSpecs.size(), 1u);
  EXPECT_EQ(l.Install.DeploymentSpecs[0].Name, "widget-operator");
  EXPECT_EQ(l.Install.DeploymentSpecs[0].Spec["replicas"], 1);
  EXPECT_TRUE(l.Install.Permissions.isNull());
  ASSERT_EQ(l.Install.ClusterPermissions.size(), 1u);
  EXPECT_EQ(codec::WriteJson(codec::ToJsonValue(l.Install.ClusterPermissions[0])),
            R"({"serviceAccountName":"widget-operator","rules":[)"
            R"({"verbs":["*"],"apiGroups":["example.com"],"resources":["widgets","gadgets"]},)"
            R"({"verbs":["get"],"nonResourceURLs":["/metrics"]}]})");
  // The CRD files' whole texts, every document included, in walk order.
  EXPECT_EQ(l.Install.CustomResourceDefinitions,
            (List<std::string>{File("gadgets.example.com.crd.yaml"), File("widgets.example.com.crd.yaml")}));
  EXPECT_EQ(l.Upgrade.Version, "widget-operator.v1.2.0");
  EXPECT_EQ(l.Upgrade.Replaces, "widget-operator.v1.1.0");
  EXPECT_EQ(l.Upgrade.Skips, (List<std::string>{"widget-operator.v1.1.1"}));
  EXPECT_EQ(l.Upgrade.SkipRange, ">=1.0.0 <1.2.0");
  EXPECT_EQ(l.Operations, (Map<std::string>{{"logPath", "/var/log/widget"}}));
}

TEST_F(OperatorMapping, RawIsTheBundleZippedAndTheTemporaryArchiveIsGone) {
  ASSERT_FALSE(pack.Raw.isNull());
  EXPECT_EQ(pack.Raw.data().substr(0, 4), std::string("PK\x03\x04", 4));
  zztest::TempDir out;
  const std::string zip = out / "raw.zip";
  zztest::WriteFile(zip, pack.Raw.data());
  ASSERT_TRUE(UnWrapArchivePackage(zip, out / "raw").ok());
  EXPECT_EQ(zztest::ReadFile(out / "raw/widget/widget.package.yaml"), File("widget.package.yaml"));
  EXPECT_EQ(zztest::ListTree(dir.path()).front(), "widget/");
}

TEST(OperatorMappingEdges, AbsentListsAndOperations) {
  zztest::TempDir dir;
  const std::string bundle = testing::CopyBundle(dir);
  std::filesystem::remove(std::filesystem::path(bundle) / "gadgets.example.com.crd.yaml");
  std::filesystem::remove(std::filesystem::path(bundle) / "widgets.example.com.crd.yaml");
  zztest::WriteFile(std::filesystem::path(bundle) / "widget-operator.v1.2.0.clusterserviceversion.yaml",
                    "kind: ClusterServiceVersion\n"
                    "metadata:\n  name: widget-operator.v3\n"
                    "  annotations:\n    alm-examples: '[]'\n    olm.skipRange: ''\n    package.talvo.io/logpath: ''\n"
                    "spec:\n  version: ' v3 '\n");
  auto pack = Handler().ConvertToServicePack(bundle);
  ASSERT_TRUE(pack.ok()) << pack.error().message();
  EXPECT_EQ(pack->Meta.Version, "3.0.0");
  EXPECT_TRUE(pack->Resources.isNull());
  EXPECT_TRUE(pack->Meta.ServiceProviders.isNull());
  EXPECT_EQ(pack->Meta.Logo, Logo{});
  EXPECT_EQ(pack->Lifecycle.Install.CustomResourceDefinitions, List<std::string>::Empty());
  EXPECT_TRUE(pack->Lifecycle.Install.DeploymentSpecs.isNull());
  EXPECT_TRUE(pack->Lifecycle.Upgrade.Skips.isNull());
  EXPECT_EQ(pack->Lifecycle.Upgrade.SkipRange, "");
  EXPECT_EQ(pack->Lifecycle.Operations, (Map<std::string>{{"logPath", ""}}));

  // Without the log-path annotation there are no operations; without a
  // version the package is 0.0.0.
  zztest::WriteFile(std::filesystem::path(bundle) / "widget-operator.v1.2.0.clusterserviceversion.yaml",
                    "kind: ClusterServiceVersion\nmetadata:\n  annotations:\n    alm-examples: '[]'\n");
  pack = Handler().ConvertToServicePack(bundle);
  ASSERT_TRUE(pack.ok()) << pack.error().message();
  EXPECT_TRUE(pack->Lifecycle.Operations.isNull());
  EXPECT_EQ(pack->Meta.Version, "0.0.0");
}

TEST(OperatorMappingEdges, RawConvertReturnsTheSamePackage) {
  ServicePackage pack;
  pack.Meta.Name = "x";
  auto got = Handler().RawConvertToServicePack(pack);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, &pack);
}

}  // namespace
}  // namespace zuziradi::operator_
