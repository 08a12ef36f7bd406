// Kubernetes type meta and object metadata (meta/v1), shared by the CRD
// records and the service package model.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zuziradi/values.hpp"

namespace zuziradi {

// Type meta: "kind" and "apiVersion", both left out when empty. Records that
// embed it derive from it, so their Kind and APIVersion read as their own.
struct TypeMeta {
  std::string Kind;
  std::string APIVersion;
  friend bool operator==(const TypeMeta&, const TypeMeta&) = default;
};

}  // namespace zuziradi

namespace zuziradi::kube {

// Object metadata (meta/v1 ObjectMeta), the same in every API version.

struct OwnerReference {
  std::string APIVersion;
  std::string Kind;
  std::string Name;
  std::string UID;
  std::optional<bool> Controller;
  std::optional<bool> BlockOwnerDeletion;
  friend bool operator==(const OwnerReference&, const OwnerReference&) = default;
};

struct ManagedFieldsEntry {
  std::string Manager;
  std::string Operation;
  std::string APIVersion;
  std::optional<std::string> Time;  // RFC 3339 text; absent for null
  std::string FieldsType;
  std::optional<Json> FieldsV1;
  std::string Subresource;
  friend bool operator==(const ManagedFieldsEntry&, const ManagedFieldsEntry&) = default;
};

struct ObjectMeta {
  std::string Name;
  std::string GenerateName;
  std::string Namespace;
  std::string SelfLink;
  std::string UID;
  std::string ResourceVersion;
  std::int64_t Generation = 0;
  std::optional<std::string> CreationTimestamp;  // RFC 3339 text; absent for null
  std::optional<std::string> DeletionTimestamp;
  std::optional<std::int64_t> DeletionGracePeriodSeconds;
  Map<std::string> Labels;
  Map<std::string> Annotations;
  List<OwnerReference> OwnerReferences;
  List<std::string> Finalizers;
  std::string ClusterName;
  List<ManagedFieldsEntry> ManagedFields;
  friend bool operator==(const ObjectMeta&, const ObjectMeta&) = default;
};

}  // namespace zuziradi::kube
