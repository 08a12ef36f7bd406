// Field tables and codecs of the JSON schema record, with the shapes that the
// Kubernetes decoders give "items", "additionalProperties", "additionalItems",
// "dependencies" values and JSON values.
#pragma once

#include "codec/fields.hpp"
#include "zuziradi/kube/json_schema.hpp"

namespace zuziradi::codec {

// Ties the C++ record to its JSON form: name and package give the Go type's name, and fields pairs
// each JSON key with a pointer to the member that holds its value. The members are static
// constexpr, so a table is fixed at compile time and holds no state of any object.
template <>
struct Record<kube::ExternalDocumentation> {
  using T = kube::ExternalDocumentation;
  static constexpr std::string_view name = "ExternalDocumentation", package = "v1";
  static constexpr auto fields = std::make_tuple(field("description", &T::Description), field("url", &T::URL));
};
ZZ_EXTERN_RECORD_TABLE(kube::ExternalDocumentation)

template <>
struct Record<kube::JSONSchemaProps> {
  using T = kube::JSONSchemaProps;
  static constexpr std::string_view name = "JSONSchemaProps", package = "v1";
  // The key is the JSON spelling and may differ from the member: "$ref" goes with Ref,
  // "x-kubernetes-int-or-string" with XIntOrString. A member left out of this tuple has no key
  // here, so the table offers no way to read or write it.
  static constexpr auto fields = std::make_tuple(
      field("id", &T::ID), field("$schema", &T::Schema), field("$ref", &T::Ref),
      field("description", &T::Description), field("type", &T::Type), field("format", &T::Format),
      field("title", &T::Title), field("default", &T::Default), field("maximum", &T::Maximum),
      field("exclusiveMaximum", &T::ExclusiveMaximum), field("minimum", &T::Minimum),
      field("exclusiveMinimum", &T::ExclusiveMinimum), field("maxLength", &T::MaxLength),
      field("minLength", &T::MinLength), field("pattern", &T::Pattern), field("maxItems", &T::MaxItems),
      field("minItems", &T::MinItems), field("uniqueItems", &T::UniqueItems), field("multipleOf", &T::MultipleOf),
      field("enum", &T::Enum), field("maxProperties", &T::MaxProperties), field("minProperties", &T::MinProperties),
      field("required", &T::Required), field("items", &T::Items), field("allOf", &T::AllOf),
      field("oneOf", &T::OneOf), field("anyOf", &T::AnyOf), field("not", &T::Not),
      field("properties", &T::Properties), field("additionalProperties", &T::AdditionalProperties),
      field("patternProperties", &T::PatternProperties), field("dependencies", &T::Dependencies),
      field("additionalItems", &T::AdditionalItems), field("definitions", &T::Definitions),
      field("externalDocs", &T::ExternalDocs), field("example", &T::Example), field("nullable", &T::Nullable),
      field("x-kubernetes-preserve-unknown-fields", &T::XPreserveUnknownFields),
      field("x-kubernetes-embedded-resource", &T::XEmbeddedResource),
      field("x-kubernetes-int-or-string", &T::XIntOrString),
      field("x-kubernetes-list-map-keys", &T::XListMapKeys), field("x-kubernetes-list-type", &T::XListType),
      field("x-kubernetes-map-type", &T::XMapType));
};
ZZ_EXTERN_RECORD_TABLE(kube::JSONSchemaProps)

template <>
struct Codec<kube::JSONValue> {
  static std::string goType() { return "v1.JSON"; }
  static Json encode(const kube::JSONValue& v) { return v.Raw.empty() ? Json() : *v.Raw.get(); }
  // Even a value with no Raw counts as present, because it still has a JSON form: null.
  static bool isEmpty(const kube::JSONValue&) { return false; }
  static void decode(const Json& j, kube::JSONValue& v, DecodeContext& ctx) {
    // Null leaves v as it was, and so does a value for which ctx.rejectNonFinite returns true.
    if (!j.is_null() && !ctx.rejectNonFinite(j)) v.Raw.set(j);
  }
};

// One schema or a list of schemas, told apart by the JSON kind alone: an object fills Schema, an
// array fills JSONSchemas.
template <>
struct Codec<kube::JSONSchemaPropsOrArray> {
  static std::string goType() { return "v1.JSONSchemaPropsOrArray"; }
  static Json encode(const kube::JSONSchemaPropsOrArray& v) {
    // The list wins when both members are set. An empty list is not told apart from a missing one,
    // so it falls through to the Schema box.
    if (!v.JSONSchemas.empty()) return Codec<List<kube::JSONSchemaProps>>::encode(v.JSONSchemas);
    return Codec<Box<kube::JSONSchemaProps>>::encode(v.Schema);
  }
  static bool isEmpty(const kube::JSONSchemaPropsOrArray&) { return false; }
  static void decode(const Json& j, kube::JSONSchemaPropsOrArray& v, DecodeContext& ctx) {
    // Decoding into a new value and replacing v at the end keeps the other shape from surviving: a
    // v that held a list and now reads an object ends with Schema alone. JSON that is neither
    // object nor array raises no error here and leaves v empty.
    kube::JSONSchemaPropsOrArray fresh;
    if (j.is_object()) Codec<Box<kube::JSONSchemaProps>>::decode(j, fresh.Schema, ctx);
    else if (j.is_array()) Codec<List<kube::JSONSchemaProps>>::decode(j, fresh.JSONSchemas, ctx);
    v = std::move(fresh);
  }
};

template <>
struct Codec<kube::JSONSchemaPropsOrBool> {
  static std::string goType() { return "v1.JSONSchemaPropsOrBool"; }
  static Json encode(const kube::JSONSchemaPropsOrBool& v) {
    // A schema hides Allows; without one the value is written as plain true or false.
    if (v.Schema) return Codec<kube::JSONSchemaProps>::encode(*v.Schema);
    return v.Allows;
  }
  // Allows == false without a schema must not pass for empty, since it stands for an explicit
  // false.
  static bool isEmpty(const kube::JSONSchemaPropsOrBool&) { return false; }
  static void decode(const Json& j, kube::JSONSchemaPropsOrBool& v, DecodeContext& ctx) {
    kube::JSONSchemaPropsOrBool fresh;
    if (j.is_object()) {
      // A schema implies that the extra members are allowed, so Allows is set along with it.
      fresh.Allows = true;
      Codec<Box<kube::JSONSchemaProps>>::decode(j, fresh.Schema, ctx);
    } else if (j.is_boolean()) {
      fresh.Allows = j.get<bool>();
    } else {
      // Unlike the two codecs beside it, this one reports other JSON kinds, null included, and
      // returns before the assignment, so v keeps its earlier value.
      return ctx.fail("boolean or JSON schema expected");
    }
    v = std::move(fresh);
  }
};

// A schema or a list of property names, again chosen by the JSON kind. Encoding tries the names
// first, then the schema, and writes null when neither is set, so an empty array read in comes out
// as null.
template <>
struct Codec<kube::JSONSchemaPropsOrStringArray> {
  static std::string goType() { return "v1.JSONSchemaPropsOrStringArray"; }
  static Json encode(const kube::JSONSchemaPropsOrStringArray& v) {
    if (!v.Property.empty()) return Codec<List<std::string>>::encode(v.Property);
    if (v.Schema) return Codec<kube::JSONSchemaProps>::encode(*v.Schema);
    return Json();
  }
  static bool isEmpty(const kube::JSONSchemaPropsOrStringArray&) { return false; }
  static void decode(const Json& j, kube::JSONSchemaPropsOrStringArray& v, DecodeContext& ctx) {
    kube::JSONSchemaPropsOrStringArray fresh;
    if (j.is_object()) Codec<Box<kube::JSONSchemaProps>>::decode(j, fresh.Schema, ctx);
    else if (j.is_array()) Codec<List<std::string>>::decode(j, fresh.Property, ctx);
    v = std::move(fresh);
  }
};

}  // namespace zuziradi::codec
