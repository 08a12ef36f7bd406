// JSON and YAML texts of the model records, through their field tables.
#include "codec/document.hpp"
#include "codec/json_text.hpp"
#include "codec/yaml.hpp"
#include "model/fields.hpp"

namespace zuziradi {

// Works in two steps: the field table turns the record into a JSON value, then that value is
// printed with the caller's indent. An error from the printing reaches the caller in the Result.
template <class T>
Result<std::string> ToJson(const T& record, int indent) {
  return codec::EncodeJson(codec::ToJsonValue(record), indent);
}

template <class T>
Result<T> FromJson(std::string_view text) {
  // A text that does not parse returns here, so the dereference of dom below is reached only with
  // a parsed document.
  auto dom = codec::ParseJson(text);
  if (!dom.ok()) return dom.error();
  return codec::FromJsonValue<T>(*dom);
}

// Starts from the same JSON value as ToJson, so both texts take their keys from one field table.
template <class T>
Result<std::string> ToYaml(const T& record) {
  return codec::WriteYaml(codec::ToJsonValue(record));
}

// As the Kubernetes YAML library reads into a record: YAML numbers and
// booleans fill text fields as their texts ("version: 1.0" reads as "1").
template <class T>
Result<T> FromYaml(std::string_view text) {
  return codec::DecodeYamlOrJson<T>(text);
}

// The template bodies live in this source file, so other units can link only against the
// instantiations made here. A new record type needs its own line in the list below, or its callers
// fail at link time.
#define ZZ_INSTANTIATE_TEXT_FORMS(T)                           \
  template Result<std::string> ToJson<T>(const T&, int);       \
  template Result<T> FromJson<T>(std::string_view);            \
  template Result<std::string> ToYaml<T>(const T&);            \
  template Result<T> FromYaml<T>(std::string_view);

ZZ_INSTANTIATE_TEXT_FORMS(TypeMeta)
ZZ_INSTANTIATE_TEXT_FORMS(ObjectMeta)
ZZ_INSTANTIATE_TEXT_FORMS(Logo)
ZZ_INSTANTIATE_TEXT_FORMS(AppLink)
ZZ_INSTANTIATE_TEXT_FORMS(Maintainer)
ZZ_INSTANTIATE_TEXT_FORMS(PackageReference)
ZZ_INSTANTIATE_TEXT_FORMS(ResourceMeta)
ZZ_INSTANTIATE_TEXT_FORMS(PackageMeta)
ZZ_INSTANTIATE_TEXT_FORMS(CredentialReference)
ZZ_INSTANTIATE_TEXT_FORMS(ServiceEntry)
ZZ_INSTANTIATE_TEXT_FORMS(Restriction)
ZZ_INSTANTIATE_TEXT_FORMS(Descriptor)
ZZ_INSTANTIATE_TEXT_FORMS(VersionDefinition)
ZZ_INSTANTIATE_TEXT_FORMS(Resource)
ZZ_INSTANTIATE_TEXT_FORMS(StrategyDeploymentSpec)
ZZ_INSTANTIATE_TEXT_FORMS(StrategyPermissions)
ZZ_INSTANTIATE_TEXT_FORMS(InstallDependency)
ZZ_INSTANTIATE_TEXT_FORMS(UpgradeDependency)
ZZ_INSTANTIATE_TEXT_FORMS(LifecycleSpec)
ZZ_INSTANTIATE_TEXT_FORMS(ServicePackage)
ZZ_INSTANTIATE_TEXT_FORMS(CustomResource)
#undef ZZ_INSTANTIATE_TEXT_FORMS

}  // namespace zuziradi
