// The API server's internal, version-independent form of a
// CustomResourceDefinition (apiextensions "hub" types), on which the CRD
// validation runs. Both v1 and v1beta1 documents convert into it.
//
// Member order follows the Go declarations exactly: it shows in Go-syntax
// value dumps of validation messages and in the root-field rule of schemas.
//
// JSON values (default, example, enum entries) are Json DOM values. Their
// numbers keep the integer/double distinction of Kubernetes' JSON reader: a
// literal that parses as a signed 64-bit integer is an integer
// (number_integer, or number_unsigned up to INT64_MAX), anything else is a
// double (number_float). A number_unsigned above INT64_MAX is taken as a
// double by the validation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zuziradi/kube/meta.hpp"
#include "zuziradi/values.hpp"

namespace zuziradi::kube {

namespace internal {

// A JSON value of a schema; see the file comment for numbers. Absent values
// are empty optionals; a null entry of an enum list is a Json null.
using JSON = Json;

struct JSONSchemaProps;

struct ExternalDocumentation {
  std::string Description;
  std::string URL;
  friend bool operator==(const ExternalDocumentation&, const ExternalDocumentation&) = default;
};

// "items": a single schema, a list of schemas, or (for a JSON value of another
// type) present but holding neither.
struct JSONSchemaPropsOrArray {
  Box<JSONSchemaProps> Schema;
  List<JSONSchemaProps> JSONSchemas;
  friend bool operator==(const JSONSchemaPropsOrArray&, const JSONSchemaPropsOrArray&) = default;
};

// "additionalProperties"/"additionalItems": true/false, or a schema (Allows
// is then true).
struct JSONSchemaPropsOrBool {
  bool Allows = false;
  Box<JSONSchemaProps> Schema;
  friend bool operator==(const JSONSchemaPropsOrBool&, const JSONSchemaPropsOrBool&) = default;
};

// A "dependencies" value: a schema, a list of property names, or neither.
struct JSONSchemaPropsOrStringArray {
  Box<JSONSchemaProps> Schema;
  List<std::string> Property;
  friend bool operator==(const JSONSchemaPropsOrStringArray&, const JSONSchemaPropsOrStringArray&) = default;
};

// The 43 members in the internal declaration order (Nullable follows Type).
struct JSONSchemaProps {
  std::string ID;
  std::string Schema;  // "$schema"
  std::optional<std::string> Ref;
  std::string Description;
  std::string Type;
  bool Nullable = false;
  std::string Format;
  std::string Title;
  std::optional<JSON> Default;
  std::optional<double> Maximum;
  bool ExclusiveMaximum = false;
  std::optional<double> Minimum;
  bool ExclusiveMinimum = false;
  std::optional<std::int64_t> MaxLength;
  std::optional<std::int64_t> MinLength;
  std::string Pattern;
  std::optional<std::int64_t> MaxItems;
  std::optional<std::int64_t> MinItems;
  bool UniqueItems = false;
  std::optional<double> MultipleOf;
  List<JSON> Enum;
  std::optional<std::int64_t> MaxProperties;
  std::optional<std::int64_t> MinProperties;
  List<std::string> Required;
  Box<JSONSchemaPropsOrArray> Items;
  List<JSONSchemaProps> AllOf;
  List<JSONSchemaProps> OneOf;
  List<JSONSchemaProps> AnyOf;
  Box<JSONSchemaProps> Not;
  Map<JSONSchemaProps> Properties;
  Box<JSONSchemaPropsOrBool> AdditionalProperties;
  Map<JSONSchemaProps> PatternProperties;
  Map<JSONSchemaPropsOrStringArray> Dependencies;
  Box<JSONSchemaPropsOrBool> AdditionalItems;
  Map<JSONSchemaProps> Definitions;
  std::optional<ExternalDocumentation> ExternalDocs;
  std::optional<JSON> Example;
  std::optional<bool> XPreserveUnknownFields;
  bool XEmbeddedResource = false;
  bool XIntOrString = false;
  List<std::string> XListMapKeys;
  std::optional<std::string> XListType;
  std::optional<std::string> XMapType;
  // Json's operator== treats 1 and 1.0 as equal; use SemanticEqual (in the
  // kube sources) where Kubernetes' deep equality is meant.
  friend bool operator==(const JSONSchemaProps&, const JSONSchemaProps&) = default;
};

struct CustomResourceValidation {
  Box<JSONSchemaProps> OpenAPIV3Schema;
  friend bool operator==(const CustomResourceValidation&, const CustomResourceValidation&) = default;
};

// An empty record: "status: {}" enables the status subresource.
struct CustomResourceSubresourceStatus {
  friend bool operator==(const CustomResourceSubresourceStatus&, const CustomResourceSubresourceStatus&) = default;
};

struct CustomResourceSubresourceScale {
  std::string SpecReplicasPath;
  std::string StatusReplicasPath;
  std::optional<std::string> LabelSelectorPath;
  friend bool operator==(const CustomResourceSubresourceScale&, const CustomResourceSubresourceScale&) = default;
};

struct CustomResourceSubresources {
  std::optional<CustomResourceSubresourceStatus> Status;
  std::optional<CustomResourceSubresourceScale> Scale;
  friend bool operator==(const CustomResourceSubresources&, const CustomResourceSubresources&) = default;
};

struct CustomResourceColumnDefinition {
  std::string Name;
  std::string Type;
  std::string Format;
  std::string Description;
  std::int32_t Priority = 0;
  std::string JSONPath;
  friend bool operator==(const CustomResourceColumnDefinition&, const CustomResourceColumnDefinition&) = default;
};

struct ServiceReference {
  std::string Namespace;
  std::string Name;
  std::optional<std::string> Path;
  std::int32_t Port = 0;  // an absent port converts to 0
  friend bool operator==(const ServiceReference&, const ServiceReference&) = default;
};

struct WebhookClientConfig {
  std::optional<std::string> URL;
  std::optional<ServiceReference> Service;
  Bytes CABundle;
  friend bool operator==(const WebhookClientConfig&, const WebhookClientConfig&) = default;
};

// v1's "webhook" wrapper is unwrapped into the two last members.
struct CustomResourceConversion {
  std::string Strategy;  // "None" or "Webhook"
  std::optional<internal::WebhookClientConfig> WebhookClientConfig;
  List<std::string> ConversionReviewVersions;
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
  std::optional<std::string> DeprecationWarning;
  std::optional<CustomResourceValidation> Schema;
  std::optional<CustomResourceSubresources> Subresources;
  List<CustomResourceColumnDefinition> AdditionalPrinterColumns;
  friend bool operator==(const CustomResourceDefinitionVersion&, const CustomResourceDefinitionVersion&) = default;
};

struct CustomResourceDefinitionSpec {
  std::string Group;
  std::string Version;
  CustomResourceDefinitionNames Names;
  std::string Scope;  // "Cluster" or "Namespaced"
  std::optional<CustomResourceValidation> Validation;
  std::optional<CustomResourceSubresources> Subresources;
  List<CustomResourceDefinitionVersion> Versions;
  List<CustomResourceColumnDefinition> AdditionalPrinterColumns;
  std::optional<CustomResourceConversion> Conversion;
  std::optional<bool> PreserveUnknownFields;
  friend bool operator==(const CustomResourceDefinitionSpec&, const CustomResourceDefinitionSpec&) = default;
};

struct CustomResourceDefinitionCondition {
  std::string Type;
  std::string Status;
  std::optional<std::string> LastTransitionTime;  // RFC 3339 text; absent for null
  std::string Reason;
  std::string Message;
  friend bool operator==(const CustomResourceDefinitionCondition&, const CustomResourceDefinitionCondition&) = default;
};

struct CustomResourceDefinitionStatus {
  List<CustomResourceDefinitionCondition> Conditions;
  CustomResourceDefinitionNames AcceptedNames;
  List<std::string> StoredVersions;
  friend bool operator==(const CustomResourceDefinitionStatus&, const CustomResourceDefinitionStatus&) = default;
};

struct CustomResourceDefinition {
  ObjectMeta Metadata;
  CustomResourceDefinitionSpec Spec;
  CustomResourceDefinitionStatus Status;
  friend bool operator==(const CustomResourceDefinition&, const CustomResourceDefinition&) = default;
};

}  // namespace internal
}  // namespace zuziradi::kube
