// The Operator Lifecycle Manager documents of a bundle, in their published
// shapes, with the field tables through which they are decoded: the package
// manifest and the ClusterServiceVersion (CSV), whose spec gains "skips".
//
// Members the mapping reads are typed as OLM types them, so that a member of
// the wrong JSON type fails the decoding as it does in Go; the deployment
// specs, webhook and API service definitions, selector and status are kept
// as JSON.
#pragma once

#include <cstdint>
#include <string>

#include "codec/fields.hpp"
#include "kube/meta_fields.hpp"
#include "semver/blang.hpp"
#include "zuziradi/kube/meta.hpp"
#include "zuziradi/values.hpp"

namespace zuziradi::operator_ {

// Pairs a channel with the name of its current CSV, written "currentCSV" in the document.
struct PackageChannel {
  std::string Name;
  std::string CurrentCSVName;
};

// The loader accepts a document as a manifest only if PackageName is not empty. The mapping uses
// that name alone; channels are decoded but not read there.
struct PackageManifest {
  std::string PackageName;
  List<PackageChannel> Channels;
  std::string DefaultChannelName;
};

// The CSV's spec.version: read leniently (blang ParseTolerant) from a JSON
// text; 0.0.0 when the CSV gives none.
struct OperatorVersion {
  // Wrapped in its own type so that the Codec specialization below can read and write it as a
  // single JSON text.
  semver::blang::Version Version;
};

// Separate from the model's record of the same name, which the mapping fills from this one member
// by member. The CSV's provider uses this type as well.
struct AppLink {
  std::string Name;
  std::string URL;
};

struct Maintainer {
  std::string Name;
  std::string Email;
};

// The data stays in its encoded text form; the mapping copies it into the logo without decoding
// it.
struct Icon {
  std::string Data;  // "base64data"
  std::string MediaType;
};

// Version ends up as the API version of an owned resource in fillCSVRelatedInfoIntoResource.
struct APIResourceReference {
  std::string Name;
  std::string Kind;
  std::string Version;
};

// A spec, status or action descriptor of an owned API.
struct Descriptor {
  std::string Path;
  std::string DisplayName;
  std::string Description;
  List<std::string> XDescriptors;
  // Handed on to the model's descriptor as it is, without being interpreted.
  RawJson Value;
};

// Kind is what links a description to a CRD of the bundle. The mapping reads the spec and status
// descriptors but not ActionDescriptor, whose key is the plural "actionDescriptors".
struct CRDDescription {
  std::string Name;
  std::string Version;
  std::string Kind;
  std::string DisplayName;
  std::string Description;
  List<APIResourceReference> Resources;
  List<Descriptor> StatusDescriptors;
  List<Descriptor> SpecDescriptors;
  List<Descriptor> ActionDescriptor;
};

// Only Owned is matched with the bundle's CRDs; Required is decoded but adds nothing to the
// service package.
struct CustomResourceDefinitions {
  List<CRDDescription> Owned;
  List<CRDDescription> Required;
};

struct APIServiceDefinitions {
  List<Json> Owned;
  List<Json> Required;
};

// rbac/v1 PolicyRule.
struct PolicyRule {
  List<std::string> Verbs;
  List<std::string> APIGroups;
  List<std::string> Resources;
  List<std::string> ResourceNames;
  List<std::string> NonResourceURLs;
};

struct StrategyDeploymentPermissions {
  std::string ServiceAccountName;
  // A null list and an empty one are different values here, and permissionsFrom preserves the
  // difference.
  List<PolicyRule> Rules;
};

struct StrategyDeploymentSpec {
  std::string Name;
  Json Spec;  // apps/v1 DeploymentSpec
  Map<std::string> Label;
};

// Permissions and ClusterPermissions share one element type and one conversion, but the mapping
// keeps them in separate lists.
struct StrategyDetailsDeployment {
  List<StrategyDeploymentSpec> DeploymentSpecs;
  List<StrategyDeploymentPermissions> Permissions;
  List<StrategyDeploymentPermissions> ClusterPermissions;
};

// The strategy name is copied into the install dependency without selecting anything: StrategySpec
// is read the same way whatever the name.
struct NamedInstallStrategy {
  std::string StrategyName;
  StrategyDetailsDeployment StrategySpec;
};

struct InstallMode {
  std::string Type;
  bool Supported = false;
};

struct RelatedImage {
  std::string Name;
  std::string Image;
};

struct CleanupSpec {
  bool Enabled = false;
};

// Decoded in full, so a member of the wrong type fails the CSV even if the mapping never reads it.
struct ClusterServiceVersionSpec {
  NamedInstallStrategy InstallStrategy;
  OperatorVersion Version;
  std::string Maturity;
  // The namespace qualifier is required where a member is named like its type: the bare name would
  // change its meaning inside the class, which C++ does not allow. The same holds for
  // APIServiceDefinitions and Icon below.
  operator_::CustomResourceDefinitions CustomResourceDefinitions;
  operator_::APIServiceDefinitions APIServiceDefinitions;
  List<Json> WebhookDefinitions;
  List<Json> NativeAPIs;
  std::string MinKubeVersion;
  std::string DisplayName;
  std::string Description;
  List<std::string> Keywords;
  List<Maintainer> Maintainers;
  AppLink Provider;
  List<AppLink> Links;
  List<operator_::Icon> Icon;
  List<operator_::InstallMode> InstallModes;
  // Names the CSV that this one replaces and is copied unchanged into the upgrade dependency.
  std::string Replaces;
  Map<std::string> Labels;
  Map<std::string> Annotations;
  Json Selector;
  CleanupSpec Cleanup;
  List<std::string> Skips;
  List<RelatedImage> RelatedImages;
};

// Kind and APIVersion are inherited from TypeMeta, so they are members of the CSV itself and its
// field table can name them as &T::Kind and &T::APIVersion, beside "metadata" and "spec".
struct ClusterServiceVersion : TypeMeta {
  // The metadata type is the one from the kube namespace. Its Name becomes the package alias and
  // the upgrade version, and its Annotations supply many of the package's attributes.
  kube::ObjectMeta ObjectMeta;
  ClusterServiceVersionSpec Spec;
  Json Status;
};

}  // namespace zuziradi::operator_

namespace zuziradi::codec {

// Treats the version as one JSON text instead of an object with members. Input is normalised on
// the way: "v1.2" is read as 1.2.0 and written back as "1.2.0".
template <>
struct Codec<operator_::OperatorVersion> {
  static std::string goType() { return "version.OperatorVersion"; }
  static Json encode(const operator_::OperatorVersion& v) { return v.Version.String(); }
  // Even 0.0.0 counts as a value, so a default version is not taken for a missing one.
  static bool isEmpty(const operator_::OperatorVersion&) { return false; }
  // As OLM's UnmarshalJSON: the value must be a JSON text (a null reads as
  // the empty text), which is then read leniently.
  static void decode(const Json& j, operator_::OperatorVersion& v, DecodeContext& ctx) {
    // Stays empty for a null, which then goes through the same parse as any text. Other JSON
    // types, such as the number 1.2, are refused before parsing.
    std::string text;
    if (j.is_string()) {
      text = j.get_ref<const std::string&>();
    } else if (!j.is_null()) {
      ctx.fail("json: cannot unmarshal " + jsonKindForError(j, false) + " into Go value of type string");
      return;
    }
    auto parsed = semver::blang::ParseTolerant(text);
    // On either failure the function returns before the assignment, so v keeps the value it had.
    if (!parsed.ok()) {
      ctx.fail(parsed.error().message());
      return;
    }
    v.Version = std::move(parsed).value();
  }
};

// The field list is expanded inside the struct, after the alias T, which is why the calls below
// can write &T::Name. Name is given apart from Type because the two can differ: Descriptor is
// named "SpecDescriptor". The extern line leaves the table to be compiled once, in
// operator/fields.cpp.
#define ZZ_OPERATOR_RECORD(Type, Name, ...)                              \
  template <>                                                            \
  struct Record<operator_::Type> {                                       \
    using T = operator_::Type;                                           \
    static constexpr std::string_view name = Name, package = "v1alpha1"; \
    static constexpr auto fields = std::make_tuple(__VA_ARGS__);         \
  };                                                                     \
  ZZ_EXTERN_RECORD_TABLE(operator_::Type)

// A new member in one of the structs above is neither read nor written until it is added to its
// list here. Several keys do not follow the member name, such as "currentCSV" for CurrentCSVName
// or "install" for InstallStrategy.
ZZ_OPERATOR_RECORD(PackageChannel, "PackageChannel", always("name", &T::Name), always("currentCSV", &T::CurrentCSVName))
ZZ_OPERATOR_RECORD(PackageManifest, "PackageManifest", always("packageName", &T::PackageName),
                   always("channels", &T::Channels), always("defaultChannel", &T::DefaultChannelName))
ZZ_OPERATOR_RECORD(AppLink, "AppLink", field("name", &T::Name), field("url", &T::URL))
ZZ_OPERATOR_RECORD(Maintainer, "Maintainer", field("name", &T::Name), field("email", &T::Email))
ZZ_OPERATOR_RECORD(Icon, "Icon", always("base64data", &T::Data), always("mediatype", &T::MediaType))
ZZ_OPERATOR_RECORD(APIResourceReference, "APIResourceReference", always("name", &T::Name), always("kind", &T::Kind),
                   always("version", &T::Version))
ZZ_OPERATOR_RECORD(Descriptor, "SpecDescriptor", always("path", &T::Path), field("displayName", &T::DisplayName),
                   field("description", &T::Description), field("x-descriptors", &T::XDescriptors),
                   field("value", &T::Value))
ZZ_OPERATOR_RECORD(CRDDescription, "CRDDescription", always("name", &T::Name), always("version", &T::Version),
                   always("kind", &T::Kind), field("displayName", &T::DisplayName),
                   field("description", &T::Description), field("resources", &T::Resources),
                   field("statusDescriptors", &T::StatusDescriptors), field("specDescriptors", &T::SpecDescriptors),
                   field("actionDescriptors", &T::ActionDescriptor))
ZZ_OPERATOR_RECORD(CustomResourceDefinitions, "CustomResourceDefinitions", field("owned", &T::Owned),
                   field("required", &T::Required))
ZZ_OPERATOR_RECORD(APIServiceDefinitions, "APIServiceDefinitions", field("owned", &T::Owned),
                   field("required", &T::Required))
ZZ_OPERATOR_RECORD(PolicyRule, "PolicyRule", always("verbs", &T::Verbs), field("apiGroups", &T::APIGroups),
                   field("resources", &T::Resources), field("resourceNames", &T::ResourceNames),
                   field("nonResourceURLs", &T::NonResourceURLs))
ZZ_OPERATOR_RECORD(StrategyDeploymentPermissions, "StrategyDeploymentPermissions",
                   always("serviceAccountName", &T::ServiceAccountName), always("rules", &T::Rules))
ZZ_OPERATOR_RECORD(StrategyDeploymentSpec, "StrategyDeploymentSpec", always("name", &T::Name), always("spec", &T::Spec),
                   field("label", &T::Label))
ZZ_OPERATOR_RECORD(StrategyDetailsDeployment, "StrategyDetailsDeployment", always("deployments", &T::DeploymentSpecs),
                   field("permissions", &T::Permissions), field("clusterPermissions", &T::ClusterPermissions))
ZZ_OPERATOR_RECORD(NamedInstallStrategy, "NamedInstallStrategy", always("strategy", &T::StrategyName),
                   field("spec", &T::StrategySpec))
ZZ_OPERATOR_RECORD(InstallMode, "InstallMode", always("type", &T::Type), always("supported", &T::Supported))
ZZ_OPERATOR_RECORD(RelatedImage, "RelatedImage", always("name", &T::Name), always("image", &T::Image))
ZZ_OPERATOR_RECORD(CleanupSpec, "CleanupSpec", always("enabled", &T::Enabled))
ZZ_OPERATOR_RECORD(ClusterServiceVersionSpec, "ClusterServiceVersionSpec", always("install", &T::InstallStrategy),
                   field("version", &T::Version), field("maturity", &T::Maturity),
                   field("customresourcedefinitions", &T::CustomResourceDefinitions),
                   field("apiservicedefinitions", &T::APIServiceDefinitions),
                   field("webhookdefinitions", &T::WebhookDefinitions), field("nativeAPIs", &T::NativeAPIs),
                   field("minKubeVersion", &T::MinKubeVersion), always("displayName", &T::DisplayName),
                   field("description", &T::Description), field("keywords", &T::Keywords),
                   field("maintainers", &T::Maintainers), field("provider", &T::Provider), field("links", &T::Links),
                   field("icon", &T::Icon), field("installModes", &T::InstallModes), field("replaces", &T::Replaces),
                   field("labels", &T::Labels), field("annotations", &T::Annotations), field("selector", &T::Selector),
                   field("cleanup", &T::Cleanup), field("skips", &T::Skips), field("relatedImages", &T::RelatedImages))
ZZ_OPERATOR_RECORD(ClusterServiceVersion, "ClusterServiceVersion", field("kind", &T::Kind),
                   field("apiVersion", &T::APIVersion), always("metadata", &T::ObjectMeta), always("spec", &T::Spec),
                   field("status", &T::Status))

#undef ZZ_OPERATOR_RECORD

}  // namespace zuziradi::codec
