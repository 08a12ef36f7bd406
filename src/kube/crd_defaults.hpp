// The API server's defaults for CustomResourceDefinitions (Kubernetes 1.22),
// applied to a decoded document before it is converted and validated:
// - both versions: names.singular from the kind, names.listKind as kind +
//   "List", conversion strategy "None", status.storedVersions from the first
//   storage version (run last);
// - v1beta1 only: scope "Namespaced", versions from version and version from
//   the first of versions, review versions ["v1beta1"] for a webhook,
//   preserveUnknownFields true.
// Two further defaults match what every API server does, so that real CRDs
// are not rejected: a conversion webhook's service gets port 443, and the
// namespace of the CRD's own metadata is cleared (a CRD is cluster-scoped).
#pragma once

#include "zuziradi/kube/crd_v1.hpp"
#include "zuziradi/kube/crd_v1beta1.hpp"

namespace zuziradi::kube {

void SetDefaults(v1::CustomResourceDefinition& crd);
void SetDefaults(v1beta1::CustomResourceDefinition& crd);

}  // namespace zuziradi::kube
