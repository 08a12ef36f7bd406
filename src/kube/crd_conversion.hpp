// Conversions between the versioned CustomResourceDefinition records and the
// API server's internal form, as Kubernetes 1.22 converts them:
// - v1 -> internal: the conversion webhook is unwrapped, the first version's
//   name becomes the internal version, and schemas, subresources and printer
//   columns that are semantically equal in every version move to the top;
// - v1beta1 -> internal: a plain copy;
// - JSON values (default, example, enum entries) are read as Kubernetes'
//   JSON reader reads them: integers where the number is an integer, doubles
//   otherwise; a number that fits no double fails the conversion.
// internal -> v1 is offered for schemas only (v1beta1 schemas reach their v1
// form through the internal one).
#pragma once

#include "zuziradi/error.hpp"
#include "kube/crd_internal.hpp"
#include "zuziradi/kube/crd_v1.hpp"
#include "zuziradi/kube/crd_v1beta1.hpp"
#include "zuziradi/kube/json_schema.hpp"

namespace zuziradi::kube {

// How deep a CRD may nest: containers in its document, and schemas inside
// schemas (counting the JSON values a schema holds). Every walk over a schema
// recurses, so deeper input is refused before any walk starts.
inline constexpr int kMaxCRDNesting = 1000;

// Fails when the schema nests deeper than kMaxCRDNesting; measured without
// recursion.
Status CheckSchemaNesting(const JSONSchemaProps& schema);

Result<internal::CustomResourceDefinition> ConvertToInternal(const v1::CustomResourceDefinition& in);
Result<internal::CustomResourceDefinition> ConvertToInternal(const v1beta1::CustomResourceDefinition& in);

// One schema (v1 form, shared by v1beta1) into the internal form.
Result<internal::JSONSchemaProps> ConvertSchemaToInternal(const JSONSchemaProps& in);
// One internal schema into the v1 form: JSON values as Go writes them again
// (object members sorted by key, doubles without fraction read back as
// integers, null values absent).
JSONSchemaProps ConvertSchemaToV1(const internal::JSONSchemaProps& in);

// A JSON value of a document as Kubernetes' JSON reader gives it. Fails for a
// number that fits no double.
Result<Json> ConvertJSONToInternal(const Json& in);

// Rewrites, in place, every double that Go's JSON writer prints without a
// fraction or exponent (such as 1.0) as the integer that Kubernetes' JSON
// reader then sees.
void NormalizeWholeDoubles(Json& value);

// A YAML document reaches Kubernetes through Go's JSON writer, so the JSON
// values of its schemas (default, example, enum entries) hold whole doubles
// as integers: applies NormalizeWholeDoubles to each of them.
void NormalizeSchemaValues(JSONSchemaProps& schema);
void NormalizeSchemaValues(v1::CustomResourceDefinition& crd);
void NormalizeSchemaValues(v1beta1::CustomResourceDefinition& crd);

}  // namespace zuziradi::kube
