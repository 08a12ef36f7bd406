// The OpenAPI v3 schema record of apiextensions.k8s.io v1 (JSONSchemaProps)
// and its helper shapes. v1beta1 has the same members.
#pragma once

#include <optional>
#include <string>

#include "zuziradi/values.hpp"

namespace zuziradi::kube {

// A JSON value inside a schema (default, example, enum entries); a JSON null
// in the input leaves it empty, and an empty value is written as null.
struct JSONValue {
  RawJson Raw;
  friend bool operator==(const JSONValue&, const JSONValue&) = default;
};

struct JSONSchemaProps;

struct ExternalDocumentation {
  std::string Description;
  std::string URL;
  friend bool operator==(const ExternalDocumentation&, const ExternalDocumentation&) = default;
};

// "items": one schema (an object) or a list of schemas (an array). A value of
// any other JSON type gives neither.
struct JSONSchemaPropsOrArray {
  Box<JSONSchemaProps> Schema;
  List<JSONSchemaProps> JSONSchemas;
  friend bool operator==(const JSONSchemaPropsOrArray&, const JSONSchemaPropsOrArray&) = default;
};

// "additionalProperties"/"additionalItems": a boolean or a schema (Allows is
// true with a schema).
struct JSONSchemaPropsOrBool {
  bool Allows = false;
  Box<JSONSchemaProps> Schema;
  friend bool operator==(const JSONSchemaPropsOrBool&, const JSONSchemaPropsOrBool&) = default;
};

// A "dependencies" value: a schema or a list of property names.
struct JSONSchemaPropsOrStringArray {
  Box<JSONSchemaProps> Schema;
  List<std::string> Property;
  friend bool operator==(const JSONSchemaPropsOrStringArray&, const JSONSchemaPropsOrStringArray&) = default;
};

struct JSONSchemaProps {
  std::string ID;
  std::string Schema;  // "$schema"
  std::optional<std::string> Ref;
  std::string Description;
  std::string Type;
  std::string Format;
  std::string Title;
  std::optional<JSONValue> Default;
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
  List<JSONValue> Enum;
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
  std::optional<JSONValue> Example;
  bool Nullable = false;
  std::optional<bool> XPreserveUnknownFields;
  bool XEmbeddedResource = false;
  bool XIntOrString = false;
  List<std::string> XListMapKeys;
  std::optional<std::string> XListType;
  std::optional<std::string> XMapType;

  friend bool operator==(const JSONSchemaProps&, const JSONSchemaProps&) = default;
};

}  // namespace zuziradi::kube
