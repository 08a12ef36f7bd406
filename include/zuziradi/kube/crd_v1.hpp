// CustomResourceDefinition of apiextensions.k8s.io/v1, member for member as
// Kubernetes declares it; the schema is the v1 JSON schema record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zuziradi/kube/json_schema.hpp"
#include "zuziradi/kube/meta.hpp"
#include "zuziradi/values.hpp"

namespace zuziradi::kube::v1 {

// Wraps the schema of one version. V1CRDToInternal takes InternalCRD::Validation from the first
// version's record, so schemas under later versions don't reach the flattened form.
struct CustomResourceValidation {
  Box<JSONSchemaProps> OpenAPIV3Schema;
  friend bool operator==(const CustomResourceValidation&, const CustomResourceValidation&) = default;
};

// An empty record: "status: {}" enables the status subresource.
struct CustomResourceSubresourceStatus {
  friend bool operator==(const CustomResourceSubresourceStatus&, const CustomResourceSubresourceStatus&) = default;
};

// The members are paths into the custom resource, held as text; the record itself doesn't check
// that they point anywhere.
struct CustomResourceSubresourceScale {
  std::string SpecReplicasPath;
  std::string StatusReplicasPath;
  // Absent and present-but-empty are different states here and compare unequal, unlike the two
  // plain strings above, where an unset path is just "".
  std::optional<std::string> LabelSelectorPath;
  friend bool operator==(const CustomResourceSubresourceScale&, const CustomResourceSubresourceScale&) = default;
};

struct CustomResourceSubresources {
  // The record has no members, so presence is all it carries: an engaged optional means the
  // subresource is on, and two engaged ones are always equal.
  std::optional<CustomResourceSubresourceStatus> Status;
  std::optional<CustomResourceSubresourceScale> Scale;
  friend bool operator==(const CustomResourceSubresources&, const CustomResourceSubresources&) = default;
};

struct CustomResourceColumnDefinition {
  std::string Name;
  std::string Type;
  std::string Format;
  std::string Description;
  // A plain integer, so a column that leaves the priority out is the same as one that says 0.
  std::int32_t Priority = 0;
  std::string JSONPath;  // "jsonPath"
  friend bool operator==(const CustomResourceColumnDefinition&, const CustomResourceColumnDefinition&) = default;
};

struct ServiceReference {
  std::string Namespace;
  std::string Name;
  std::optional<std::string> Path;
  // Unset is kept apart from 0, so a reader can tell that no port was given and must test the
  // optional before using it.
  std::optional<std::int32_t> Port;
  friend bool operator==(const ServiceReference&, const ServiceReference&) = default;
};

struct WebhookClientConfig {
  std::optional<std::string> URL;
  std::optional<ServiceReference> Service;
  Bytes CABundle;
  friend bool operator==(const WebhookClientConfig&, const WebhookClientConfig&) = default;
};

struct WebhookConversion {
  std::optional<WebhookClientConfig> ClientConfig;
  List<std::string> ConversionReviewVersions;
  friend bool operator==(const WebhookConversion&, const WebhookConversion&) = default;
};

struct CustomResourceConversion {
  std::string Strategy;  // "None" or "Webhook"
  std::optional<WebhookConversion> Webhook;
  friend bool operator==(const CustomResourceConversion&, const CustomResourceConversion&) = default;
};

struct CustomResourceDefinitionNames {
  std::string Plural;
  std::string Singular;
  List<std::string> ShortNames;
  std::string Kind;
  std::string ListKind;
  List<std::string> Categories;
  friend bool operator==(const CustomResourceDefinitionNames&, const CustomResourceDefinitionNames&) = default;
};

struct CustomResourceDefinitionVersion {
  std::string Name;
  bool Served = false;
  bool Storage = false;
  bool Deprecated = false;
  // Independent of Deprecated as far as this record goes: a text can be present while the flag is
  // false, and the reverse.
  std::optional<std::string> DeprecationWarning;
  std::optional<CustomResourceValidation> Schema;
  std::optional<CustomResourceSubresources> Subresources;
  List<CustomResourceColumnDefinition> AdditionalPrinterColumns;
  friend bool operator==(const CustomResourceDefinitionVersion&, const CustomResourceDefinitionVersion&) = default;
};

struct CustomResourceDefinitionSpec {
  std::string Group;
  CustomResourceDefinitionNames Names;
  std::string Scope;  // "Cluster" or "Namespaced"
  // Order matters: flattening uses entry 0 and ignores Served and Storage. With v1alpha1 (not
  // served) before v1 (served and stored), InternalCRD::Version is "v1alpha1". An empty list makes
  // V1CRDToInternal fail.
  List<CustomResourceDefinitionVersion> Versions;
  std::optional<CustomResourceConversion> Conversion;
  bool PreserveUnknownFields = false;
  friend bool operator==(const CustomResourceDefinitionSpec&, const CustomResourceDefinitionSpec&) = default;
};

struct CustomResourceDefinitionCondition {
  std::string Type;
  // Text rather than a bool, since a Kubernetes condition can also be "Unknown".
  std::string Status;
  std::optional<std::string> LastTransitionTime;  // RFC 3339 text; absent for null
  std::string Reason;
  std::string Message;
  friend bool operator==(const CustomResourceDefinitionCondition&, const CustomResourceDefinitionCondition&) = default;
};

struct CustomResourceDefinitionStatus {
  List<CustomResourceDefinitionCondition> Conditions;
  // Same shape as Spec.Names but a separate copy; InternalCRD takes its Kind and Plural from the
  // spec, not from here.
  CustomResourceDefinitionNames AcceptedNames;
  List<std::string> StoredVersions;
  friend bool operator==(const CustomResourceDefinitionStatus&, const CustomResourceDefinitionStatus&) = default;
};

// "kind" and "apiVersion" come from the inline type meta.
struct CustomResourceDefinition : zuziradi::TypeMeta {
  kube::ObjectMeta Metadata;
  CustomResourceDefinitionSpec Spec;
  CustomResourceDefinitionStatus Status;
  // The defaulted comparison includes the TypeMeta base, so two definitions that differ only in
  // apiVersion are unequal.
  friend bool operator==(const CustomResourceDefinition&, const CustomResourceDefinition&) = default;
};

}  // namespace zuziradi::kube::v1
