// The steps of reading a CRD document, each failing with the message that
// every CRD reader reports:
//   decode               "invalid CRD input: %v"
//   flatten              "error converting input crd to internal format: %v"
//   default + convert    "error convert v1 format crd into k8s internal format: %v"
//                        (or "... v1beta1 format ...")
//   validate             "invalid CustomResourceDefinition: %v"
// ExtractV1CRD / ExtractV1beta1CRD run them in the Operator bundle order
// (the record is flattened from the document as written, before the checks);
// readers with another order call the steps themselves.
#pragma once

#include <string_view>

#include "zuziradi/error.hpp"
#include "kube/crd_internal.hpp"
#include "zuziradi/kube/crd_v1.hpp"
#include "zuziradi/kube/crd_v1beta1.hpp"
#include "zuziradi/kube/intake.hpp"

namespace zuziradi::kube {

inline constexpr std::string_view kCRDAPIVersionV1 = "apiextensions.k8s.io/v1";
inline constexpr std::string_view kCRDAPIVersionV1beta1 = "apiextensions.k8s.io/v1beta1";

// Decodes the first YAML or JSON document of `raw` (unknown keys ignored,
// keys matched without regard to case when none matches exactly).
Result<v1::CustomResourceDefinition> DecodeV1CRD(std::string_view raw);
Result<v1beta1::CustomResourceDefinition> DecodeV1beta1CRD(std::string_view raw);
// The same for a document already parsed; `fromYaml` tells whether the DOM
// came from YAML (codec::LooksLikeJson of the text is false).
Result<v1::CustomResourceDefinition> DecodeV1CRD(const Json& dom, bool fromYaml);
Result<v1beta1::CustomResourceDefinition> DecodeV1beta1CRD(const Json& dom, bool fromYaml);

// Applies the defaults to `crd` (which keeps them), converts it into the
// internal form and validates that.
Status DefaultAndValidate(v1::CustomResourceDefinition& crd);
Status DefaultAndValidate(v1beta1::CustomResourceDefinition& crd);

// The validation alone, as for a request of API version `requestVersion`
// ("v1" or "v1beta1").
Status ValidateInternalCRD(const internal::CustomResourceDefinition& crd, std::string_view requestVersion);

// Flattening with the reader's message.
Result<InternalCRD> FlattenV1CRD(const v1::CustomResourceDefinition& crd);
Result<InternalCRD> FlattenV1beta1CRD(const v1beta1::CustomResourceDefinition& crd);

// Decode, flatten the document as written, default + convert, validate.
Result<InternalCRD> ExtractV1CRD(std::string_view raw);
Result<InternalCRD> ExtractV1beta1CRD(std::string_view raw);

}  // namespace zuziradi::kube
