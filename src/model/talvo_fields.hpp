// Field tables of the Talvo package documents (zuziradi/talvo_types.hpp):
// the CustomServiceDefinition and its parts. Header-only, tables included:
// the writer encodes these documents and the Talvo package reader decodes
// them; the units that do compile their tables.
#pragma once

#include "codec/fields.hpp"
#include "codec/record_table.hpp"
#include "model/fields.hpp"
#include "zuziradi/talvo_types.hpp"

namespace zuziradi::codec {

// The key strings, not the C++ member names, are what appears in a Talvo document: renaming a
// member leaves the format alone, while editing a string changes it. As with any explicit
// specialization, a unit must see these before code that would instantiate Record for the same
// type.
template <>
struct Record<Meta> {
  using T = Meta;
  static constexpr std::string_view name = "Meta", package = "talvo";
  static constexpr auto fields = std::make_tuple(always("name", &T::Name));
};

template <>
struct Record<GVKAndName> {
  using T = GVKAndName;
  static constexpr std::string_view name = "GVKAndName", package = "talvo";
  // The version key is "apiVersion" here, as in the other records that point at a Kubernetes kind;
  // OwnedResource below spells it "version".
  static constexpr auto fields = std::make_tuple(field("kind", &T::Kind), field("apiVersion", &T::APIVersion),
                                                 always("metadata", &T::Metadata));
};

template <>
struct Record<CapabilityRequirement> {
  using T = CapabilityRequirement;
  static constexpr std::string_view name = "CapabilityRequirement", package = "talvo";
  // "DefaultPath" keeps its capital although its neighbours begin in lower case. The spelling is
  // part of the document format, so it must not be tidied to match them.
  static constexpr auto fields = std::make_tuple(field("kind", &T::Kind), field("apiVersion", &T::APIVersion),
                                                 always("DefaultPath", &T::DefaultPath));
};

template <>
struct Record<ServiceEntityDependency> {
  using T = ServiceEntityDependency;
  static constexpr std::string_view name = "ServiceEntityDependency", package = "talvo";
  // The same three keys as CapabilityRequirement, with "service" added; a change to the shared
  // keys has to be made in both tables.
  static constexpr auto fields = std::make_tuple(field("kind", &T::Kind), field("apiVersion", &T::APIVersion),
                                                 always("DefaultPath", &T::DefaultPath),
                                                 always("service", &T::Service));
};

template <>
struct Record<OwnedResource> {
  using T = OwnedResource;
  static constexpr std::string_view name = "OwnedResource", package = "talvo";
  // All three keys are listed with always, where the reference records above list kind and
  // apiVersion with field.
  static constexpr auto fields =
      std::make_tuple(always("kind", &T::Kind), always("name", &T::Name), always("version", &T::Version));
};

template <>
struct Record<UIWidgets> {
  using T = UIWidgets;
  static constexpr std::string_view name = "UIWidgets", package = "talvo";
  static constexpr auto fields = std::make_tuple(field("spec", &T::Spec), field("status", &T::Status));
};

template <>
struct Record<CustomServiceDefinitionSpec> {
  using T = CustomServiceDefinitionSpec;
  static constexpr std::string_view name = "CustomServiceDefinitionSpec", package = "talvo";
  // Only "CRDRef" and "descriptors" are listed with always; the other ten keys use field. "CRDRef"
  // is another key that begins with capitals.
  static constexpr auto fields = std::make_tuple(
      always("CRDRef", &T::CRDRef), field("displayName", &T::DisplayName), field("description", &T::Description),
      field("role", &T::Role), field("shareable", &T::Shareable),
      field("capabilityRequirements", &T::CapabilityRequirements),
      field("serviceEntityDependencies", &T::ServiceEntityDependencies),
      field("serviceEntries", &T::ServiceEntries), field("ownedResources", &T::OwnedResources),
      always("descriptors", &T::Descriptors), field("defaultConfiguration", &T::DefaultConfiguration),
      field("versionDefinition", &T::VersionDefinition));
};

template <>
struct Record<CustomServiceDefinition> {
  using T = CustomServiceDefinition;
  static constexpr std::string_view name = "CustomServiceDefinition", package = "talvo";
  // The root of the document. It names apiVersion before kind, the reverse of the reference
  // records above.
  static constexpr auto fields = std::make_tuple(field("apiVersion", &T::APIVersion), field("kind", &T::Kind),
                                                 always("metadata", &T::Metadata), always("spec", &T::Spec));
};

}  // namespace zuziradi::codec
