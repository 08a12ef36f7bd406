// JSON form of the model records at the DOM level: keys, their order, what is
// left out and what is written as null.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "model/fields.hpp"

namespace zuziradi {
namespace {

// A row is run in two steps: WritesKeysInDeclarationOrder calls encode to build a record and turn
// it into a Json, then compares its dump with expected character by character. The record is built
// inside the test body, not while the table is set up. The name also becomes the suffix of the
// test's name, so it has to stay unique after the cleanup in the name generator below.
struct FormCase {
  const char* name;
  std::function<Json()> encode;
  const char* expected;  // compact JSON, keys in written order
};

// Rows with a default-built record pin the keys that are written even when nothing is set; the
// other rows show what setting a field adds. Adjacent raw strings join into one text, so a split
// must add no space or comma of its own.
const FormCase kFormCases[] = {
    {"empty package meta has six keys", [] { return codec::ToJsonValue(PackageMeta{}); },
     R"({"name":"","appVersion":"","version":"","alias":"","logo":{},"provider":{}})"},
    {"package meta lists left out when absent or empty",
     [] {
       // Categories is set to an empty list and still leaves no key, just like the lists that are
       // never touched, while RequiredServices holds one item and is written. The type key lands
       // between alias and logo although Type is assigned after the lists: assignment order has no
       // effect.
       PackageMeta m;
       m.Categories = List<std::string>::Empty();
       m.RequiredServices = List<std::string>{"db"};
       m.Type = "helm";
       m.Logo.MediaType = "image/png";
       return codec::ToJsonValue(m);
     },
     R"({"name":"","appVersion":"","version":"","alias":"","type":"helm","logo":{"mediaType":"image/png"},"provider":{},"requiredServices":["db"]})"},
    {"empty service package writes null resources and raw", [] { return codec::ToJsonValue(ServicePackage{}); },
     R"({"meta":{"name":"","appVersion":"","version":"","alias":"","logo":{},"provider":{}},"resources":null,)"
     R"("lifecycle":{"install":{"strategy":"","deployments":null},"upgrade":{}},"raw":null})"},
    {"empty resource meta", [] { return codec::ToJsonValue(ResourceMeta{}); },
     R"({"clusterScoped":false,"role":"","shareable":false,"packageRef":null,"example":""})"},
    {"resource meta with type meta first",
     [] {
       // Kind and APIVersion become plain keys at the front of the same object, not a nested one;
       // the empty row above has neither. A set PackageRef is written with its empty version,
       // where the unset one gives null.
       ResourceMeta m;
       m.Kind = "Redis";
       m.APIVersion = "cache.example.com/v1";
       m.PackageRef = PackageReference{"redis", ""};
       m.DisplayName = "Redis";
       return codec::ToJsonValue(m);
     },
     R"({"kind":"Redis","apiVersion":"cache.example.com/v1","clusterScoped":false,"role":"","shareable":false,)"
     R"("packageRef":{"name":"redis","version":""},"displayName":"Redis","example":""})"},
    {"empty lifecycle", [] { return codec::ToJsonValue(LifecycleSpec{}); },
     R"({"install":{"strategy":"","deployments":null},"upgrade":{}})"},
    {"lifecycle operations sorted",
     [] {
       // "b" goes in before "a", yet the expected text has "a" first, so the order comes from the
       // sorted keys and not from insertion.
       LifecycleSpec l;
       l.Operations["b"] = "2";
       l.Operations["a"] = "1";
       l.Upgrade.Skips = List<std::string>{"1.0.0"};
       return codec::ToJsonValue(l);
     },
     R"({"install":{"strategy":"","deployments":null},"upgrade":{"skips":["1.0.0"]},"operations":{"a":"1","b":"2"}})"},
    {"descriptor without value", [] {
       // A value that was never set leaves no key at all. This differs from a value set to null,
       // which NullDescriptorValueIsKept expects to be written.
       Descriptor d;
       d.Path = "spec.size";
       return codec::ToJsonValue(d);
     },
     R"({"path":"spec.size"})"},
    {"descriptor value as object",
     [] {
       // An engaged but empty Restriction is written as {}, so presence decides here and not
       // content. The free-form value keeps its own key order: "b" stays before "a", unlike the
       // sorted operations map above.
       Descriptor d;
       d.Path = "p";
       d.Restriction = Restriction{};
       d.XDescriptors = List<std::string>{"urn:x"};
       d.Value.set(Json::parse(R"({"b":1,"a":[true]})"));
       return codec::ToJsonValue(d);
     },
     R"({"path":"p","restriction":{},"x-descriptors":["urn:x"],"value":{"b":1,"a":[true]}})"},
    {"service entry with credential",
     [] {
       // Engaging the credential is enough to bring in all three of its keys; its untouched key
       // list shows up as null.
       ServiceEntry e;
       e.Credential = CredentialReference{};
       return codec::ToJsonValue(e);
     },
     R"({"entryName":"","entryType":"","endpoint":"","credential":{"secretName":"","type":"","keys":null}})"},
    {"empty version definition", [] { return codec::ToJsonValue(VersionDefinition{}); },
     R"({"description":"","tags":null,"path":"","mode":""})"},
    {"resource with references",
     [] {
       // The bare emplace_back adds an element that holds no resource, and it is written as null
       // inside the list instead of being dropped. Validation writes just the type that was set,
       // while an engaged version definition writes its four keys even when they are empty.
       Resource r;
       r.OwnedResources = List<TypeMeta>{{"Deployment", "apps/v1"}};
       r.ServiceEntityRef.emplace_back();
       r.Validation.emplace().Type = "object";
       r.VersionDefinition.emplace();
       return codec::ToJsonValue(r);
     },
     R"({"meta":{"clusterScoped":false,"role":"","shareable":false,"packageRef":null,"example":""},)"
     R"("ownedResources":[{"kind":"Deployment","apiVersion":"apps/v1"}],"serviceEntityRef":[null],)"
     R"("validation":{"type":"object"},"versionDefinition":{"description":"","tags":null,"path":"","mode":""}})"},
    {"install dependency with deployment and rules",
     [] {
       // The empty CustomResourceDefinitions list vanishes from the text, whereas deployments is a
       // key that is written even for a null list, as the empty lifecycle row shows. Deployment
       // specs and rules are free-form Json and pass through as given.
       InstallDependency d;
       d.DeploymentSpecs = List<StrategyDeploymentSpec>{{"web", Json::parse(R"({"replicas":1})")}};
       d.ClusterPermissions = List<StrategyPermissions>{{"sa", List<Json>{Json::parse(R"({"verbs":["get"]})")}}};
       d.CustomResourceDefinitions = List<std::string>::Empty();
       return codec::ToJsonValue(d);
     },
     R"({"strategy":"","deployments":[{"name":"web","spec":{"replicas":1}}],)"
     R"("clusterPermissions":[{"serviceAccountName":"sa","rules":[{"verbs":["get"]}]}]})"},
    {"custom resource with empty metadata", [] { return codec::ToJsonValue(CustomResource{}); },
     R"({"metadata":{"creationTimestamp":null}})"},
    {"object meta keys in kubernetes order",
     [] {
       // The fields are assigned out of order on purpose of the check: ManagedFields is set first
       // and comes out last. A grace period of 0 is written because it was set, so zero must not
       // be taken for absent. The row above shows that an unset creationTimestamp gives null.
       ObjectMeta m;
       m.ManagedFields = List<kube::ManagedFieldsEntry>{kube::ManagedFieldsEntry{}};
       m.Labels["a"] = "b";
       m.Name = "x";
       m.Namespace = "ns";
       m.Generation = 2;
       m.CreationTimestamp = "2021-01-01T00:00:00Z";
       m.DeletionGracePeriodSeconds = 0;
       m.Finalizers = List<std::string>{"f"};
       return codec::ToJsonValue(m);
     },
     R"({"name":"x","namespace":"ns","generation":2,"creationTimestamp":"2021-01-01T00:00:00Z",)"
     R"("deletionGracePeriodSeconds":0,"labels":{"a":"b"},"finalizers":["f"],"managedFields":[{}]})"},
};

class JsonFormTest : public testing::TestWithParam<FormCase> {};

// dump without an argument gives compact text in the stored key order, so a moved key fails the
// comparison as surely as a missing one.
TEST_P(JsonFormTest, WritesKeysInDeclarationOrder) {
  EXPECT_EQ(GetParam().encode().dump(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Records, JsonFormTest, testing::ValuesIn(kFormCases),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter name, so "empty resource meta" becomes
                           // "empty_resource_meta". Two row names that differ only in punctuation
                           // would end up equal, and duplicate names are refused.
                           std::string name;
                           for (char c : std::string(info.param.name)) name += std::isalnum(c) ? c : '_';
                           return name;
                         });

TEST(JsonFormDecode, MatchesKeysCaseInsensitivelyAndIgnoresUnknownKeys) {
  // The keys differ from the written form in case at both levels, as in NAME and the nested
  // BASE64DATA, and "unknown" has no field to go to.
  auto meta = codec::FromJsonValue<PackageMeta>(Json::parse(
      R"({"NAME":"n","appversion":"1","unknown":3,"Logo":{"BASE64DATA":"QQ=="},"serviceProviders":[{"Kind":"K"}]})"));
  ASSERT_TRUE(meta.ok()) << meta.error().message();
  EXPECT_EQ(meta->Name, "n");
  EXPECT_EQ(meta->AppVersion, "1");
  // The logo data stays the base64 text it was; it is not decoded as the raw bytes of a package
  // are.
  EXPECT_EQ(meta->Logo.Data, "QQ==");
  // The size is asserted before indexing, because element 0 may be read only when the list has
  // one.
  ASSERT_EQ(meta->ServiceProviders.size(), 1u);
  EXPECT_EQ(meta->ServiceProviders[0].Kind, "K");
}

TEST(JsonFormDecode, TellsNullFromEmptyList) {
  // Both inputs give a list without items; only isNull tells them apart. Encoding the second one
  // again has to give [] and not null, or the difference would be lost on a read and write.
  auto absent = codec::FromJsonValue<InstallDependency>(Json::parse(R"({"deployments":null})"));
  auto empty = codec::FromJsonValue<InstallDependency>(Json::parse(R"({"deployments":[]})"));
  ASSERT_TRUE(absent.ok() && empty.ok());
  EXPECT_TRUE(absent->DeploymentSpecs.isNull());
  EXPECT_FALSE(empty->DeploymentSpecs.isNull());
  EXPECT_EQ(codec::ToJsonValue(*empty).dump(), R"({"strategy":"","deployments":[]})");
}

TEST(JsonFormDecode, RawBytesFromBase64) {
  auto pack = codec::FromJsonValue<ServicePackage>(Json::parse(R"({"raw":"AAEC/w=="})"));
  ASSERT_TRUE(pack.ok());
  // The length 4 is passed because the first byte is zero: without it the string constructor would
  // stop there and compare against an empty string.
  EXPECT_EQ(pack->Raw.data(), std::string("\x00\x01\x02\xff", 4));
}

TEST(JsonFormDecode, WrongTypeNamesTheField) {
  // The message names the innermost struct, PackageMeta, followed by the whole path from the root,
  // meta.name.
  auto meta = codec::FromJsonValue<ServicePackage>(Json::parse(R"({"meta":{"name":3}})"));
  ASSERT_FALSE(meta.ok());
  EXPECT_EQ(meta.error().message(),
            "json: cannot unmarshal number into Go struct field PackageMeta.meta.name of type string");
}

TEST(JsonFormDecode, ServiceEntityReferencesNest) {
  // The list mixes a resource that holds another one with a null. The null keeps its place, so the
  // size is 2 and the second element is an empty optional.
  auto r = codec::FromJsonValue<Resource>(
      Json::parse(R"({"serviceEntityRef":[{"meta":{"kind":"A"},"serviceEntityRef":[{"meta":{"kind":"B"}}]},null]})"));
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->ServiceEntityRef.size(), 2u);
  EXPECT_EQ(r->ServiceEntityRef[0]->Meta.Kind, "A");
  EXPECT_EQ(r->ServiceEntityRef[0]->ServiceEntityRef[0]->Meta.Kind, "B");
  EXPECT_FALSE(r->ServiceEntityRef[1].has_value());
}

TEST(JsonFormDecode, NullDescriptorValueIsKept) {
  // A null that was read counts as a set value, so the key is written again instead of being left
  // out.
  auto d = codec::FromJsonValue<Descriptor>(Json::parse(R"({"path":"p","value":null})"));
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(codec::ToJsonValue(*d).dump(), R"({"path":"p","value":null})");
}

}  // namespace
}  // namespace zuziradi
