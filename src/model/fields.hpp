// Field tables of the service package model: the JSON keys and omission rules
// of every record in zuziradi/model.hpp.
#pragma once

#include "codec/fields.hpp"
#include "kube/json_schema_fields.hpp"
#include "kube/meta_fields.hpp"
#include "zuziradi/model.hpp"

namespace zuziradi::codec {

// Each specialization ties JSON keys to members of one record through member pointers. A
// misspelled member fails to compile, but a misspelled key is just a different key, so the strings
// need the care when this is edited.
template <>
struct Record<Logo> {
  using T = Logo;
  // Both are plain literals, so renaming the C++ type does not change them. All the records in
  // this header give the same package text.
  static constexpr std::string_view name = "Logo", package = "v1alpha1";
  // The key and the member may differ, as with "base64data" and Data. The member can be renamed
  // freely, while a changed key changes the JSON format. The choice between field and always sets
  // the omission rule for that key.
  static constexpr auto fields = std::make_tuple(field("base64data", &T::Data), field("mediaType", &T::MediaType));
};
// This line goes with the ZZ_RECORD_TABLE line for the same record in fields.cpp, where the table
// is compiled once. A new record needs both lines, and its specialization must stand before
// anything that uses it.
ZZ_EXTERN_RECORD_TABLE(Logo)

template <>
struct Record<AppLink> {
  using T = AppLink;
  static constexpr std::string_view name = "AppLink", package = "v1alpha1";
  static constexpr auto fields = std::make_tuple(field("name", &T::Name), field("url", &T::URL));
};
ZZ_EXTERN_RECORD_TABLE(AppLink)

template <>
struct Record<Maintainer> {
  using T = Maintainer;
  static constexpr std::string_view name = "Maintainer", package = "v1alpha1";
  static constexpr auto fields = std::make_tuple(field("name", &T::Name), field("email", &T::Email));
};
ZZ_EXTERN_RECORD_TABLE(Maintainer)

template <>
struct Record<PackageReference> {
  using T = PackageReference;
  static constexpr std::string_view name = "PackageReference", package = "v1alpha1";
  // Both keys use always, unlike the two keys of AppLink or Maintainer, so these small records are
  // not interchangeable patterns.
  static constexpr auto fields = std::make_tuple(always("name", &T::Name), always("version", &T::Version));
};
ZZ_EXTERN_RECORD_TABLE(PackageReference)

template <>
struct Record<ResourceMeta> {
  using T = ResourceMeta;
  static constexpr std::string_view name = "ResourceMeta", package = "v1alpha1";
  // The rule is chosen key by key: kind and apiVersion use field, while clusterScoped and the
  // other keys beside it use always. Making them uniform would change which keys can be left out.
  static constexpr auto fields = std::make_tuple(
      field("kind", &T::Kind), field("apiVersion", &T::APIVersion), always("clusterScoped", &T::ClusterScoped),
      always("role", &T::Role), always("shareable", &T::Shareable), always("packageRef", &T::PackageRef),
      field("displayName", &T::DisplayName), field("description", &T::Description),
      always("example", &T::Example));
};
ZZ_EXTERN_RECORD_TABLE(ResourceMeta)

template <>
struct Record<PackageMeta> {
  using T = PackageMeta;
  static constexpr std::string_view name = "PackageMeta", package = "v1alpha1";
  // Only the first four keys use always. The T:: in &T::Logo is needed, because Logo alone names
  // the record type declared above and not the member of this one.
  static constexpr auto fields = std::make_tuple(
      always("name", &T::Name), always("appVersion", &T::AppVersion), always("version", &T::Version),
      always("alias", &T::Alias), field("displayName", &T::DisplayName), field("type", &T::Type),
      field("source", &T::Source), field("capabilities", &T::Capabilities),
      field("briefDescription", &T::BriefDescription), field("detail", &T::Detail),
      field("categories", &T::Categories), field("architecture", &T::Architecture), field("scenes", &T::Scenes),
      field("industries", &T::Industries), field("devices", &T::Devices), field("logo", &T::Logo),
      field("provider", &T::Provider), field("links", &T::Links), field("repository", &T::Repository),
      field("containerImage", &T::ContainerImage), field("maintainers", &T::Maintainers),
      field("serviceProviders", &T::ServiceProviders), field("requiredServices", &T::RequiredServices));
};
ZZ_EXTERN_RECORD_TABLE(PackageMeta)

template <>
struct Record<CredentialReference> {
  using T = CredentialReference;
  static constexpr std::string_view name = "CredentialReference", package = "v1alpha1";
  static constexpr auto fields =
      std::make_tuple(always("secretName", &T::SecretName), always("type", &T::Type), always("keys", &T::Keys));
};
ZZ_EXTERN_RECORD_TABLE(CredentialReference)

template <>
struct Record<ServiceEntry> {
  using T = ServiceEntry;
  static constexpr std::string_view name = "ServiceEntry", package = "v1alpha1";
  // The credential is the one optional part: it alone uses field, and ServiceEntry::DeepCopyInto
  // copies it only when it is set.
  static constexpr auto fields = std::make_tuple(always("entryName", &T::EntryName), always("entryType", &T::EntryType),
                                                 always("endpoint", &T::Endpoint), field("credential", &T::Credential));
};
ZZ_EXTERN_RECORD_TABLE(ServiceEntry)

template <>
struct Record<Restriction> {
  using T = Restriction;
  static constexpr std::string_view name = "Restriction", package = "v1alpha1";
  // Even a single key goes through make_tuple, so that fields is a tuple here as in the other
  // records.
  static constexpr auto fields = std::make_tuple(field("scenes", &T::Scenes));
};
ZZ_EXTERN_RECORD_TABLE(Restriction)

template <>
struct Record<Descriptor> {
  using T = Descriptor;
  static constexpr std::string_view name = "Descriptor", package = "v1alpha1";
  // The hyphen in "x-descriptors" cannot occur in a C++ name, so this key could not be taken from
  // the member XDescriptors. Only path uses always.
  static constexpr auto fields = std::make_tuple(
      always("path", &T::Path), field("restriction", &T::Restriction), field("displayName", &T::DisplayName),
      field("description", &T::Description), field("x-descriptors", &T::XDescriptors), field("value", &T::Value));
};
ZZ_EXTERN_RECORD_TABLE(Descriptor)

template <>
struct Record<VersionDefinition> {
  using T = VersionDefinition;
  static constexpr std::string_view name = "VersionDefinition", package = "v1alpha1";
  // All four keys use always here, but the key that holds this record in Resource uses field, so
  // the omission rule for the whole is set there.
  static constexpr auto fields = std::make_tuple(always("description", &T::Description), always("tags", &T::Tags),
                                                 always("path", &T::Path), always("mode", &T::Mode));
};
ZZ_EXTERN_RECORD_TABLE(VersionDefinition)

template <>
struct Record<Resource> {
  using T = Resource;
  static constexpr std::string_view name = "Resource", package = "v1alpha1";
  // This table leads back to itself: serviceEntityRef holds boxed Resource values, so a resource
  // can contain whole resources. As in PackageMeta, the T:: in &T::VersionDefinition picks the
  // member over the type of the same name.
  static constexpr auto fields = std::make_tuple(
      always("meta", &T::Meta), field("ownedResources", &T::OwnedResources),
      field("capabilityRef", &T::CapabilityRef), field("serviceEntityRef", &T::ServiceEntityRef),
      field("serviceEntries", &T::ServiceEntries), field("validation", &T::Validation),
      field("specDescriptors", &T::SpecDescriptors), field("statusDescriptors", &T::StatusDescriptors),
      field("versionDefinition", &T::VersionDefinition));
};
ZZ_EXTERN_RECORD_TABLE(Resource)

template <>
struct Record<StrategyDeploymentSpec> {
  using T = StrategyDeploymentSpec;
  static constexpr std::string_view name = "StrategyDeploymentSpec", package = "v1alpha1";
  // These entries belong to the "deployments" key of InstallDependency, whose deep copy copies
  // them by plain copying and not with a method of their own.
  static constexpr auto fields = std::make_tuple(always("name", &T::Name), always("spec", &T::Spec));
};
ZZ_EXTERN_RECORD_TABLE(StrategyDeploymentSpec)

template <>
struct Record<StrategyPermissions> {
  using T = StrategyPermissions;
  static constexpr std::string_view name = "StrategyPermissions", package = "v1alpha1";
  static constexpr auto fields =
      std::make_tuple(always("serviceAccountName", &T::ServiceAccountName), always("rules", &T::Rules));
};
ZZ_EXTERN_RECORD_TABLE(StrategyPermissions)

template <>
struct Record<InstallDependency> {
  using T = InstallDependency;
  static constexpr std::string_view name = "InstallDependency", package = "v1alpha1";
  // Two keys are shorter than their members: "strategy" stands for StrategyName and "deployments"
  // for DeploymentSpecs. Searching for the member name will not find the JSON key, or the other
  // way round.
  static constexpr auto fields = std::make_tuple(
      always("strategy", &T::StrategyName), always("deployments", &T::DeploymentSpecs),
      field("permissions", &T::Permissions), field("clusterPermissions", &T::ClusterPermissions),
      field("customResourceDefinitions", &T::CustomResourceDefinitions));
};
ZZ_EXTERN_RECORD_TABLE(InstallDependency)

template <>
struct Record<UpgradeDependency> {
  using T = UpgradeDependency;
  static constexpr std::string_view name = "UpgradeDependency", package = "v1alpha1";
  // All four keys use field, so the rules allow each of them to be left out, yet LifecycleSpec
  // holds this record under an always key.
  static constexpr auto fields = std::make_tuple(field("version", &T::Version), field("skipRange", &T::SkipRange),
                                                 field("replaces", &T::Replaces), field("skips", &T::Skips));
};
ZZ_EXTERN_RECORD_TABLE(UpgradeDependency)

template <>
struct Record<LifecycleSpec> {
  using T = LifecycleSpec;
  static constexpr std::string_view name = "LifecycleSpec", package = "v1alpha1";
  // Operations is a map, unlike its two neighbours, which are records with tables above. It is
  // also the only key here that uses field.
  static constexpr auto fields = std::make_tuple(always("install", &T::Install), always("upgrade", &T::Upgrade),
                                                 field("operations", &T::Operations));
};
ZZ_EXTERN_RECORD_TABLE(LifecycleSpec)

template <>
struct Record<ServicePackage> {
  using T = ServicePackage;
  static constexpr std::string_view name = "ServicePackage", package = "v1alpha1";
  // These are the same four members that ServicePackage::DeepCopyInto sets one by one. A new
  // member needs an entry here to be encoded and a line there to be copied.
  static constexpr auto fields = std::make_tuple(always("meta", &T::Meta), always("resources", &T::Resources),
                                                 always("lifecycle", &T::Lifecycle), always("raw", &T::Raw));
};
ZZ_EXTERN_RECORD_TABLE(ServicePackage)

template <>
struct Record<CustomResource> {
  using T = CustomResource;
  static constexpr std::string_view name = "CustomResource", package = "v1alpha1";
  // The keys follow the usual layout of a Kubernetes object. Here metadata uses always, while
  // kind, apiVersion and spec use field.
  static constexpr auto fields = std::make_tuple(field("kind", &T::Kind), field("apiVersion", &T::APIVersion),
                                                 always("metadata", &T::Metadata), field("spec", &T::Spec));
};
ZZ_EXTERN_RECORD_TABLE(CustomResource)

}  // namespace zuziradi::codec
