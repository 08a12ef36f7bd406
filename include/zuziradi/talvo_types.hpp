// Documents of the Talvo package format that go beyond the service package
// model: the CustomServiceDefinition (CSD) that completes each resource's
// CustomResourceDefinition, and the API groups of the format's own kinds.
// Written by the Talvo package writer, read back by the Talvo package reader.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zuziradi/model.hpp"
#include "zuziradi/values.hpp"

namespace zuziradi {

// API group of the Talvo package's own documents (a CSD carries
// PackageApiGroup + "/v1beta1") and prefix of the annotation key
// PackageApiGroup + "/logpath".
inline constexpr std::string_view PackageApiGroup = "package.talvo.io";
// API group of the HelmRelease kind (instances carry HelmReleaseGroup + "/v1alpha1").
inline constexpr std::string_view HelmReleaseGroup = "helm.talvo.io";

inline constexpr std::string_view kCustomServiceDefinitionKind = "CustomServiceDefinition";
inline constexpr std::string_view kCustomResourceDefinitionKind = "CustomResourceDefinition";

// Object metadata of the package documents: only "name", always written.
struct Meta {
  std::string Name;
  friend bool operator==(const Meta&, const Meta&) = default;
};

// A reference to a document by kind, API version and metadata name.
struct GVKAndName : TypeMeta {
  Meta Metadata;  // "metadata"
  friend bool operator==(const GVKAndName&, const GVKAndName&) = default;
};

// A capability that a resource requires, with its vendor file
// ("DefaultPath": "vendor" + separator + file name).
struct CapabilityRequirement : TypeMeta {
  std::string DefaultPath;
  friend bool operator==(const CapabilityRequirement&, const CapabilityRequirement&) = default;
};

// A service entity of another package on which a resource depends; its keys
// stand beside those of CapabilityRequirement.
struct ServiceEntityDependency : CapabilityRequirement {
  std::string Service;  // name of the providing package
  friend bool operator==(const ServiceEntityDependency&, const ServiceEntityDependency&) = default;
};

// A kind of object that a resource owns; Version holds its apiVersion.
struct OwnedResource {
  std::string Kind;
  std::string Name;
  std::string Version;
  friend bool operator==(const OwnedResource&, const OwnedResource&) = default;
};

struct UIWidgets {
  List<Descriptor> Spec;    // "spec"
  List<Descriptor> Status;  // "status"
  friend bool operator==(const UIWidgets&, const UIWidgets&) = default;
};

struct CustomServiceDefinitionSpec {
  GVKAndName CRDRef;  // "CRDRef"
  std::string DisplayName;
  std::string Description;
  ResourceRole Role;
  bool Shareable = false;
  List<CapabilityRequirement> CapabilityRequirements;
  List<ServiceEntityDependency> ServiceEntityDependencies;
  List<ServiceEntry> ServiceEntries;
  List<OwnedResource> OwnedResources;
  UIWidgets Descriptors;  // always written
  std::string DefaultConfiguration;
  std::optional<zuziradi::VersionDefinition> VersionDefinition;
  friend bool operator==(const CustomServiceDefinitionSpec&, const CustomServiceDefinitionSpec&) = default;
};

struct CustomServiceDefinition : TypeMeta {
  Meta Metadata;                     // "metadata"
  CustomServiceDefinitionSpec Spec;  // "spec"
  friend bool operator==(const CustomServiceDefinition&, const CustomServiceDefinition&) = default;
};

}  // namespace zuziradi
