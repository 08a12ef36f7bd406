// Field tables of type meta and object metadata (meta/v1).
#pragma once

#include "codec/fields.hpp"
#include "zuziradi/kube/meta.hpp"

namespace zuziradi::codec {

// Type meta is tabled as a record of its own, apart from object metadata. Each entry names the
// JSON key first and the member second, and the two differ in case: "apiVersion" goes with
// APIVersion.
template <>
struct Record<TypeMeta> {
  using T = TypeMeta;
  static constexpr std::string_view name = "TypeMeta", package = "v1";
  static constexpr auto fields = std::make_tuple(field("kind", &T::Kind), field("apiVersion", &T::APIVersion));
};
ZZ_EXTERN_RECORD_TABLE(TypeMeta)

// --- meta/v1 object metadata -------------------------------------------------

template <>
struct Record<kube::OwnerReference> {
  using T = kube::OwnerReference;
  static constexpr std::string_view name = "OwnerReference", package = "v1";
  // The four members that identify the owner use always, the two flags use field. This follows the
  // Go type, where the first four carry no omitempty and the flags are optional pointers.
  static constexpr auto fields = std::make_tuple(
      always("apiVersion", &T::APIVersion), always("kind", &T::Kind), always("name", &T::Name),
      always("uid", &T::UID), field("controller", &T::Controller),
      field("blockOwnerDeletion", &T::BlockOwnerDeletion));
};
ZZ_EXTERN_RECORD_TABLE(kube::OwnerReference)

template <>
struct Record<kube::ManagedFieldsEntry> {
  using T = kube::ManagedFieldsEntry;
  static constexpr std::string_view name = "ManagedFieldsEntry", package = "v1";
  static constexpr auto fields = std::make_tuple(
      field("manager", &T::Manager), field("operation", &T::Operation), field("apiVersion", &T::APIVersion),
      field("time", &T::Time), field("fieldsType", &T::FieldsType), field("fieldsV1", &T::FieldsV1),
      field("subresource", &T::Subresource));
};
ZZ_EXTERN_RECORD_TABLE(kube::ManagedFieldsEntry)

template <>
struct Record<kube::ObjectMeta> {
  using T = kube::ObjectMeta;
  static constexpr std::string_view name = "ObjectMeta", package = "v1";
  // creationTimestamp is the one entry here made with always: Go's omitempty has no effect on a
  // struct value, so Kubernetes prints an unset creation time as null. deletionTimestamp is a
  // pointer in the Go type and drops out when unset, hence its plain field.
  static constexpr auto fields = std::make_tuple(
      field("name", &T::Name), field("generateName", &T::GenerateName), field("namespace", &T::Namespace),
      field("selfLink", &T::SelfLink), field("uid", &T::UID), field("resourceVersion", &T::ResourceVersion),
      field("generation", &T::Generation), always("creationTimestamp", &T::CreationTimestamp),
      field("deletionTimestamp", &T::DeletionTimestamp),
      field("deletionGracePeriodSeconds", &T::DeletionGracePeriodSeconds), field("labels", &T::Labels),
      field("annotations", &T::Annotations), field("ownerReferences", &T::OwnerReferences),
      field("finalizers", &T::Finalizers), field("clusterName", &T::ClusterName),
      field("managedFields", &T::ManagedFields));
};
ZZ_EXTERN_RECORD_TABLE(kube::ObjectMeta)

}  // namespace zuziradi::codec
