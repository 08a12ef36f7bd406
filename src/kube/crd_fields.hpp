// Field tables of the object metadata and of the apiextensions.k8s.io v1 and
// v1beta1 CustomResourceDefinition records: JSON keys in Kubernetes'
// declaration order, omission as the Go json tags say.
#pragma once

#include "codec/fields.hpp"
#include "kube/json_schema_fields.hpp"
#include "kube/meta_fields.hpp"
#include "kube/crd_internal.hpp"
#include "zuziradi/kube/crd_v1.hpp"
#include "zuziradi/kube/crd_v1beta1.hpp"

namespace zuziradi::codec {

// --- records of the same shape in both versions ------------------------------

namespace crd_detail {

// These functions are templates on the record type because the v1 and v1beta1 records are separate
// types with the same member names. In all of them the tuple order is the key order, always()
// marks a key that is written even when its member is unset, and field() one that is left out
// then.
template <class T>
constexpr auto validationFields() {
  return std::make_tuple(field("openAPIV3Schema", &T::OpenAPIV3Schema));
}
// The two replica paths are written even when empty; only the label selector path may be left out.
template <class T>
constexpr auto scaleFields() {
  return std::make_tuple(always("specReplicasPath", &T::SpecReplicasPath),
                         always("statusReplicasPath", &T::StatusReplicasPath),
                         field("labelSelectorPath", &T::LabelSelectorPath));
}
// The status record has no keys of its own, so an enabled status subresource shows up as
// "status":{}. Its presence is the whole message, which is why it must not be dropped for being
// empty.
template <class T>
constexpr auto subresourcesFields() {
  return std::make_tuple(field("status", &T::Status), field("scale", &T::Scale));
}
// The key of the path is a parameter because it is the one difference between the versions: v1
// spells it "jsonPath" and v1beta1 "JSONPath". The member is named JSONPath in both.
template <class T>
constexpr auto columnFields(std::string_view pathKey) {
  return std::make_tuple(always("name", &T::Name), always("type", &T::Type), field("format", &T::Format),
                         field("description", &T::Description), field("priority", &T::Priority),
                         always(pathKey, &T::JSONPath));
}
// The port is optional here, so a document without one can be told apart from one that says 0.
// SetDefaults relies on that difference.
template <class T>
constexpr auto serviceFields() {
  return std::make_tuple(always("namespace", &T::Namespace), always("name", &T::Name), field("path", &T::Path),
                         field("port", &T::Port));
}
// Neither url nor service is marked as always written, and nothing in this table requires one of
// them or forbids both.
template <class T>
constexpr auto clientConfigFields() {
  return std::make_tuple(field("url", &T::URL), field("service", &T::Service), field("caBundle", &T::CABundle));
}
// The plural name and the kind are written even when empty. Singular and listKind can be absent
// from a document and are then derived by SetDefaults.
template <class T>
constexpr auto namesFields() {
  return std::make_tuple(always("plural", &T::Plural), field("singular", &T::Singular),
                         field("shortNames", &T::ShortNames), always("kind", &T::Kind),
                         field("listKind", &T::ListKind), field("categories", &T::Categories));
}
// served and storage appear even when false, so a version that is not served says so explicitly.
// The types of the schema, subresources and columns come from T, so each API version refers to its
// own records.
template <class T>
constexpr auto versionFields() {
  return std::make_tuple(always("name", &T::Name), always("served", &T::Served), always("storage", &T::Storage),
                         field("deprecated", &T::Deprecated), field("deprecationWarning", &T::DeprecationWarning),
                         field("schema", &T::Schema), field("subresources", &T::Subresources),
                         field("additionalPrinterColumns", &T::AdditionalPrinterColumns));
}
template <class T>
constexpr auto conditionFields() {
  // lastTransitionTime is a time record: written as null when unset.
  return std::make_tuple(always("type", &T::Type), always("status", &T::Status),
                         always("lastTransitionTime", &T::LastTransitionTime), field("reason", &T::Reason),
                         field("message", &T::Message));
}
// All three keys are written even if the status was never filled.
template <class T>
constexpr auto statusFields() {
  return std::make_tuple(always("conditions", &T::Conditions), always("acceptedNames", &T::AcceptedNames),
                         always("storedVersions", &T::StoredVersions));
}
// The spec is written even when empty. Its type follows T, so the two API versions share this
// table although their specs differ.
template <class T>
constexpr auto crdFields() {
  return std::make_tuple(field("kind", &T::Kind), field("apiVersion", &T::APIVersion),
                         field("metadata", &T::Metadata), always("spec", &T::Spec), field("status", &T::Status));
}

}  // namespace crd_detail

// Specialises Record for one type. The alias T is declared before fields, so the FIELDS argument
// can name T without knowing the record. ZZ_CRD_RECORD(v1, ServiceReference, ...) gives the name
// "ServiceReference" and the package "v1". Commas in FIELDS must stand inside parentheses,
// otherwise the preprocessor splits the argument.
#define ZZ_CRD_RECORD(NS, TYPE, FIELDS)                                     \
  template <>                                                               \
  struct Record<kube::NS::TYPE> {                                           \
    using T = kube::NS::TYPE;                                               \
    static constexpr std::string_view name = #TYPE, package = #NS;         \
    static constexpr auto fields = FIELDS;                                  \
  };                                                                        \
  ZZ_EXTERN_RECORD_TABLE(kube::NS::TYPE)

// Lists the records whose keys are the same in both versions. Columns, conversion and spec differ
// and are declared once per version further down: v1 puts the client configuration and review
// versions under "webhook", while v1beta1 has them directly beside the strategy.
#define ZZ_CRD_SHARED_RECORDS(NS)                                                                   \
  ZZ_CRD_RECORD(NS, CustomResourceValidation, crd_detail::validationFields<T>())                   \
  ZZ_CRD_RECORD(NS, CustomResourceSubresourceStatus, std::make_tuple())                            \
  ZZ_CRD_RECORD(NS, CustomResourceSubresourceScale, crd_detail::scaleFields<T>())                  \
  ZZ_CRD_RECORD(NS, CustomResourceSubresources, crd_detail::subresourcesFields<T>())               \
  ZZ_CRD_RECORD(NS, ServiceReference, crd_detail::serviceFields<T>())                              \
  ZZ_CRD_RECORD(NS, WebhookClientConfig, crd_detail::clientConfigFields<T>())                      \
  ZZ_CRD_RECORD(NS, CustomResourceDefinitionNames, crd_detail::namesFields<T>())                   \
  ZZ_CRD_RECORD(NS, CustomResourceDefinitionVersion, crd_detail::versionFields<T>())               \
  ZZ_CRD_RECORD(NS, CustomResourceDefinitionCondition, crd_detail::conditionFields<T>())           \
  ZZ_CRD_RECORD(NS, CustomResourceDefinitionStatus, crd_detail::statusFields<T>())                 \
  ZZ_CRD_RECORD(NS, CustomResourceDefinition, crd_detail::crdFields<T>())

// Each expansion defines full specialisations, so a namespace may be named only once here. A
// record added to the shared list must exist in both namespaces with the same members.
ZZ_CRD_SHARED_RECORDS(v1)
ZZ_CRD_SHARED_RECORDS(v1beta1)

// --- v1 only -------------------------------------------------------------------

ZZ_CRD_RECORD(v1, CustomResourceColumnDefinition, crd_detail::columnFields<T>("jsonPath"))
ZZ_CRD_RECORD(v1, WebhookConversion,
              std::make_tuple(field("clientConfig", &T::ClientConfig),
                              always("conversionReviewVersions", &T::ConversionReviewVersions)))
ZZ_CRD_RECORD(v1, CustomResourceConversion,
              std::make_tuple(always("strategy", &T::Strategy), field("webhook", &T::Webhook)))
ZZ_CRD_RECORD(v1, CustomResourceDefinitionSpec,
              std::make_tuple(always("group", &T::Group), always("names", &T::Names), always("scope", &T::Scope),
                              always("versions", &T::Versions), field("conversion", &T::Conversion),
                              field("preserveUnknownFields", &T::PreserveUnknownFields)))

// --- v1beta1 only --------------------------------------------------------------

ZZ_CRD_RECORD(v1beta1, CustomResourceColumnDefinition, crd_detail::columnFields<T>("JSONPath"))
ZZ_CRD_RECORD(v1beta1, CustomResourceConversion,
              std::make_tuple(always("strategy", &T::Strategy), field("webhookClientConfig", &T::WebhookClientConfig),
                              field("conversionReviewVersions", &T::ConversionReviewVersions)))
ZZ_CRD_RECORD(v1beta1, CustomResourceDefinitionSpec,
              std::make_tuple(always("group", &T::Group), field("version", &T::Version), always("names", &T::Names),
                              always("scope", &T::Scope), field("validation", &T::Validation),
                              field("subresources", &T::Subresources), field("versions", &T::Versions),
                              field("additionalPrinterColumns", &T::AdditionalPrinterColumns),
                              field("conversion", &T::Conversion),
                              field("preserveUnknownFields", &T::PreserveUnknownFields)))

#undef ZZ_CRD_SHARED_RECORDS
#undef ZZ_CRD_RECORD

}  // namespace zuziradi::codec
