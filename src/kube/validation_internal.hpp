// Pieces shared by the CRD validation sources: request options, name format
// helpers, Go-syntax value dumps and JSON value helpers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gostd/regexp.hpp"
#include "gostd/strconv.hpp"
#include "gostd/strings.hpp"
#include "kube/field_errors.hpp"
#include "zuziradi/error.hpp"
#include "kube/crd_internal.hpp"

// The recursive walks keep their own stack frames small: the checks of one
// node live in functions that are never inlined into them, so that deeply
// nested schemas and values do not exhaust the stack.
#define ZZ_NOINLINE [[gnu::noinline]]

namespace zuziradi::kube::validation {

namespace in = ::zuziradi::kube::internal;
namespace strconv = ::zuziradi::gostd::strconv;
namespace strings = ::zuziradi::gostd::strings;

// What the request version switches on or off.
struct Options {
  bool allowDefaults = true;
  std::string disallowDefaultsReason;
  bool requireOpenAPISchema = true;
  bool requireValidPropertyType = true;
  bool requireStructuralSchema = true;
  bool requirePrunedDefaults = true;
  bool requireAtomicSetType = true;
  bool requireMapListKeysMapSetValidation = true;
  bool v1Request = true;  // API approval and preserveUnknownFields checks
};

// Name format helpers; each returns its messages in order.
std::vector<std::string> IsDNS1123Label(std::string_view v);
std::vector<std::string> IsDNS1123Subdomain(std::string_view v);
std::vector<std::string> IsDNS1035Label(std::string_view v);
std::vector<std::string> IsQualifiedName(std::string_view v);
std::vector<std::string> IsValidLabelValue(std::string_view v);

// Go-syntax (%#v) dumps of the records that validation messages print. Go
// prints the address of a non-nil pointer field; a fixed one stands in.
std::string DumpStrings(const List<std::string>& list);
std::string DumpVersion(const in::CustomResourceDefinitionVersion& v);
std::string DumpVersions(const List<in::CustomResourceDefinitionVersion>& list);
std::string DumpSchema(const in::JSONSchemaProps& s);
std::string DumpPropsOrArray(const in::JSONSchemaPropsOrArray& v);
std::string DumpOwnerReference(const OwnerReference& r);
std::string DumpOwnerReferences(const List<OwnerReference>& list);
// A JSON value as a field error's bad value: strings quoted, numbers and
// bools plain (%v), null as the quoted text "null", objects and arrays as
// Go-syntax dumps (%#v).
std::string RenderJson(const Json& v);

// Go's regexp.Compile of an OpenAPI "pattern", remembered per pattern text:
// schemas repeat their patterns, and default values are matched against them.
Result<gostd::regexp::Regexp> CompilePattern(std::string_view pattern);

// JSON numbers as Kubernetes reads them.
bool IsJsonInteger(const Json& v);
bool IsJsonDouble(const Json& v);
double JsonAsDouble(const Json& v);
// Kubernetes' deep equality: integer 1 and double 1.0 differ.
bool JsonDeepEqual(const Json& a, const Json& b);
// Compact JSON text as Go's encoding/json writes it.
std::string JsonText(const Json& v);

// Schema checks of one location (spec.validation or spec.versions[i].schema).
void ValidateSchemaLocation(const in::CustomResourceValidation& validation, const FieldPath& path,
                            bool statusEnabled, const Options& opts, FieldErrors& out);
// Whether any node of the schema satisfies pred (every sub-schema slot).
template <class Pred>
bool AnySchemaNode(const in::JSONSchemaProps& s, const Pred& pred);

// Structural schema checks of a schema root, errors sorted by text. Fails,
// with the first reason found, when the schema cannot be turned into a
// structural schema at all (no errors are added then).
Status ValidateStructural(const in::JSONSchemaProps& root, const FieldPath& path, FieldErrors& out);
// Value checks of the defaults in a structural schema root.
void ValidateDefaults(const in::JSONSchemaProps& root, const FieldPath& path, const Options& opts,
                      FieldErrors& out);

template <class Pred>
bool AnySchemaNode(const in::JSONSchemaProps& s, const Pred& pred) {
  if (pred(s)) return true;
  if (s.Items) {
    if (s.Items->Schema && AnySchemaNode(*s.Items->Schema, pred)) return true;
    for (const auto& c : s.Items->JSONSchemas)
      if (AnySchemaNode(c, pred)) return true;
  }
  for (const auto* list : {&s.AllOf, &s.AnyOf, &s.OneOf})
    for (const auto& c : *list)
      if (AnySchemaNode(c, pred)) return true;
  if (s.Not && AnySchemaNode(*s.Not, pred)) return true;
  for (const auto& [k, c] : s.Properties)
    if (AnySchemaNode(c, pred)) return true;
  if (s.AdditionalProperties && s.AdditionalProperties->Schema && AnySchemaNode(*s.AdditionalProperties->Schema, pred))
    return true;
  for (const auto& [k, c] : s.PatternProperties)
    if (AnySchemaNode(c, pred)) return true;
  if (s.AdditionalItems && s.AdditionalItems->Schema && AnySchemaNode(*s.AdditionalItems->Schema, pred)) return true;
  for (const auto& [k, c] : s.Definitions)
    if (AnySchemaNode(c, pred)) return true;
  for (const auto& [k, c] : s.Dependencies)
    if (c.Schema && AnySchemaNode(*c.Schema, pred)) return true;
  return false;
}

}  // namespace zuziradi::kube::validation
