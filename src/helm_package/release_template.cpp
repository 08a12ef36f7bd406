// The definition of the HelmRelease kind as a YAML document in the keys of
// apiextensions.k8s.io/v1beta1, stating the API version
// apiextensions.k8s.io/v1. The import fills spec.values' properties from the
// chart's values.yaml.
#include "helm_package/release.hpp"

namespace zuziradi::helm {

// Builds the CustomResourceDefinition text from fixed pieces of YAML, with HelmReleaseGroup
// spliced in at two places, the object's name and spec.group. Nothing is parsed or checked here,
// so a slip in the text shows only when the string is read as YAML. The schema mirrors the records
// of release.hpp by hand: name, version, source and values under spec are the keys HelmReleaseSpec
// is written with, and the kind and v1alpha1 repeat kHelmReleaseKind and kHelmReleaseVersion. A
// change on one side has to be made on the other. Each call returns a fresh string that the caller
// may alter.
std::string helmCRDTemplate() {
  // The copy into a std::string is what makes the concatenation below compile: a raw literal is a
  // character array, and + joins it to text only when the other operand is a std::string. The
  // group goes in as it is, without quotes or escapes, so it has to be text that YAML reads as a
  // plain string and that Kubernetes accepts as a group name. The API version of the instances is
  // built from the same constant, which keeps them in step with the group defined here.
  const std::string group(HelmReleaseGroup);
  // Indentation inside the raw literals is YAML structure, so they start at the left margin
  // whatever the C++ around them does. Kubernetes requires metadata.name to be the plural, a dot
  // and the group: a group g gives helmreleases.g, so a new plural has to be changed in both
  // places. With preserveUnknownFields: false the API server drops fields the schema does not
  // list; x-kubernetes-preserve-unknown-fields on spec.values exempts the chart's values, whose
  // keys differ from chart to chart. The status subresource gives status its own endpoint, so
  // writes to the main resource leave it alone.
  return R"(apiVersion: apiextensions.k8s.io/v1
kind: CustomResourceDefinition
metadata:
  creationTimestamp: null
  name: helmreleases.)" +
         group + R"(
spec:
  additionalPrinterColumns:
  - JSONPath: .spec.releaseName
    name: ReleaseName
    type: string
  - JSONPath: .spec.name
    name: Name
    type: string
  - JSONPath: .spec.version
    name: Version
    type: string
  - JSONPath: .status.phase
    name: Phase
    type: string
  group: )" + group +
         R"(
  names:
    kind: HelmRelease
    listKind: HelmReleaseList
    plural: helmreleases
    shortNames:
    - hr
    singular: helmrelease
  preserveUnknownFields: false
  scope: Namespaced
  versions:
  - name: v1alpha1
    schema:
      openAPIV3Schema:
        description: A HelmRelease installs one Helm chart, at one version,
          with the values it is given, and reports how that installation is
          doing.
        properties:
          apiVersion:
            description: 'The versioned schema of this representation of an
              object. Servers convert recognized schemas to their latest
              internal value and may reject unrecognized values.'
            type: string
          kind:
            description: 'The REST resource this object represents, in
              CamelCase. Servers may infer it from the endpoint the client
              submits requests to. Cannot be updated.'
            type: string
          metadata:
            type: object
          spec:
            description: The chart to install and how to install it.
            properties:
              name:
                description: The name of the chart.
                type: string
              source:
                description: Where the chart is fetched from.
                type: string
              values:
                description: The values the chart is installed with, laid over
                  the defaults of its values.yaml.
                type: object
                x-kubernetes-preserve-unknown-fields: true
              version:
                description: The version of the chart.
                type: string
            type: object
          status:
            description: How the release is doing, as last observed.
            properties:
              conditions:
                description: The latest observations of the release's state.
                items:
                  description: One aspect of the release's state at one
                    point in time.
                  properties:
                    lastTransitionTime:
                      description: When the condition last changed from one
                        status to another.
                      format: date-time
                      type: string
                    message:
                      description: A human-readable account of the change.
                      type: string
                    reason:
                      description: A one-word, CamelCase cause of the last
                        change.
                      type: string
                    status:
                      description: The condition's status, one of True, False
                        or Unknown.
                      type: string
                    type:
                      description: What the condition is about.
                      type: string
                  required:
                  - lastTransitionTime
                  - message
                  - reason
                  - status
                  - type
                  type: object
                type: array
              message:
                description: A human-readable account of the current phase.
                type: string
              observedGeneration:
                description: The generation of the spec that this status
                  describes.
                format: int64
                type: integer
              phase:
                description: Where the release stands in its lifecycle.
                type: string
              publishedEndpoint:
                additionalProperties:
                  type: string
                description: The endpoints the release publishes, by name.
                type: object
              subResources:
                description: The Kubernetes objects the release created.
                items:
                  description: One object created by the release.
                  properties:
                    createTime:
                      description: When the object was created.
                      format: date-time
                      type: string
                    group:
                      description: The API group of the object.
                      type: string
                    kind:
                      description: The kind of the object.
                      type: string
                    message:
                      description: A human-readable account of the object's
                        state.
                      type: string
                    name:
                      description: The name of the object.
                      type: string
                    namespace:
                      description: The namespace of the object.
                      type: string
                    phase:
                      description: Where the object stands in its lifecycle.
                      type: string
                    selector:
                      additionalProperties:
                        type: string
                      description: The labels that select the object's pods.
                      type: object
                    uid:
                      description: The unique identifier of the object.
                      type: string
                    version:
                      description: The API version of the object.
                      type: string
                  required:
                  - group
                  - kind
                  - name
                  - namespace
                  - phase
                  - uid
                  - version
                  type: object
                type: array
            required:
            - phase
            type: object
        type: object
    served: true
    storage: true
    subresources:
      status: {}
status:
  acceptedNames:
    kind: ""
    plural: ""
  conditions: []
  storedVersions: []
)";
}

}  // namespace zuziradi::helm
