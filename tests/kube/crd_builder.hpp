// CRD documents for the kube tests: a valid YAML CRD of the kind Widget in
// the group example.com, with the parts a test is about replaced.
//
//   CRDDocument::V1().Schema("{type: object, properties: {a: {}}}")
//   CRDDocument::V1beta1().Names("{plural: widgets, kind: Wid_get}")
//
// A part is YAML: a one-line value (plain or flow style), or block lines (a
// block sequence may be one line) written as if the key were at the left
// margin; the builder indents them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kube/crd_internal.hpp"

namespace zuziradi::kube::fixtures {

// The schema of the v1 documents unless told otherwise: an object whose spec
// keeps unknown fields.
inline const std::string kSpecSchema =
    "{type: object, properties: {spec: {type: object, x-kubernetes-preserve-unknown-fields: true}}}";

// Kubernetes' text for a name that is not a DNS-1035 label.
inline const std::string kDns1035 =
    "a DNS-1035 label must consist of lower case alphanumeric characters or '-', start with an alphabetic character, "
    "and end with an alphanumeric character (e.g. 'my-name',  or 'abc-123', regex used for validation is "
    "'[a-z]([-a-z0-9]*[a-z0-9])?')";

class CRDDocument {
 public:
  // apiextensions.k8s.io/v1 with one version v1, served and stored, whose
  // schema is kSpecSchema.
  static CRDDocument V1() { return CRDDocument(true); }
  // apiextensions.k8s.io/v1beta1 with `version: v1`, names given by plural
  // and kind only, and no schema.
  static CRDDocument V1beta1() { return CRDDocument(false); }

  CRDDocument& APIVersion(std::string v) { return Set(apiVersion_, std::move(v)); }
  CRDDocument& Metadata(std::string yaml) { return Set(metadata_, std::move(yaml)); }
  CRDDocument& Group(std::string group) { return Set(group_, std::move(group)); }
  // "" leaves the scope out.
  CRDDocument& Scope(std::string scope) { return Set(scope_, std::move(scope)); }
  // spec.version; "" leaves it out.
  CRDDocument& Version(std::string version) { return Set(version_, std::move(version)); }
  CRDDocument& Names(std::string yaml) { return Set(names_, std::move(yaml)); }
  // v1: the openAPIV3Schema of the version; v1beta1: that of spec.validation.
  // "" leaves the schema out.
  CRDDocument& Schema(std::string yaml) { return Set(schema_, std::move(yaml)); }
  // v1: more fields of the version, one "key: value" a line.
  CRDDocument& VersionFields(std::string lines) { return Set(versionFields_, std::move(lines)); }
  // The whole of spec.versions, in place of the v1 document's version.
  CRDDocument& Versions(std::string yaml) { return Set(versions_, std::move(yaml)); }
  // More fields of the spec, one "key: value" a line (or block lines).
  CRDDocument& SpecFields(std::string lines) { return Set(specFields_, std::move(lines)); }
  CRDDocument& Status(std::string yaml) { return Set(status_, std::move(yaml)); }

  std::string Text() const {
    std::string out = Field("apiVersion", apiVersion_, "") + "kind: CustomResourceDefinition\n" +
                      Field("metadata", metadata_, "") + "spec:\n" + Field("group", group_, "  ");
    if (!scope_.empty()) out += Field("scope", scope_, "  ");
    if (!version_.empty()) out += Field("version", version_, "  ");
    out += Field("names", names_, "  ");
    if (!v1_ && !schema_.empty()) out += "  validation:\n" + Field("openAPIV3Schema", schema_, "    ");
    out += Lines(specFields_, "  ");
    if (versions_) {
      out += Field("versions", *versions_, "  ");
    } else if (v1_) {
      out += "  versions:\n  - name: v1\n    served: true\n    storage: true\n" + Lines(versionFields_, "    ");
      if (!schema_.empty()) out += "    schema:\n" + Field("openAPIV3Schema", schema_, "      ");
    }
    if (!status_.empty()) out += Field("status", status_, "");
    return out;
  }
  operator std::string() const { return Text(); }

 private:
  explicit CRDDocument(bool v1)
      : v1_(v1),
        apiVersion_(v1 ? "apiextensions.k8s.io/v1" : "apiextensions.k8s.io/v1beta1"),
        version_(v1 ? "" : "v1"),
        names_(v1 ? "{plural: widgets, singular: widget, kind: Widget, listKind: WidgetList}"
                  : "{plural: widgets, kind: Widget}"),
        schema_(v1 ? kSpecSchema : "") {}

  CRDDocument& Set(std::string& part, std::string value) {
    part = std::move(value);
    return *this;
  }
  CRDDocument& Set(std::optional<std::string>& part, std::string value) {
    part = std::move(value);
    return *this;
  }

  // Each line of text, indented.
  static std::string Lines(std::string_view text, std::string_view indent) {
    std::string out;
    while (!text.empty()) {
      const auto end = text.find('\n');
      out += indent;
      out += text.substr(0, end);
      out += '\n';
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return out;
  }

  // "key: value" for a one-line value, else the key and its block below it.
  static std::string Field(std::string_view key, std::string_view yaml, std::string_view indent) {
    if (!yaml.empty() && yaml.back() == '\n') yaml.remove_suffix(1);
    std::string out(indent);
    out += key;
    const bool block = yaml.find('\n') != std::string_view::npos || yaml.substr(0, 2) == "- ";
    if (!block) return out + ": " + std::string(yaml) + "\n";
    return out + ":\n" + Lines(yaml, std::string(indent) + "  ");
  }

  bool v1_;
  std::string apiVersion_;
  std::string metadata_ = "{name: widgets.example.com}";
  std::string group_ = "example.com";
  std::string scope_ = "Namespaced";
  std::string version_;
  std::string names_;
  std::string schema_;
  std::string versionFields_;
  std::optional<std::string> versions_;
  std::string specFields_;
  std::string status_;
};

// The internal form of a valid v1 CRD of the same kind: one version v1 and a
// top-level schema that is just an object, as the defaults and the
// conversion leave them.
inline internal::CustomResourceDefinition InternalWidget() {
  internal::CustomResourceDefinition crd;
  crd.Metadata.Name = "widgets.example.com";
  crd.Spec.Group = "example.com";
  crd.Spec.Version = "v1";
  crd.Spec.Scope = "Namespaced";
  crd.Spec.Names = {"widgets", "widget", {}, "Widget", "WidgetList", {}};
  internal::CustomResourceDefinitionVersion v;
  v.Name = "v1";
  v.Served = v.Storage = true;
  crd.Spec.Versions.push_back(v);
  internal::JSONSchemaProps root;
  root.Type = "object";
  crd.Spec.Validation.emplace();
  crd.Spec.Validation->OpenAPIV3Schema = root;
  crd.Spec.Conversion = internal::CustomResourceConversion{"None", {}, {}};
  crd.Spec.PreserveUnknownFields = false;
  crd.Status.StoredVersions.push_back("v1");
  return crd;
}

}  // namespace zuziradi::kube::fixtures
