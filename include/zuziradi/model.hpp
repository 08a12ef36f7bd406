// The service package model: the one record into which every package is read
// and from which every Talvo package is written, with its JSON and YAML forms,
// deep copy and validation.
//
// Lists, maps and optional members tell "absent" (written as null) apart from
// "empty" (written as []), as the JSON form shows the difference.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zuziradi/error.hpp"
#include "zuziradi/kube/json_schema.hpp"
#include "zuziradi/kube/meta.hpp"
#include "zuziradi/values.hpp"

namespace zuziradi {

// ---------------------------------------------------------------------------
// Text types. Any text can be held; only validation restricts the values.

// The package type; empty when no type is stated.
using ServiceType = std::string;
inline constexpr std::string_view kServiceTypeHelm = "helm";
inline constexpr std::string_view kServiceTypeOperator = "operator";
inline constexpr std::string_view kServiceTypeTalvo = "talvo";

// A resource's role in its package; empty when no role is stated.
using ResourceRole = std::string;
inline constexpr std::string_view kRoleServiceEntity = "serviceEntity";
inline constexpr std::string_view kRoleOperation = "operation";
inline constexpr std::string_view kRoleAttributes = "attributes";

// Carried through unchanged; no values are defined.
using CredentialType = std::string;
using Mode = std::string;

// ---------------------------------------------------------------------------
// Kubernetes shapes.

// Type meta and object metadata (meta/v1), as the CRD records use them: keys
// in Kubernetes' order; times held as RFC 3339 text, an unset creation time
// written as null.
using ObjectMeta = kube::ObjectMeta;

// ---------------------------------------------------------------------------
// Package metadata.

struct Logo {
  std::string Data;  // standard base64 of the image file ("base64data")
  std::string MediaType;
  friend bool operator==(const Logo&, const Logo&) = default;
};

struct AppLink {
  std::string Name;
  std::string URL;
  friend bool operator==(const AppLink&, const AppLink&) = default;
};

struct Maintainer {
  std::string Name;
  std::string Email;
  friend bool operator==(const Maintainer&, const Maintainer&) = default;
};

struct PackageReference {
  std::string Name;
  std::string Version;
  friend bool operator==(const PackageReference&, const PackageReference&) = default;
};

// Identity and description of one resource (a custom resource kind).
struct ResourceMeta : TypeMeta {
  bool ClusterScoped = false;
  ResourceRole Role;
  bool Shareable = false;
  std::optional<PackageReference> PackageRef;
  std::string DisplayName;
  std::string Description;
  // An example instance as JSON or YAML text; for a capability reference the
  // configuration text to install.
  std::string Example;

  void DeepCopyInto(ResourceMeta& out) const;
  ResourceMeta DeepCopy() const;
  friend bool operator==(const ResourceMeta&, const ResourceMeta&) = default;
};

struct PackageMeta {
  std::string Name;
  std::string AppVersion;
  std::string Version;
  std::string Alias;
  std::string DisplayName;
  ServiceType Type;
  std::string Source;
  List<std::string> Capabilities;
  std::string BriefDescription;
  std::string Detail;
  List<std::string> Categories;
  List<std::string> Architecture;
  List<std::string> Scenes;
  List<std::string> Industries;
  List<std::string> Devices;
  zuziradi::Logo Logo;
  AppLink Provider;
  List<AppLink> Links;
  std::string Repository;
  std::string ContainerImage;
  List<Maintainer> Maintainers;
  List<ResourceMeta> ServiceProviders;
  List<std::string> RequiredServices;

  void DeepCopyInto(PackageMeta& out) const;
  PackageMeta DeepCopy() const;
  friend bool operator==(const PackageMeta&, const PackageMeta&) = default;
};

// ---------------------------------------------------------------------------
// Resources.

struct CredentialReference {
  std::string SecretName;
  CredentialType Type;
  List<std::string> Keys;

  void DeepCopyInto(CredentialReference& out) const;
  CredentialReference DeepCopy() const;
  friend bool operator==(const CredentialReference&, const CredentialReference&) = default;
};

struct ServiceEntry {
  std::string EntryName;
  std::string EntryType;
  std::string Endpoint;
  std::optional<CredentialReference> Credential;

  void DeepCopyInto(ServiceEntry& out) const;
  ServiceEntry DeepCopy() const;
  friend bool operator==(const ServiceEntry&, const ServiceEntry&) = default;
};

struct Restriction {
  List<std::string> Scenes;
  friend bool operator==(const Restriction&, const Restriction&) = default;
};

// A display hint for one field of a custom resource's spec or status.
struct Descriptor {
  std::string Path;
  std::optional<zuziradi::Restriction> Restriction;
  std::string DisplayName;
  std::string Description;
  List<std::string> XDescriptors;  // "x-descriptors"
  RawJson Value;                   // written as the JSON value itself

  void DeepCopyInto(Descriptor& out) const;
  Descriptor DeepCopy() const;
  friend bool operator==(const Descriptor&, const Descriptor&) = default;
};

struct VersionDefinition {
  std::string Description;
  List<std::string> Tags;
  std::string Path;
  zuziradi::Mode Mode;
  friend bool operator==(const VersionDefinition&, const VersionDefinition&) = default;
};

// One resource of the package with all that belongs to it.
struct Resource {
  ResourceMeta Meta;
  List<TypeMeta> OwnedResources;
  List<ResourceMeta> CapabilityRef;
  // Each element refers to a whole resource record of its own (may be absent).
  List<Box<Resource>> ServiceEntityRef;
  List<ServiceEntry> ServiceEntries;
  Box<kube::JSONSchemaProps> Validation;
  List<Descriptor> SpecDescriptors;
  List<Descriptor> StatusDescriptors;
  std::optional<zuziradi::VersionDefinition> VersionDefinition;

  void DeepCopyInto(Resource& out) const;
  Resource DeepCopy() const;
  friend bool operator==(const Resource&, const Resource&) = default;
};

// ---------------------------------------------------------------------------
// Lifecycle.

// A Deployment to create; Spec is an apps/v1 DeploymentSpec carried as JSON.
struct StrategyDeploymentSpec {
  std::string Name;
  Json Spec;
  friend bool operator==(const StrategyDeploymentSpec&, const StrategyDeploymentSpec&) = default;
};

// Permissions of one service account; each rule is an rbac/v1 PolicyRule
// carried as JSON.
struct StrategyPermissions {
  std::string ServiceAccountName;
  List<Json> Rules;

  void DeepCopyInto(StrategyPermissions& out) const;
  StrategyPermissions DeepCopy() const;
  friend bool operator==(const StrategyPermissions&, const StrategyPermissions&) = default;
};

struct InstallDependency {
  std::string StrategyName;  // "strategy"
  List<StrategyDeploymentSpec> DeploymentSpecs;  // "deployments"
  List<StrategyPermissions> Permissions;
  List<StrategyPermissions> ClusterPermissions;
  // Each the complete text of one CustomResourceDefinition document.
  List<std::string> CustomResourceDefinitions;

  void DeepCopyInto(InstallDependency& out) const;
  InstallDependency DeepCopy() const;
  friend bool operator==(const InstallDependency&, const InstallDependency&) = default;
};

struct UpgradeDependency {
  std::string Version;
  std::string SkipRange;
  std::string Replaces;
  List<std::string> Skips;

  void DeepCopyInto(UpgradeDependency& out) const;
  UpgradeDependency DeepCopy() const;
  friend bool operator==(const UpgradeDependency&, const UpgradeDependency&) = default;
};

struct LifecycleSpec {
  InstallDependency Install;
  UpgradeDependency Upgrade;
  Map<std::string> Operations;

  void DeepCopyInto(LifecycleSpec& out) const;
  LifecycleSpec DeepCopy() const;
  friend bool operator==(const LifecycleSpec&, const LifecycleSpec&) = default;
};

// ---------------------------------------------------------------------------
// The whole package.

struct ServicePackage {
  PackageMeta Meta;
  List<Resource> Resources;
  LifecycleSpec Lifecycle;
  // The package as it was read, packed as an archive; base64 in JSON.
  Bytes Raw;

  void DeepCopyInto(ServicePackage& out) const;
  ServicePackage DeepCopy() const;
  friend bool operator==(const ServicePackage&, const ServicePackage&) = default;
};

// A deep copy of *in, or nullptr when in is null.
std::unique_ptr<ServicePackage> DeepCopy(const ServicePackage* in);

// A generic custom resource instance (not part of a service package).
struct CustomResource : TypeMeta {
  ObjectMeta Metadata;  // "metadata"
  Map<Json> Spec;
  friend bool operator==(const CustomResource&, const CustomResource&) = default;
};

// ---------------------------------------------------------------------------
// Validation: each returns the first failed check's message, unwrapped.

Status ValidateServicePackage(const ServicePackage& pack);
Status ValidatePackageMeta(const PackageMeta& meta);
Status ValidateResource(const Resource& r);

// Largest package name length, in bytes.
inline constexpr std::size_t kMaxPackageNameLength = 64;

// ---------------------------------------------------------------------------
// JSON and YAML forms, available for every record above (TypeMeta,
// ObjectMeta, Logo, AppLink, Maintainer, PackageReference, ResourceMeta,
// PackageMeta, CredentialReference, ServiceEntry, Restriction, Descriptor,
// VersionDefinition, Resource, StrategyDeploymentSpec, StrategyPermissions,
// InstallDependency, UpgradeDependency, LifecycleSpec, ServicePackage,
// CustomResource).

// The JSON form as Go's encoding/json writes it (indent > 0: that many spaces).
// Fails as Go does for a number JSON cannot hold ("json: unsupported value:
// NaN"), which only a record built in code can carry.
template <class T>
Result<std::string> ToJson(const T& record, int indent = 0);

// Reads one JSON value through the record's JSON form.
template <class T>
Result<T> FromJson(std::string_view text);

// The JSON form written as YAML, mapping keys in the Go YAML library's order.
template <class T>
Result<std::string> ToYaml(const T& record);

// Reads the first YAML or JSON document through the record's JSON form.
template <class T>
Result<T> FromYaml(std::string_view text);

}  // namespace zuziradi
