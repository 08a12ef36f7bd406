// The HelmRelease definition with the chart's values as schema, the release
// resource, its default input and the lifecycle that carries the definition.
#include "helm_package/release.hpp"

#include <optional>
#include <string>
#include <utility>

#include "codec/json_text.hpp"
#include "codec/yaml.hpp"
#include "helm_package/handler.hpp"
#include "kube/crd_conversion.hpp"
#include "kube/crd_fields.hpp"
#include "kube/crd_intake.hpp"
#include "zuziradi/kube/intake.hpp"

namespace zuziradi::helm {

std::string helmReleaseAPIVersion() { return std::string(HelmReleaseGroup) + "/" + std::string(kHelmReleaseVersion); }

Result<std::string> getCRDSupportedType(const Json& chartValue) {
  switch (chartValue.type()) {
    case Json::value_t::string:
    case Json::value_t::null: return std::string("string");
    case Json::value_t::number_float:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return std::string("number");
    case Json::value_t::boolean: return std::string("boolean");
    case Json::value_t::array: return std::string("array");
    case Json::value_t::object: return std::string("object");
    default: return Error("unrecognized type in values.yaml: " + std::string(chartValue.type_name()));
  }
}

namespace {

// Fills props with the schema of each entry of values, in place: the schema
// records are large, and values may nest thousands of levels deep.
Status fillSchemaProps(const Json& values, Map<kube::JSONSchemaProps>& props) {
  props.setPresent();
  if (!values.is_object()) return Ok();
  for (const auto& [key, value] : values.items()) {
    auto type = getCRDSupportedType(value);
    if (!type.ok()) return type.error();
    kube::JSONSchemaProps& schema = props[key];
    schema.Type = std::move(type).value();
    if (schema.Type == "array") {
      auto itemType = value.empty() ? Result<std::string>(std::string("string")) : getCRDSupportedType(value.front());
      if (!itemType.ok()) return itemType.error();
      schema.Items.emplace().Schema.emplace().Type = std::move(itemType).value();
    } else if (schema.Type == "object") {
      ZZ_TRY(fillSchemaProps(value, schema.Properties));
    }
  }
  return Ok();
}

}  // namespace

Result<Map<kube::JSONSchemaProps>> convertValuesToJSONSchemaProps(const Json& chartValues) {
  Map<kube::JSONSchemaProps> props;
  ZZ_TRY(fillSchemaProps(chartValues, props));
  return props;
}

namespace {

// Each sub-chart's values sit one level below its parent's.
Status checkValuesDepthBelow(const Chart& cht, int above) {
  if (above + codec::NestingDepth(cht.values) > kMaxValuesDepth) {
    return Error(errors::Limit, "values of chart " + cht.Name() + " nest deeper than " + std::to_string(kMaxValuesDepth) +
                                    " levels");
  }
  for (const Chart& sub : cht.Dependencies()) ZZ_TRY(checkValuesDepthBelow(sub, above + 1));
  return Ok();
}

}  // namespace

Status checkValuesDepth(const Chart& cht) { return checkValuesDepthBelow(cht, 0); }

void constructValues(const Chart& cht, Json& values) {
  for (const Chart& sub : cht.Dependencies()) {
    Json subValues = sub.values.is_object() ? codec::CopyJson(sub.values) : Json::object();
    auto parent = values.find(sub.Name());
    if (parent != values.end() && parent->is_object()) {
      for (const auto& [key, value] : parent->items()) subValues[key] = codec::CopyJson(value);
    }
    Json& entry = values[sub.Name()];
    entry = std::move(subValues);
    constructValues(sub, entry);
  }
}

namespace {

// The schema of spec.values below a CRD's top-level schema.
kube::JSONSchemaProps& valuesSchema(kube::JSONSchemaProps& top) {
  return top.Properties["spec"].Properties["values"];
}

}  // namespace

Result<kube::v1beta1::CustomResourceDefinition> helmLoader::constructHelmReleaseCRD() const {
  auto crd = kube::DecodeV1beta1CRD(helmCRDTemplate());
  if (!crd.ok()) return Wrap("invalid helm crd template input", crd.error());
  // The template holds one version, with a schema down to spec.values.
  auto props = convertValuesToJSONSchemaProps(cht->values);
  if (!props.ok()) return props.error();
  valuesSchema(*crd->Spec.Versions[0].Schema->OpenAPIV3Schema).Properties = std::move(props).value();
  return crd;
}

Result<std::string> helmLoader::constructDefaultInput() const {
  Json values = cht->values.is_object() ? codec::CopyJson(cht->values) : Json::object();
  constructValues(*cht, values);
  // Go writes a map's keys in byte order.
  codec::SortKeys(values);
  HelmRelease release;
  release.Kind = std::string(kHelmReleaseKind);
  release.APIVersion = helmReleaseAPIVersion();
  release.Spec.Name = cht->metadata.Name;
  release.Spec.Version = cht->metadata.Version;
  release.Spec.Values = std::move(values);
  return codec::EncodeJson(codec::ToJsonValue(release), 2);
}

Result<Resource> helmLoader::wrapHelmReleaseResource(kube::v1beta1::CustomResourceDefinition v1CRD) const {
  std::optional<std::string> firstVersion;
  if (!v1CRD.Spec.Versions.empty()) firstVersion = v1CRD.Spec.Versions[0].Name;
  // The schema made from the values holds only types, properties and item
  // types, which the conversion to v1 keeps as they are: it is taken out
  // and put back afterwards, so that a large one is neither converted nor
  // held twice.
  Map<kube::JSONSchemaProps> valuesProps;
  // (The conversion reads the first version's schema when the CRD has no
  // schema of its own, as the template has not.)
  const bool takeValues = firstVersion && !v1CRD.Spec.Validation && v1CRD.Spec.Versions[0].Schema &&
                          v1CRD.Spec.Versions[0].Schema->OpenAPIV3Schema;
  if (takeValues) {
    // The conversion would refuse a schema nested too deep; it still must.
    ZZ_TRY(kube::CheckSchemaNesting(*v1CRD.Spec.Versions[0].Schema->OpenAPIV3Schema));
    kube::JSONSchemaProps& values = valuesSchema(*v1CRD.Spec.Versions[0].Schema->OpenAPIV3Schema);
    valuesProps = std::move(values.Properties);
    values.Properties.setNull();
  }
  auto internal = V1beta1CRDToInternal(std::move(v1CRD));
  if (!internal.ok()) return internal.error();
  if (firstVersion) internal->Version = std::move(*firstVersion);
  if (takeValues && internal->Validation) valuesSchema(*internal->Validation).Properties = std::move(valuesProps);
  auto example = constructDefaultInput();
  if (!example.ok()) return example.error();

  Resource resource;
  resource.Meta.Kind = internal->Kind;
  resource.Meta.APIVersion = internal->Group + "/" + internal->Version;
  resource.Meta.ClusterScoped = internal->ClusterScoped;
  resource.Meta.Role = std::string(kRoleServiceEntity);
  resource.Meta.Shareable = true;
  resource.Meta.PackageRef = PackageReference{cht->metadata.Name, cht->metadata.Version};
  resource.Meta.DisplayName = cht->metadata.Name;
  resource.Meta.Description = cht->metadata.Description;
  resource.Meta.Example = std::move(example).value();
  resource.Validation = std::move(internal->Validation);
  return resource;
}

Result<LifecycleSpec> helmLoader::constructLifecycle(const kube::v1beta1::CustomResourceDefinition& crd) const {
  auto text = codec::WriteYaml(codec::ToJsonValue(crd));
  if (!text.ok()) return text.error();
  LifecycleSpec lifecycle;
  lifecycle.Install.CustomResourceDefinitions = List<std::string>{std::move(text).value()};
  return lifecycle;
}

}  // namespace zuziradi::helm
