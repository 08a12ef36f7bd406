// Deep copies: absent lists become present and empty, and a copy never shares
// anything with its source.
#include <gtest/gtest.h>

#include "model/fields.hpp"

namespace zuziradi {
namespace {

// Tests the deep copies of packages, resources and their parts in two ways: by comparing content,
// mostly as JSON, and by changing a copy and looking at the source again. JSON makes the
// difference between an absent list, written as null, and an empty one visible. The resource built
// here fills optional parts and nested lists, so that the content and independence tests have
// something to compare and change at several depths.
Resource fullResource() {
  Resource r;
  r.Meta.Kind = "Redis";
  r.Meta.PackageRef = PackageReference{"redis", "1.0.0"};
  r.CapabilityRef = List<ResourceMeta>{ResourceMeta{}};
  ServiceEntry entry;
  entry.Credential = CredentialReference{"secret", "basic", List<std::string>{"user"}};
  r.ServiceEntries.push_back(entry);
  Descriptor d;
  d.Restriction = Restriction{List<std::string>{"dev"}};
  d.Value.set(Json{{"a", 1}});
  r.SpecDescriptors.push_back(d);
  // Creates the optional value and sets one field of it in a single step.
  r.Validation.emplace().Type = "object";
  r.VersionDefinition.emplace().Tags = List<std::string>{"t"};
  Resource inner;
  inner.Meta.Kind = "Inner";
  r.ServiceEntityRef.push_back(inner);
  return r;
}

TEST(DeepCopy, EmptyPackageCopyHasEmptyResourcesAndNullRaw) {
  ServicePackage source;
  ServicePackage copy = source.DeepCopy();
  Json json = codec::ToJsonValue(copy);
  EXPECT_EQ(json["resources"].dump(), "[]");
  EXPECT_TRUE(json["raw"].is_null());
  // The rule reaches nested parts: this list sits two levels below the package.
  EXPECT_EQ(json["lifecycle"]["install"]["deployments"].dump(), "[]");
  // Checked after the copy was made, so it also shows that copying does not fill in the lists of
  // the source.
  EXPECT_TRUE(codec::ToJsonValue(source)["resources"].is_null());
}

// Whether an absent list becomes empty depends on how its owner is copied. A type's own DeepCopy
// makes its lists anew, but a part assigned as a whole keeps null. Changing one way into the other
// alters the JSON.
TEST(DeepCopy, AbsentListsBecomeEmptyWhereMadeAnew) {
  CredentialReference cred;
  EXPECT_EQ(codec::ToJsonValue(cred.DeepCopy())["keys"].dump(), "[]");
  VersionDefinition def;  // copied as a whole: its absent list stays absent
  Resource r;
  r.VersionDefinition = def;
  EXPECT_TRUE(codec::ToJsonValue(r.DeepCopy())["versionDefinition"]["tags"].is_null());
  PackageMeta meta;  // RequiredServices is copied as it stands
  PackageMeta metaCopy = meta.DeepCopy();
  EXPECT_FALSE(metaCopy.Categories.isNull());
  EXPECT_TRUE(metaCopy.RequiredServices.isNull());
  LifecycleSpec lifecycle;
  EXPECT_FALSE(lifecycle.DeepCopy().Operations.isNull());
}

// The three lists get different lengths, 2, 1 and 0 and then 0, 0 and 3, so a copy that sized or
// looped over one list by the length of another would lose entries or run past the end.
TEST(DeepCopy, InstallDependencyListsKeepTheirOwnLengths) {
  InstallDependency two;
  two.DeploymentSpecs = List<StrategyDeploymentSpec>{{"a", Json::object()}, {"b", Json::object()}};
  two.Permissions = List<StrategyPermissions>{{"sa", {}}};
  InstallDependency twoCopy = two.DeepCopy();
  EXPECT_EQ(twoCopy.DeploymentSpecs.size(), 2u);
  EXPECT_EQ(twoCopy.Permissions.size(), 1u);
  EXPECT_EQ(twoCopy.ClusterPermissions.size(), 0u);

  InstallDependency three;
  three.ClusterPermissions = List<StrategyPermissions>{{"a", {}}, {"b", {}}, {"c", {}}};
  InstallDependency threeCopy = three.DeepCopy();
  EXPECT_EQ(threeCopy.DeploymentSpecs.size(), 0u);
  EXPECT_EQ(threeCopy.ClusterPermissions.size(), 3u);
  // Index 2 is the last of three entries, so the copy reached the end of the list.
  EXPECT_EQ(threeCopy.ClusterPermissions[2].ServiceAccountName, "c");
}

TEST(DeepCopy, CopyHoldsTheSameContent) {
  Resource source = fullResource();
  Resource copy = source.DeepCopy();
  EXPECT_EQ(codec::ToJsonValue(copy), codec::ToJsonValue(source));
  ServicePackage pack;
  pack.Resources.push_back(source);
  pack.Raw.assign("bytes");
  pack.Meta.ServiceProviders.push_back(source.Meta);
  // Only the resources are compared, because absent lists elsewhere in the package, such as
  // Meta.Categories, become present in the copy.
  EXPECT_EQ(codec::ToJsonValue(pack.DeepCopy())["resources"], codec::ToJsonValue(pack)["resources"]);
  EXPECT_EQ(pack.DeepCopy().Raw.data(), "bytes");
}

TEST(DeepCopy, ChangingTheCopyLeavesTheSourceUnchanged) {
  // Const, so a write can reach it only through something shared with the copy.
  const Resource source = fullResource();
  Resource copy = source.DeepCopy();
  copy.Meta.PackageRef->Name = "changed";
  copy.ServiceEntries[0].Credential->Keys[0] = "changed";
  // Restriction and value are copied too: nothing is shared with the source.
  copy.SpecDescriptors[0].Restriction->Scenes[0] = "changed";
  copy.SpecDescriptors[0].Value.set(Json("changed"));
  copy.Validation->Type = "changed";
  copy.VersionDefinition->Tags[0] = "changed";
  copy.ServiceEntityRef[0]->Meta.Kind = "changed";

  // The reference is built afresh. A second copy of the source would prove less, as it could share
  // the same parts and change along with them.
  EXPECT_EQ(codec::ToJsonValue(source), codec::ToJsonValue(fullResource()));
}

TEST(DeepCopy, ServiceEntryCredentialIsIndependent) {
  ServiceEntry source;
  source.Credential = CredentialReference{"s", "t", List<std::string>{"k"}};
  ServiceEntry copy;
  // Fills an existing entry instead of returning a new one, and must be just as independent of the
  // source.
  source.DeepCopyInto(copy);
  copy.Credential->Keys[0] = "other";
  EXPECT_EQ(source.Credential->Keys[0], "k");
}

TEST(DeepCopy, ServiceEntityReferencesAreCopiedRecursively) {
  Resource source;
  Resource inner;
  inner.Meta.Kind = "Inner";  // its absent lists become empty in the copy
  source.ServiceEntityRef.push_back(inner);
  source.ServiceEntityRef.emplace_back();  // refers to no resource
  Resource copy = source.DeepCopy();
  // The empty reference counts too: it keeps its place at index 1 and is not dropped.
  ASSERT_EQ(copy.ServiceEntityRef.size(), 2u);
  ASSERT_TRUE(copy.ServiceEntityRef[0].has_value());
  EXPECT_EQ(copy.ServiceEntityRef[0]->Meta.Kind, "Inner");
  // The inner resource left this list absent, so its presence shows that the inner one went
  // through a deep copy of its own and not a plain one.
  EXPECT_FALSE(copy.ServiceEntityRef[0]->CapabilityRef.isNull());
  EXPECT_FALSE(copy.ServiceEntityRef[1].has_value());
}

TEST(DeepCopy, LifecycleIsIndependent) {
  LifecycleSpec source;
  source.Operations["a"] = "1";
  // The spec and the rules below are free-form JSON, whose nested values must be copied along with
  // the lists that hold them.
  source.Install.DeploymentSpecs.push_back({"web", Json{{"replicas", 1}}});
  source.Install.Permissions.push_back({"sa", List<Json>{Json{{"verbs", Json::array({"get"})}}}});
  LifecycleSpec copy = source.DeepCopy();
  copy.Operations["a"] = "2";
  copy.Install.DeploymentSpecs[0].Spec["replicas"] = 3;
  // Grows the array in the copy to two verbs, while the source must still have one.
  copy.Install.Permissions[0].Rules[0]["verbs"].push_back("list");
  EXPECT_EQ(*source.Operations.find("a"), "1");
  EXPECT_EQ(source.Install.DeploymentSpecs[0].Spec["replicas"], 1);
  EXPECT_EQ(source.Install.Permissions[0].Rules[0]["verbs"].size(), 1u);
}

TEST(DeepCopy, AbsentPackageGivesAbsentCopy) {
  // The cast gives the null a pointer type. A null source gives null back and is not read.
  EXPECT_EQ(DeepCopy(static_cast<const ServicePackage*>(nullptr)), nullptr);
  ServicePackage pack;
  pack.Meta.Name = "n";
  auto copy = DeepCopy(&pack);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Meta.Name, "n");
}

}  // namespace
}  // namespace zuziradi
