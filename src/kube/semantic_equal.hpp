// Kubernetes' semantic deep equality on the internal CRD form: an absent
// list or map equals an empty one, absent optionals equal each other, and JSON
// values are equal only with the same kinds (integer 1 differs from double
// 1.0); object members compare by key, in any order.
#pragma once

#include <optional>

#include "kube/crd_internal.hpp"

namespace zuziradi::kube {

bool SemanticEqual(const internal::JSONSchemaProps& a, const internal::JSONSchemaProps& b);
bool SemanticEqual(const std::optional<internal::CustomResourceValidation>& a,
                   const std::optional<internal::CustomResourceValidation>& b);
bool SemanticEqual(const std::optional<internal::CustomResourceSubresources>& a,
                   const std::optional<internal::CustomResourceSubresources>& b);
bool SemanticEqual(const List<internal::CustomResourceColumnDefinition>& a,
                   const List<internal::CustomResourceColumnDefinition>& b);

}  // namespace zuziradi::kube
