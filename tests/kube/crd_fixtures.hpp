// Small CRD documents shared by the kube tests.
#pragma once

#include <string>

namespace zuziradi::kube::testing {

// A valid v1 CRD with one version and a structural schema.
inline const std::string kV1Widget = R"(apiVersion: apiextensions.k8s.io/v1
kind: CustomResourceDefinition
metadata:
  name: widgets.example.com
  annotations:
    owner: team-a
spec:
  group: example.com
  scope: Namespaced
  names: {plural: widgets, singular: widget, kind: Widget, listKind: WidgetList}
  versions:
  - name: v1
    served: true
    storage: true
    schema:
      openAPIV3Schema:
        type: object
        properties:
          spec: {type: object, x-kubernetes-preserve-unknown-fields: true}
)";

// A valid v1beta1 CRD with a top-level version and schema.
inline const std::string kV1beta1Widget = R"(apiVersion: apiextensions.k8s.io/v1beta1
kind: CustomResourceDefinition
metadata:
  name: widgets.example.com
spec:
  group: example.com
  version: v1alpha1
  scope: Namespaced
  names: {kind: Widget, plural: widgets}
  validation:
    openAPIV3Schema:
      properties:
        spec:
          properties:
            replicas: {type: integer, minimum: 1}
status:
  acceptedNames: {kind: "", plural: ""}
  conditions: []
  storedVersions: []
)";

}  // namespace zuziradi::kube::testing
