// The API server's CustomResourceDefinition validation (Kubernetes 1.22),
// run on the defaulted internal form of a CRD.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kube/field_errors.hpp"
#include "kube/crd_internal.hpp"

namespace zuziradi::kube {

// The problems of a CRD, in the order Kubernetes reports them. requestVersion
// is the API version of the document ("v1" or "v1beta1"); it selects the
// rules (v1beta1 documents are judged more leniently). Any value other than
// "v1beta1" gets the v1 rules.
std::vector<FieldError> ValidateCustomResourceDefinition(const internal::CustomResourceDefinition& crd,
                                                         std::string_view requestVersion);

// AggregateText (field_errors.hpp) gives the message text of the result.

}  // namespace zuziradi::kube
