/*
 * Compares two values of the internal CRD form member by member. The SemanticEqual overloads enter
 * through eqProps, eqOptional or eqList; these reach nested values through eq, which picks the
 * comparison by type and calls the container helpers again, so a schema is walked recursively down
 * to its leaves. JSON values go to validation::JsonDeepEqual, and records without nested
 * containers use their own operator==. Nothing is changed or kept between calls, and a comparison
 * ends at the first difference.
 */
#include "kube/semantic_equal.hpp"

#include "kube/validation_internal.hpp"

namespace zuziradi::kube {
namespace {

namespace in = internal;

// Declared ahead of the container helpers because they and eq call each other.
template <class T>
bool eq(const T& a, const T& b);

bool eqJson(const Json& a, const Json& b) { return validation::JsonDeepEqual(a, b); }

template <class T>
bool eqOptional(const std::optional<T>& a, const std::optional<T>& b) {
  if (!a || !b) return !a && !b;
  return eq(*a, *b);
}

// Compares what the boxes hold, not the boxes themselves; two unset boxes are equal, and a set one
// never equals an unset one.
template <class T>
bool eqBox(const Box<T>& a, const Box<T>& b) {
  if (!a || !b) return !a && !b;
  return eq(*a, *b);
}

// Order counts: the lists "a", "b" and "b", "a" differ.
template <class T>
bool eqList(const List<T>& a, const List<T>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!eq(a[i], b[i])) return false;
  return true;
}

template <class T>
bool eqMap(const Map<T>& a, const Map<T>& b) {
  if (a.size() != b.size()) return false;
  // Entries are paired by position, so this relies on both maps iterating in an order that their
  // keys determine; equal sizes, checked above, keep ib within b.
  for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
    if (ia->first != ib->first || !eq(ia->second, ib->second)) return false;
  return true;
}

bool eqProps(const in::JSONSchemaProps& a, const in::JSONSchemaProps& b);

// A type that holds a Box, List, Map or JSON value needs its own branch, or it falls to the last
// one and is compared with its own operator== instead of these rules.
template <class T>
bool eq(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, Json>) {
    return eqJson(a, b);
  } else if constexpr (std::is_same_v<T, in::JSONSchemaProps>) {
    return eqProps(a, b);
  } else if constexpr (std::is_same_v<T, in::JSONSchemaPropsOrArray>) {
    return eqBox(a.Schema, b.Schema) && eqList(a.JSONSchemas, b.JSONSchemas);
  } else if constexpr (std::is_same_v<T, in::JSONSchemaPropsOrBool>) {
    return a.Allows == b.Allows && eqBox(a.Schema, b.Schema);
  } else if constexpr (std::is_same_v<T, in::JSONSchemaPropsOrStringArray>) {
    return eqBox(a.Schema, b.Schema) && eqList(a.Property, b.Property);
  } else if constexpr (std::is_same_v<T, in::CustomResourceValidation>) {
    return eqBox(a.OpenAPIV3Schema, b.OpenAPIV3Schema);
  } else if constexpr (std::is_same_v<T, in::CustomResourceSubresources>) {
    return eqOptional(a.Status, b.Status) && eqOptional(a.Scale, b.Scale);
  } else {
    // Records without lists, maps or JSON values inside: plain equality.
    return a == b;
  }
}

// Each member is listed by hand. A member added to the internal schema must be added here too,
// otherwise schemas that differ in it alone compare equal and ValidateVersionList reports them as
// identical.
bool eqProps(const in::JSONSchemaProps& a, const in::JSONSchemaProps& b) {
  return a.ID == b.ID && a.Schema == b.Schema && a.Ref == b.Ref && a.Description == b.Description &&
         a.Type == b.Type && a.Nullable == b.Nullable && a.Format == b.Format && a.Title == b.Title &&
         eqOptional(a.Default, b.Default) && a.Maximum == b.Maximum && a.ExclusiveMaximum == b.ExclusiveMaximum &&
         a.Minimum == b.Minimum && a.ExclusiveMinimum == b.ExclusiveMinimum && a.MaxLength == b.MaxLength &&
         a.MinLength == b.MinLength && a.Pattern == b.Pattern && a.MaxItems == b.MaxItems &&
         a.MinItems == b.MinItems && a.UniqueItems == b.UniqueItems && a.MultipleOf == b.MultipleOf &&
         eqList(a.Enum, b.Enum) && a.MaxProperties == b.MaxProperties && a.MinProperties == b.MinProperties &&
         eqList(a.Required, b.Required) && eqBox(a.Items, b.Items) && eqList(a.AllOf, b.AllOf) &&
         eqList(a.OneOf, b.OneOf) && eqList(a.AnyOf, b.AnyOf) && eqBox(a.Not, b.Not) &&
         eqMap(a.Properties, b.Properties) && eqBox(a.AdditionalProperties, b.AdditionalProperties) &&
         eqMap(a.PatternProperties, b.PatternProperties) && eqMap(a.Dependencies, b.Dependencies) &&
         eqBox(a.AdditionalItems, b.AdditionalItems) && eqMap(a.Definitions, b.Definitions) &&
         a.ExternalDocs == b.ExternalDocs && eqOptional(a.Example, b.Example) &&
         a.XPreserveUnknownFields == b.XPreserveUnknownFields && a.XEmbeddedResource == b.XEmbeddedResource &&
         a.XIntOrString == b.XIntOrString && eqList(a.XListMapKeys, b.XListMapKeys) &&
         a.XListType == b.XListType && a.XMapType == b.XMapType;
}

}  // namespace

bool SemanticEqual(const in::JSONSchemaProps& a, const in::JSONSchemaProps& b) { return eqProps(a, b); }

// This overload and the two below serve ValidateVersionList. Two absent values compare equal, so a
// caller that wants both to be set has to test that itself.
bool SemanticEqual(const std::optional<in::CustomResourceValidation>& a,
                   const std::optional<in::CustomResourceValidation>& b) {
  return eqOptional(a, b);
}

bool SemanticEqual(const std::optional<in::CustomResourceSubresources>& a,
                   const std::optional<in::CustomResourceSubresources>& b) {
  return eqOptional(a, b);
}

bool SemanticEqual(const List<in::CustomResourceColumnDefinition>& a,
                   const List<in::CustomResourceColumnDefinition>& b) {
  return eqList(a, b);
}

}  // namespace zuziradi::kube
