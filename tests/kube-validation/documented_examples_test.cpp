// The documented examples: each CRD document, read through the whole intake
// (decode, defaults, internal form, validation), gives exactly this message.
#include <gtest/gtest.h>

#include <string>

#include "kube/crd_builder.hpp"
#include "kube/crd_intake.hpp"

namespace zuziradi::kube {
namespace {

// Feeds whole CRD documents to the intake and compares the resulting message, character by
// character, with the expected one. V1Examples and V1beta1Examples build the two tables, which are
// instantiated at the bottom as one parameterized suite per API version. For each entry Outcome
// picks the extractor from the document's text and returns the error message, or an empty string
// when the CRD is accepted. Expected messages are put together from Invalid and kVersionDump, so a
// change to either shifts many entries at once.
struct Example {
  // Free text, which TestName turns into part of the test's name. It must stay unique within its
  // table even after punctuation and spaces have become underscores, because GoogleTest does not
  // accept two parameters of one suite under the same name.
  const char* name;
  // Entries built from Base() or WithVersions() are converted from CRDDocument to text as the
  // table is filled, so both tables hold plain strings and Outcome needs no knowledge of the
  // builder.
  std::string document;
  std::string message;  // "" when the CRD is accepted
};

// Reduces the extractor's result to one string, so that accepted and refused documents can share a
// table and a single comparison. The extracted CRD itself is dropped; these tests look at the
// message alone.
std::string Outcome(const std::string& doc) {
  // Searches the whole text rather than the parsed apiVersion, so the full group and version
  // string anywhere in a document, even in a comment, would send it to the v1beta1 extractor. A
  // bare v1beta1 does not: the example with storedVersions: [v1beta1] is still read as v1.
  const bool v1beta1 = doc.find("apiextensions.k8s.io/v1beta1") != std::string::npos;
  auto result = v1beta1 ? ExtractV1beta1CRD(doc) : ExtractV1CRD(doc);
  return result.ok() ? "" : result.error().message();
}

using fixtures::CRDDocument;
using fixtures::kDns1035;

// The valid base document: one version whose schema keeps the unknown
// fields of spec.
CRDDocument Base() { return CRDDocument::V1(); }

// The base document with one version v1 given in full (flow style).
CRDDocument WithVersions(const std::string& versions) { return Base().Versions(versions); }

// Adds just the common prefix. One problem follows it bare, as in "spec.scope: Required value";
// several are joined by commas inside square brackets, and those brackets are part of the text
// that the table entry passes in.
std::string Invalid(const std::string& text) { return "invalid CustomResourceDefinition: " + text; }

// The tail of a printed version, from DeprecationWarning on, shared by the entries that dump
// spec.versions. Its last brace closes the version; an entry that prints a list adds another brace
// for the list itself. Schema is nil here although the documents give a schema per version,
// because the intake has moved it to the top level, which is also why the other messages speak of
// spec.validation.openAPIV3Schema and not of spec.versions[0]. A version that still holds its
// schema cannot use this text.
const std::string kVersionDump =
    "DeprecationWarning:(*string)(nil), Schema:(*apiextensions.CustomResourceValidation)(nil), "
    "Subresources:(*apiextensions.CustomResourceSubresources)(nil), "
    "AdditionalPrinterColumns:[]apiextensions.CustomResourceColumnDefinition(nil)}";


// Most entries start from the valid base document and replace one part of it, so that the message
// can be traced to that part. Some changes raise two problems, and the order inside the brackets
// counts. The version name V1 is reported at spec.versions[0].name and again at spec.version,
// which the document does not set itself. With two storage versions, the second problem names v1,
// the later of the two. With no storage version, the stored list prints as []string(nil) when
// status is left out and as []string{} when the document gives an empty list.
std::vector<Example> V1Examples() {
  // The messages for defaults follow different patterns. A default of "three" for an integer is
  // reported with its type, "string", while "abcd" against maxLength 3 is reported with its value.
  // In the default [a, 1] the second element is wrong, yet the path stops at default and gives no
  // index. The two spaces before "in body" belong to the message. An unknown field dumps the map
  // with sorted keys, colour before size, although the document has size first. For list-map keys
  // only protocol is reported, because port is in the required list.
  return {
      {"base document", Base(), ""},
      {"no schema", Base().Schema(""),
       Invalid("spec.versions[0].schema.openAPIV3Schema: Required value: schemas are required")},
      {"name is not plural.group", Base().Metadata("{name: widget.example.com}"),
       Invalid("metadata.name: Invalid value: \"widget.example.com\": must be spec.names.plural+\".\"+spec.group")},
      {"no storage version", WithVersions("- {name: v1, served: true, storage: false, schema: {openAPIV3Schema: {type: object}}}"),
       Invalid("[spec.versions: Invalid value: []apiextensions.CustomResourceDefinitionVersion{apiextensions."
               "CustomResourceDefinitionVersion{Name:\"v1\", Served:true, Storage:false, Deprecated:false, " +
               kVersionDump +
               "}: must have exactly one version marked as storage version, status.storedVersions: Invalid value: "
               "[]string(nil): must have at least one stored version]")},
      {"no storage version, empty stored list",
       WithVersions("- {name: v1, served: true, storage: false, schema: {openAPIV3Schema: {type: object}}}")
           .Status("{storedVersions: []}"),
       Invalid("[spec.versions: Invalid value: []apiextensions.CustomResourceDefinitionVersion{apiextensions."
               "CustomResourceDefinitionVersion{Name:\"v1\", Served:true, Storage:false, Deprecated:false, " +
               kVersionDump +
               "}: must have exactly one version marked as storage version, status.storedVersions: Invalid value: "
               "[]string{}: must have at least one stored version]")},
      {"two storage versions",
       WithVersions("- {name: v1alpha1, served: true, storage: true, schema: {openAPIV3Schema: {type: object}}}\n"
                    "- {name: v1, served: true, storage: true, schema: {openAPIV3Schema: {type: object}}}"),
       Invalid("[spec.versions: Invalid value: []apiextensions.CustomResourceDefinitionVersion{apiextensions."
               "CustomResourceDefinitionVersion{Name:\"v1alpha1\", Served:true, Storage:true, Deprecated:false, " +
               kVersionDump + ", apiextensions.CustomResourceDefinitionVersion{Name:\"v1\", Served:true, Storage:true, Deprecated:false, " +
               kVersionDump +
               "}: must have exactly one version marked as storage version, status.storedVersions: Invalid value: "
               "apiextensions.CustomResourceDefinitionVersion{Name:\"v1\", Served:true, Storage:true, Deprecated:false, " +
               kVersionDump + ": must have the storage version v1]")},
      {"root type missing", Base().Schema("properties:\n  spec: {type: object}\n"),
       Invalid("spec.validation.openAPIV3Schema.type: Required value: must not be empty at the root")},
      {"preserve-unknown-fields false",
       Base().Schema("type: object\nproperties:\n  spec: {type: object, x-kubernetes-preserve-unknown-fields: false}\n"),
       Invalid("spec.validation.openAPIV3Schema.properties[spec].x-kubernetes-preserve-unknown-fields: Invalid value: "
               "false: must be true or undefined")},
      {"printer column type",
       Base().VersionFields("additionalPrinterColumns:\n- {name: Size, type: int, jsonPath: .spec.size}\n"),
       Invalid("spec.additionalPrinterColumns[0].type: Invalid value: \"int\": must be one of boolean,date,integer,number,string")},
      {"printer column with JSONPath key",
       Base().VersionFields("additionalPrinterColumns:\n- {name: Size, type: integer, JSONPath: .spec.size}\n"), ""},
      {"nested property without type",
       Base().Schema("type: object\nproperties:\n  spec:\n    type: object\n    properties:\n"
                     "      size: {description: number of widgets}\n"),
       Invalid("spec.validation.openAPIV3Schema.properties[spec].properties[size].type: Required value: must not be empty "
               "for specified object fields")},
      {"preserveUnknownFields true", Base().SpecFields("preserveUnknownFields: true"),
       Invalid("spec.preserveUnknownFields: Invalid value: true: cannot set to true, set x-preserve-unknown-fields to true "
               "in spec.versions[*].schema instead")},
      {"scope misspelt", Base().Schema("{type: object}").Scope("Namespace"),
       Invalid("spec.scope: Unsupported value: \"Namespace\": supported values: \"Cluster\", \"Namespaced\"")},
      {"scope missing", Base().Schema("{type: object}").Scope(""),
       Invalid("spec.scope: Required value")},
      {"group without a dot", Base().Schema("{type: object}").Metadata("{name: widgets.example}").Group("example"),
       Invalid("spec.group: Invalid value: \"example\": should be a domain with at least one dot")},
      {"upper-case version name", WithVersions("- {name: V1, served: true, storage: true, schema: {openAPIV3Schema: {type: object}}}"),
       Invalid("[spec.versions[0].name: Invalid value: \"V1\": " + kDns1035 + ", spec.version: Invalid value: \"V1\": " +
               kDns1035 + "]")},
      {"webhook conversion without configuration",
       WithVersions("- {name: v1alpha1, served: true, storage: false, schema: {openAPIV3Schema: {type: object}}}\n"
                    "- {name: v1, served: true, storage: true, schema: {openAPIV3Schema: {type: object}}}")
           .SpecFields("conversion:\n  strategy: Webhook"),
       Invalid("[spec.conversion.webhookClientConfig: Required value: required when strategy is set to Webhook, "
               "spec.conversion.conversionReviewVersions: Required value]")},
      {"list-map key neither required nor defaulted",
       Base().Schema("type: object\nproperties:\n  spec:\n    type: object\n    properties:\n"
                     "      ports:\n        type: array\n        x-kubernetes-list-type: map\n"
                     "        x-kubernetes-list-map-keys: [port, protocol]\n        items:\n"
                     "          type: object\n          required: [port]\n          properties:\n"
                     "            port: {type: integer}\n            protocol: {type: string}\n"),
       Invalid("spec.validation.openAPIV3Schema.properties[spec].properties[ports].items.properties[protocol].default: "
               "Required value: this property is in x-kubernetes-list-map-keys, so it must have a default or be a required property")},
      {"root metadata beyond name",
       Base().Schema("type: object\nproperties:\n  metadata:\n    type: object\n    properties:\n"
                     "      name: {type: string}\n      labels: {type: object, additionalProperties: {type: string}}\n"),
       Invalid("spec.validation.openAPIV3Schema.properties[metadata]: Forbidden: must not specify anything other than name "
               "and generateName, but metadata is implicitly specified")},
      {"default of the wrong type",
       Base().Schema("type: object\nproperties:\n  spec:\n    type: object\n    properties:\n"
                     "      replicas: {type: integer, default: \"three\"}\n"),
       Invalid("spec.validation.openAPIV3Schema.properties[spec].properties[replicas].default: Invalid value: \"string\":  "
               "in body must be of type integer: \"string\"")},
      {"default with an unknown field",
       Base().Schema("type: object\nproperties:\n  spec:\n    type: object\n    properties:\n"
                     "      size: {type: integer}\n    default: {size: 1, colour: red}\n"),
       Invalid("spec.validation.openAPIV3Schema.properties[spec].default: Invalid value: map[string]interface {}{\"colour\":\"red\", "
               "\"size\":1}: must not have unknown fields")},
      {"default array element of the wrong type",
       Base().Schema("type: object\nproperties:\n  spec:\n    type: object\n    properties:\n"
                     "      tags:\n        type: array\n        items: {type: string}\n        default: [a, 1]\n"),
       Invalid("spec.validation.openAPIV3Schema.properties[spec].properties[tags].default: Invalid value: \"integer\":  in "
               "body must be of type string: \"integer\"")},
      {"default string too long",
       Base().Schema("type: object\nproperties:\n  spec:\n    type: object\n    properties:\n"
                     "      name: {type: string, maxLength: 3, default: abcd}\n"),
       Invalid("spec.validation.openAPIV3Schema.properties[spec].properties[name].default: Invalid value: \"abcd\":  in body "
               "should be at most 3 chars long")},
      {"array without items",
       Base().Schema("type: object\nproperties:\n  spec:\n    type: object\n    properties:\n"
                     "      tags: {type: array}\n"),
       Invalid("spec.validation.openAPIV3Schema.properties[spec].properties[tags].items: Required value: must be specified")},
      {"protected group without approval",
       Base().Schema("{type: object}").Metadata("{name: widgets.widgets.k8s.io}").Group("widgets.k8s.io"),
       Invalid("metadata.annotations[api-approved.kubernetes.io]: Required value: protected groups must have approval "
               "annotation \"api-approved.kubernetes.io\", see https://github.com/kubernetes/enhancements/pull/1111")},
      {"x-kubernetes-validations ignored",
       Base().Schema("type: object\nx-kubernetes-validations:\n- rule: \"self.spec.size <= 10\"\n"
                     "properties:\n  spec: {type: object, x-kubernetes-preserve-unknown-fields: true}\n"),
       ""},
      {"generateName instead of name", Base().Metadata("{generateName: widgets-}"),
       Invalid("[metadata.generateName: Invalid value: \"widgets-\": must be spec.names.plural+\".\"+spec.group, "
               "metadata.name: Required value: name or generateName is required]")},
      {"status copied from a live object",
       Base().Status("acceptedNames: {kind: Widget, plural: widgets}\nstoredVersions: [v1beta1]\n"),
       Invalid("[status.storedVersions: Invalid value: apiextensions.CustomResourceDefinitionVersion{Name:\"v1\", "
               "Served:true, Storage:true, Deprecated:false, " +
               kVersionDump +
               ": must have the storage version v1, status.storedVersions[0]: Invalid value: \"v1beta1\": must appear in "
               "spec.versions]")},
  };
}

// Holds the string that Outcome searches for, so documents starting with it reach the v1beta1
// extractor. It ends with a newline because the entries append text that opens with "metadata:",
// which has to begin a line of its own at the left margin to be a top-level key.
const std::string kV1beta1Head = R"(apiVersion: apiextensions.k8s.io/v1beta1
kind: CustomResourceDefinition
)";

// Documents are written out in full here, since the fixture's base document is v1. Several are
// accepted that the other table refuses in a similar form: no schema, an array without items, a
// root without a type, a missing scope, a protected group without approval. These empty messages
// are expectations in their own right, and stricter v1 rules applied to v1beta1 input would break
// them. Defaults go the other way: they are forbidden here and allowed in v1.
std::vector<Example> V1beta1Examples() {
  // Structural checks depend on the document. The pair about the x-kubernetes key differs in a
  // single line: with it, the untyped status property is an error; without it, the same schema
  // passes. Setting preserveUnknownFields to false has a like effect, and then a missing schema is
  // an error too. The entry with a per-version schema on one version spells out its dump, because
  // Schema is not nil there. It prints a fixed pointer value, which keeps the text the same from
  // run to run.
  return {
      {"typical chart CRD",
       kV1beta1Head + R"(metadata:
  name: widgets.example.com
  labels:
    app.kubernetes.io/name: widgets
spec:
  group: example.com
  version: v1alpha1
  scope: Namespaced
  names:
    kind: Widget
    plural: widgets
    shortNames: [wg]
  validation:
    openAPIV3Schema:
      properties:
        spec:
          properties:
            replicas:
              type: integer
              minimum: 1
            image:
              type: string
          required: [image]
status:
  acceptedNames: {kind: "", plural: ""}
  conditions: []
  storedVersions: []
)",
       ""},
      {"no schema at all",
       kV1beta1Head + R"(metadata:
  name: crontabs.stable.example.com
spec:
  group: stable.example.com
  version: v1
  scope: Namespaced
  names:
    plural: crontabs
    singular: crontab
    kind: CronTab
    shortNames: [ct]
)",
       ""},
      {"several versions with subresources and columns",
       kV1beta1Head + R"(metadata:
  name: backups.example.com
spec:
  group: example.com
  names: {kind: Backup, listKind: BackupList, plural: backups, singular: backup}
  scope: Namespaced
  versions:
  - {name: v1beta1, served: true, storage: true}
  - {name: v1alpha1, served: true, storage: false}
  subresources:
    status: {}
    scale:
      specReplicasPath: .spec.replicas
      statusReplicasPath: .status.replicas
      labelSelectorPath: .status.selector
  additionalPrinterColumns:
  - {name: Phase, type: string, JSONPath: .status.phase}
  - {name: Age, type: date, JSONPath: .metadata.creationTimestamp}
  validation:
    openAPIV3Schema:
      type: object
      properties:
        apiVersion: {type: string}
        kind: {type: string}
        metadata: {type: object}
        spec:
          type: object
          properties:
            replicas: {type: integer}
            schedule: {type: string}
        status:
          type: object
          properties:
            phase: {type: string}
            replicas: {type: integer}
            selector: {type: string}
)",
       ""},
      {"non-structural schema",
       kV1beta1Head + R"(metadata:
  name: gadgets.example.com
spec:
  group: example.com
  version: v1
  names: {kind: Gadget, plural: gadgets}
  validation:
    openAPIV3Schema:
      properties:
        spec:
          properties:
            port:
              oneOf:
              - type: integer
                description: port number
              - type: string
                description: port name
            tags:
              type: array
            size:
              type: int
            config:
              type: object
              additionalProperties: true
)",
       ""},
      {"protected group without approval",
       kV1beta1Head + R"(metadata:
  name: widgets.widgets.k8s.io
spec:
  group: widgets.k8s.io
  version: v1alpha1
  scope: Cluster
  names: {kind: Widget, plural: widgets}
)",
       ""},
      {"default in a v1beta1 schema",
       kV1beta1Head + R"(metadata: {name: widgets.example.com}
spec:
  group: example.com
  version: v1
  scope: Namespaced
  names: {kind: Widget, plural: widgets}
  validation:
    openAPIV3Schema:
      type: object
      properties:
        spec:
          type: object
          properties:
            replicas: {type: integer, default: 1}
)",
       Invalid("spec.validation.openAPIV3Schema.properties[spec].properties[replicas].default: Forbidden: must not be set "
               "(cannot set default values in apiextensions.k8s.io/v1beta1 CRDs, must use apiextensions.k8s.io/v1)")},
      {"uniqueItems",
       kV1beta1Head + R"(metadata: {name: widgets.example.com}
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
            hosts:
              type: array
              items: {type: string}
              uniqueItems: true
)",
       Invalid("spec.validation.openAPIV3Schema.properties[spec].properties[hosts].uniqueItems: Forbidden: uniqueItems "
               "cannot be set to true since the runtime complexity becomes quadratic")},
      {"preserveUnknownFields false with a non-structural schema",
       kV1beta1Head + R"(metadata: {name: widgets.example.com}
spec:
  group: example.com
  version: v1
  scope: Namespaced
  names: {kind: Widget, plural: widgets}
  preserveUnknownFields: false
  validation:
    openAPIV3Schema:
      properties:
        spec:
          properties:
            replicas: {type: integer}
)",
       Invalid("[spec.validation.openAPIV3Schema.properties[spec].type: Required value: must not be empty for specified "
               "object fields, spec.validation.openAPIV3Schema.type: Required value: must not be empty at the root]")},
      {"preserveUnknownFields false without a schema",
       kV1beta1Head + R"(metadata: {name: widgets.example.com}
spec:
  group: example.com
  version: v1
  scope: Namespaced
  names: {kind: Widget, plural: widgets}
  preserveUnknownFields: false
)",
       Invalid("spec.versions[0].schema.openAPIV3Schema: Required value: because otherwise all fields are pruned")},
      {"one x-kubernetes key switches structural checks on",
       kV1beta1Head + R"(metadata: {name: widgets.example.com}
spec:
  group: example.com
  version: v1
  scope: Namespaced
  names: {kind: Widget, plural: widgets}
  validation:
    openAPIV3Schema:
      type: object
      properties:
        spec:
          type: object
          x-kubernetes-preserve-unknown-fields: true
        status: {}
)",
       Invalid("spec.validation.openAPIV3Schema.properties[status].type: Required value: must not be empty for specified object fields")},
      {"without the x-kubernetes key",
       kV1beta1Head + R"(metadata: {name: widgets.example.com}
spec:
  group: example.com
  version: v1
  scope: Namespaced
  names: {kind: Widget, plural: widgets}
  validation:
    openAPIV3Schema:
      type: object
      properties:
        spec:
          type: object
        status: {}
)",
       ""},
      {"per-version schema on a single version",
       kV1beta1Head + R"(metadata: {name: widgets.example.com}
spec:
  group: example.com
  scope: Namespaced
  names: {kind: Widget, plural: widgets}
  versions:
  - name: v1
    served: true
    storage: true
    schema:
      openAPIV3Schema:
        type: object
)",
       Invalid("spec.versions: Invalid value: []apiextensions.CustomResourceDefinitionVersion{apiextensions."
               "CustomResourceDefinitionVersion{Name:\"v1\", Served:true, Storage:true, Deprecated:false, "
               "DeprecationWarning:(*string)(nil), Schema:(*apiextensions.CustomResourceValidation)(0xc000000000), "
               "Subresources:(*apiextensions.CustomResourceSubresources)(nil), "
               "AdditionalPrinterColumns:[]apiextensions.CustomResourceColumnDefinition(nil)}}: per-version schemas may "
               "not all be set to identical values (top-level validation should be used instead)")},
      {"version does not match the first entry",
       kV1beta1Head + R"(metadata: {name: widgets.example.com}
spec:
  group: example.com
  version: v1beta1
  scope: Namespaced
  names: {kind: Widget, plural: widgets}
  versions:
  - {name: v1, served: true, storage: true}
  - {name: v1beta1, served: true, storage: false}
)",
       Invalid("spec.version: Invalid value: \"v1beta1\": must match the first version in spec.versions")},
  };
}

// A class per API version gives each table a suite of its own, so both can hold an entry called
// "protected group without approval" without their test names clashing.
class V1Example : public testing::TestWithParam<Example> {};
class V1beta1Example : public testing::TestWithParam<Example> {};

TEST_P(V1Example, GivesTheDocumentedMessage) {
  // The document is printed on a mismatch, since the test name alone does not show what was fed
  // in.
  EXPECT_EQ(Outcome(GetParam().document), GetParam().message) << GetParam().document;
}
TEST_P(V1beta1Example, GivesTheDocumentedMessage) {
  EXPECT_EQ(Outcome(GetParam().document), GetParam().message) << GetParam().document;
}

// GoogleTest accepts letters, digits and underscores in these names, so other characters become
// underscores one for one. "no storage version, empty stored list" turns into
// no_storage_version__empty_stored_list, with two underscores for the comma and the space.
std::string TestName(const testing::TestParamInfo<Example>& info) {
  std::string n;
  // The cast is needed because isalnum is undefined for negative values, which a plain char can
  // hold for bytes outside ASCII.
  for (const char* c = info.param.name; *c; ++c) n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return n;
}

// ValuesIn copies the entries, so the temporary vector may go away after this line. The first
// entry runs as Documented/V1Example.GivesTheDocumentedMessage/base_document, which is the form to
// use in a test filter.
INSTANTIATE_TEST_SUITE_P(Documented, V1Example, testing::ValuesIn(V1Examples()), TestName);
INSTANTIATE_TEST_SUITE_P(Documented, V1beta1Example, testing::ValuesIn(V1beta1Examples()), TestName);

}  // namespace
}  // namespace zuziradi::kube
