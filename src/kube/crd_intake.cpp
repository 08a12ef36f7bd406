#include "kube/crd_intake.hpp"

#include <cctype>

#include "codec/fields.hpp"
#include "codec/json_text.hpp"
#include "codec/yaml.hpp"
#include "kube/crd_conversion.hpp"
#include "kube/crd_defaults.hpp"
#include "kube/crd_fields.hpp"
#include "kube/validation.hpp"

namespace zuziradi::kube {
namespace {

// Just the type meta of a document.
struct DocumentType : zuziradi::TypeMeta {};

}  // namespace
}  // namespace zuziradi::kube

template <>
struct zuziradi::codec::Record<zuziradi::kube::DocumentType> {
  using T = zuziradi::kube::DocumentType;
  static constexpr std::string_view name = "TypeMeta", package = "v1";
  static constexpr auto fields = std::make_tuple(field("kind", &T::Kind), field("apiVersion", &T::APIVersion));
};

namespace zuziradi::kube {
namespace {

Error inputError(const Error& cause) { return Wrap("invalid CRD input", cause); }

// The v1beta1 records share the v1 schema record; Go names its types in
// the v1beta1 package, so type names in decoding errors are renamed.
std::string v1beta1TypeNames(std::string message) {
  auto at = message.rfind(" of type ");
  if (at == std::string::npos) return message;
  for (std::string_view from : {"v1.JSON", "v1.ExternalDocumentation"}) {
    for (auto pos = message.find(from, at); pos != std::string::npos; pos = message.find(from, pos)) {
      char before = pos > 0 ? message[pos - 1] : ' ';
      if (std::isalnum(static_cast<unsigned char>(before))) {
        pos += from.size();
        continue;
      }
      message.replace(pos, 2, "v1beta1");
      pos += from.size() + 5;
    }
  }
  return message;
}

// Decodes a DOM as the Kubernetes YAML-or-JSON reader does: from YAML,
// numbers and booleans fill text fields as their texts and field errors are
// reported by the YAML library's JSON step.
template <class T>
Result<T> decodeDocument(const Json& dom, bool fromYaml) {
  if (!fromYaml) return codec::FromJsonValue<T>(dom);
  return codec::FromYamlValue<T>(dom);
}

template <class CRD>
Result<CRD> decodeCRD(const Json& dom, bool fromYaml, bool renameSchemaTypes) {
  // Decoding and every later walk over the schemas recurse.
  if (codec::NestingDepth(dom) > kMaxCRDNesting)
    return inputError(Error("the document nests more than " + std::to_string(kMaxCRDNesting) + " levels deep"));
  auto crd = decodeDocument<CRD>(dom, fromYaml);
  if (!crd.ok()) {
    if (!renameSchemaTypes) return inputError(crd.error());
    return inputError(Error(v1beta1TypeNames(crd.error().message()), crd.error()));
  }
  if (fromYaml) NormalizeSchemaValues(*crd);
  return crd;
}

Result<Json> parseDocument(std::string_view raw) {
  auto dom = codec::ParseYamlOrJson(raw);
  if (!dom.ok()) return inputError(dom.error());
  return dom;
}

Error conversionError(std::string_view version, const Error& cause) {
  return Wrap("error convert " + std::string(version) + " format crd into k8s internal format", cause);
}

template <class CRD>
Status defaultAndValidate(CRD& crd, std::string_view version) {
  SetDefaults(crd);
  auto internal = ConvertToInternal(crd);
  if (!internal.ok()) return conversionError(version, internal.error());
  return ValidateInternalCRD(*internal, version);
}

template <class CRD>
InternalCRD flattenCommon(const CRD& crd) {
  InternalCRD out;
  out.Group = crd.Spec.Group;
  out.Kind = crd.Spec.Names.Kind;
  out.Plural = crd.Spec.Names.Plural;
  out.ClusterScoped = crd.Spec.Scope == "Cluster";
  out.Annotations = crd.Metadata.Annotations;
  return out;
}

// V1CRDToInternal, optionally without copying the schema.
Result<InternalCRD> v1Record(const v1::CustomResourceDefinition& crd, bool withSchema) {
  if (crd.Spec.Versions.empty()) return Error(errors::Validation, "invalid crd, empty versions list");
  const auto& first = crd.Spec.Versions[0];
  InternalCRD out = flattenCommon(crd);
  out.Version = first.Name;
  if (withSchema && first.Schema && first.Schema->OpenAPIV3Schema) {
    ZZ_TRY(CheckSchemaNesting(*first.Schema->OpenAPIV3Schema));
    out.Validation = first.Schema->OpenAPIV3Schema;
  }
  return out;
}

Error flattenError(const Error& cause) { return Wrap("error converting input crd to internal format", cause); }

// The DOM is dropped as soon as the document is decoded. The record takes
// the first version's schema over from the document once the checks are
// done, instead of copying it: the defaults never touch schemas, so it is
// still the schema as written.
Result<InternalCRD> extractV1(Json dom, bool fromYaml) {
  auto crd = DecodeV1CRD(dom, fromYaml);
  dom = Json();
  if (!crd.ok()) return crd.error();
  auto record = v1Record(*crd, false);
  if (!record.ok()) return flattenError(record.error());
  ZZ_TRY(DefaultAndValidate(*crd));
  if (auto& schema = crd->Spec.Versions[0].Schema) record->Validation = std::move(schema->OpenAPIV3Schema);
  return record;
}

// The record's schema is the v1 form of the internal schema that the
// validation checks, so it is converted once. Which schema is used is decided
// on the document as written (the defaults may add a version, never a
// schema). Should the conversion fail, the record's own schema is reported
// first when it is the one at fault, as the record is built before the checks.
Result<InternalCRD> extractV1beta1(Json dom, bool fromYaml) {
  auto crd = DecodeV1beta1CRD(dom, fromYaml);
  dom = Json();
  if (!crd.ok()) return crd.error();
  InternalCRD record = flattenCommon(*crd);
  record.Version = crd->Spec.Version;
  bool fromValidation = crd->Spec.Validation.has_value();
  bool fromFirstVersion = !fromValidation && !crd->Spec.Versions.empty();

  SetDefaults(*crd);
  auto internal = ConvertToInternal(*crd);
  if (!internal.ok()) {
    if (auto own = FlattenV1beta1CRD(*crd); !own.ok()) return own.error();
    return conversionError("v1beta1", internal.error());
  }

  const auto& spec = internal->Spec;
  const std::optional<internal::CustomResourceValidation>* source = nullptr;
  if (fromValidation) source = &spec.Validation;
  if (fromFirstVersion) source = &spec.Versions[0].Schema;
  if (source && *source && (*source)->OpenAPIV3Schema)
    record.Validation = ConvertSchemaToV1(*(*source)->OpenAPIV3Schema);

  ZZ_TRY(ValidateInternalCRD(*internal, "v1beta1"));
  return record;
}

}  // namespace

Result<v1::CustomResourceDefinition> DecodeV1CRD(const Json& dom, bool fromYaml) {
  return decodeCRD<v1::CustomResourceDefinition>(dom, fromYaml, false);
}

Result<v1beta1::CustomResourceDefinition> DecodeV1beta1CRD(const Json& dom, bool fromYaml) {
  return decodeCRD<v1beta1::CustomResourceDefinition>(dom, fromYaml, true);
}

Result<v1::CustomResourceDefinition> DecodeV1CRD(std::string_view raw) {
  auto dom = parseDocument(raw);
  if (!dom.ok()) return dom.error();
  return DecodeV1CRD(*dom, !codec::LooksLikeJson(raw));
}

Result<v1beta1::CustomResourceDefinition> DecodeV1beta1CRD(std::string_view raw) {
  auto dom = parseDocument(raw);
  if (!dom.ok()) return dom.error();
  return DecodeV1beta1CRD(*dom, !codec::LooksLikeJson(raw));
}

Status DefaultAndValidate(v1::CustomResourceDefinition& crd) { return defaultAndValidate(crd, "v1"); }

Status DefaultAndValidate(v1beta1::CustomResourceDefinition& crd) { return defaultAndValidate(crd, "v1beta1"); }

Status ValidateInternalCRD(const internal::CustomResourceDefinition& crd, std::string_view requestVersion) {
  auto problems = ValidateCustomResourceDefinition(crd, requestVersion);
  if (problems.empty()) return Ok();
  return Error(errors::Validation, "invalid CustomResourceDefinition: " + AggregateText(problems));
}

Result<InternalCRD> FlattenV1CRD(const v1::CustomResourceDefinition& crd) {
  auto record = V1CRDToInternal(crd);
  if (!record.ok()) return flattenError(record.error());
  return record;
}

Result<InternalCRD> FlattenV1beta1CRD(const v1beta1::CustomResourceDefinition& crd) {
  auto record = V1beta1CRDToInternal(crd);
  if (!record.ok()) return flattenError(record.error());
  return record;
}

Result<InternalCRD> ExtractV1CRD(std::string_view raw) {
  auto dom = parseDocument(raw);
  if (!dom.ok()) return dom.error();
  return extractV1(std::move(*dom), !codec::LooksLikeJson(raw));
}

Result<InternalCRD> ExtractV1beta1CRD(std::string_view raw) {
  auto dom = parseDocument(raw);
  if (!dom.ok()) return dom.error();
  return extractV1beta1(std::move(*dom), !codec::LooksLikeJson(raw));
}

}  // namespace zuziradi::kube

namespace zuziradi {

Result<InternalCRD> V1CRDToInternal(const kube::v1::CustomResourceDefinition& input) {
  return kube::v1Record(input, true);
}

namespace {

// The schema a v1beta1 CRD validates with: its own, else its first version's.
template <class CRD>
auto* validationSource(CRD& input) {
  decltype(&*input.Spec.Validation) source = nullptr;
  if (input.Spec.Validation) {
    source = &*input.Spec.Validation;
  } else if (!input.Spec.Versions.empty() && input.Spec.Versions[0].Schema) {
    source = &*input.Spec.Versions[0].Schema;
  }
  return source && source->OpenAPIV3Schema ? source : nullptr;
}

}  // namespace

Result<InternalCRD> V1beta1CRDToInternal(const kube::v1beta1::CustomResourceDefinition& input) {
  InternalCRD out = kube::flattenCommon(input);
  out.Version = input.Spec.Version;
  if (const auto* source = validationSource(input)) {
    auto internal = kube::ConvertSchemaToInternal(*source->OpenAPIV3Schema);
    if (!internal.ok()) return internal.error();
    out.Validation = kube::ConvertSchemaToV1(*internal);
  }
  return out;
}

Result<InternalCRD> V1beta1CRDToInternal(kube::v1beta1::CustomResourceDefinition&& input) {
  InternalCRD out = kube::flattenCommon(input);
  out.Version = input.Spec.Version;
  if (auto* source = validationSource(input)) {
    auto internal = kube::ConvertSchemaToInternal(*source->OpenAPIV3Schema);
    if (!internal.ok()) return internal.error();
    source->OpenAPIV3Schema.reset();
    out.Validation = kube::ConvertSchemaToV1(*internal);
  }
  return out;
}

Result<InternalCRD> IntakeCRD(std::string_view text) {
  auto dom = codec::ParseYamlOrJson(text);
  if (!dom.ok()) return kube::inputError(dom.error());
  bool fromYaml = !codec::LooksLikeJson(text);
  auto type = kube::decodeDocument<kube::DocumentType>(*dom, fromYaml);
  if (!type.ok()) return kube::inputError(type.error());
  if (type->APIVersion == kube::kCRDAPIVersionV1) return kube::extractV1(std::move(*dom), fromYaml);
  if (type->APIVersion == kube::kCRDAPIVersionV1beta1) return kube::extractV1beta1(std::move(*dom), fromYaml);
  return Error("unknown CRD version " + type->APIVersion);
}

}  // namespace zuziradi
