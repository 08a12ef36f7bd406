// Reading CustomResourceDefinitions: the flattened record InternalCRD in
// which the rest of the system handles a CRD, the conversions into it from
// decoded apiextensions.k8s.io v1 and v1beta1 documents, and one entry that
// takes a CRD document as text, checks it as the Kubernetes API server would
// and flattens it.
#pragma once

#include <string>
#include <string_view>

#include "zuziradi/error.hpp"
#include "zuziradi/kube/crd_v1.hpp"
#include "zuziradi/kube/crd_v1beta1.hpp"
#include "zuziradi/kube/json_schema.hpp"
#include "zuziradi/values.hpp"

namespace zuziradi {

// The parts of a CRD that the service package needs.
struct InternalCRD {
  std::string Group;    // spec.group
  // v1: the name of the first entry of spec.versions; v1beta1: spec.version
  // as written (empty when the document leaves it out).
  std::string Version;
  std::string Kind;     // spec.names.kind
  std::string Plural;   // spec.names.plural
  bool ClusterScoped = false;  // spec.scope is exactly "Cluster"
  Map<std::string> Annotations;  // metadata.annotations as decoded
  // The OpenAPI v3 schema in the v1 form: v1: the first version's schema;
  // v1beta1: spec.validation, else the first version's schema, converted.
  Box<kube::JSONSchemaProps> Validation;

  friend bool operator==(const InternalCRD&, const InternalCRD&) = default;
};

// Flattens a decoded v1 CRD, always from the first entry of spec.versions
// (whatever its served and storage flags). Fails with "invalid crd, empty
// versions list" when there is none; checks nothing else.
Result<InternalCRD> V1CRDToInternal(const kube::v1::CustomResourceDefinition& input);

// Flattens a decoded v1beta1 CRD; the schema is converted into the v1 form
// through the API server's internal form, and a failure of that conversion
// is returned unchanged.
Result<InternalCRD> V1beta1CRDToInternal(const kube::v1beta1::CustomResourceDefinition& input);
// The same, releasing the input's schema as soon as it is converted, so that
// a large schema is not held three times over.
Result<InternalCRD> V1beta1CRDToInternal(kube::v1beta1::CustomResourceDefinition&& input);

// Reads the first YAML or JSON document of `text` as a CRD of the API version
// it names (apiextensions.k8s.io/v1 or /v1beta1; any other fails with
// "unknown CRD version %s"), checks it with the API server's defaults,
// conversion and validation, and returns it flattened, built from the
// document as written. Failures: "invalid CRD input: %v", "error converting
// input crd to internal format: %v", "error convert v1 format crd into k8s
// internal format: %v" (or v1beta1), "invalid CustomResourceDefinition: %v".
Result<InternalCRD> IntakeCRD(std::string_view text);

}  // namespace zuziradi
