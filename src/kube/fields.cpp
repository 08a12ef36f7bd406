// The field tables of the Kubernetes records (object metadata, JSON schema,
// CustomResourceDefinition v1 and v1beta1), compiled once here for every
// unit that encodes or decodes them.
#include "kube/crd_fields.hpp"

#include "codec/record_table.hpp"

namespace zuziradi::codec {

// The first six records have a matching ZZ_EXTERN_RECORD_TABLE in meta_fields.hpp or
// json_schema_fields.hpp, so a record added to those headers needs its line here too. The
// versioned records go through ZZ_CRD_SHARED_TABLES, whose fourteen lines are expanded once for v1
// and once for v1beta1; a record belongs in that list when both namespaces have it.
// kube::v1::WebhookConversion is given a table for v1 alone and so stands outside the macro.
ZZ_RECORD_TABLE(TypeMeta)
ZZ_RECORD_TABLE(kube::OwnerReference)
ZZ_RECORD_TABLE(kube::ManagedFieldsEntry)
ZZ_RECORD_TABLE(kube::ObjectMeta)

ZZ_RECORD_TABLE(kube::ExternalDocumentation)
ZZ_RECORD_TABLE(kube::JSONSchemaProps)

#define ZZ_CRD_SHARED_TABLES(NS)                                   \
  ZZ_RECORD_TABLE(kube::NS::CustomResourceValidation)              \
  ZZ_RECORD_TABLE(kube::NS::CustomResourceSubresourceStatus)       \
  ZZ_RECORD_TABLE(kube::NS::CustomResourceSubresourceScale)        \
  ZZ_RECORD_TABLE(kube::NS::CustomResourceSubresources)            \
  ZZ_RECORD_TABLE(kube::NS::ServiceReference)                      \
  ZZ_RECORD_TABLE(kube::NS::WebhookClientConfig)                   \
  ZZ_RECORD_TABLE(kube::NS::CustomResourceDefinitionNames)         \
  ZZ_RECORD_TABLE(kube::NS::CustomResourceDefinitionVersion)       \
  ZZ_RECORD_TABLE(kube::NS::CustomResourceDefinitionCondition)     \
  ZZ_RECORD_TABLE(kube::NS::CustomResourceDefinitionStatus)        \
  ZZ_RECORD_TABLE(kube::NS::CustomResourceDefinition)              \
  ZZ_RECORD_TABLE(kube::NS::CustomResourceColumnDefinition)        \
  ZZ_RECORD_TABLE(kube::NS::CustomResourceConversion)              \
  ZZ_RECORD_TABLE(kube::NS::CustomResourceDefinitionSpec)

ZZ_CRD_SHARED_TABLES(v1)
ZZ_CRD_SHARED_TABLES(v1beta1)
ZZ_RECORD_TABLE(kube::v1::WebhookConversion)

#undef ZZ_CRD_SHARED_TABLES

}  // namespace zuziradi::codec
