// One table per rule group: a CRD document, read through the whole intake,
// and the exact problems reported (without the common message prefix; ""
// when the CRD is accepted).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kube/crd_builder.hpp"
#include "kube/crd_intake.hpp"

namespace zuziradi::kube {
namespace {

using fixtures::CRDDocument;
using fixtures::kDns1035;

// Turns small CRD documents into problem text and compares that text exactly. Each test builds a
// table of rows: the helpers start from a fixture document and replace the part under test, and
// the result converts to the string stored in the row. Check passes every row to Problems, which
// picks the extractor for the API version, runs it and strips the message prefix. Rows share only
// constants, so they can be added or moved freely, but the order of the problems inside one row is
// part of the comparison.
struct Case {
  std::string name;
  std::string document;
  // One problem stands bare; two or more are joined with commas inside one pair of brackets.
  std::string problems;
};

// Returns the part of the error message that the rows compare. An accepted document gives an empty
// string, so when a rule becomes stricter, a row expecting "" fails with the new problem in its
// output.
std::string Problems(const std::string& doc) {
  // The version is found by a plain search of the whole text, so a v1 row must not contain this
  // string anywhere, not even in an annotation, or the v1beta1 extractor reads it.
  const bool v1beta1 = doc.find("apiextensions.k8s.io/v1beta1") != std::string::npos;
  auto result = v1beta1 ? ExtractV1beta1CRD(doc) : ExtractV1CRD(doc);
  if (result.ok()) return "";
  const std::string prefix = "invalid CustomResourceDefinition: ";
  const std::string& m = result.error().message();
  // rfind from position 0 only matches a message that begins with the prefix. Any other failure
  // keeps its whole message behind a marker, so it cannot pass for a validation problem or for an
  // accepted document.
  return m.rfind(prefix, 0) == 0 ? m.substr(prefix.size()) : "(other failure) " + m;
}

// Each call gives a fresh document, so the changes one row makes are not seen by the next.
CRDDocument V1() { return CRDDocument::V1(); }
CRDDocument V1beta1() { return CRDDocument::V1beta1(); }

// A v1 CRD whose schema has the property spec with the given flow schema.
CRDDocument V1Spec(const std::string& spec) { return V1().Schema("{type: object, properties: {spec: " + spec + "}}"); }

// A v1 CRD with one version whose schema is just an object.
CRDDocument V1Object() { return V1().Schema("{type: object}"); }

// Shared by names, groups, label key prefixes and webhook path segments, which report the same
// rule. Rows put their own lead-in before it, such as "segment[0]: ". The doubled backslash is a
// C++ escape; the message has a single one.
const std::string kSub =
    "a lowercase RFC 1123 subdomain must consist of lower case alphanumeric characters, '-' or '.', and must start and "
    "end with an alphanumeric character (e.g. 'example.com', regex used for validation is "
    "'[a-z0-9]([-a-z0-9]*[a-z0-9])?(\\.[a-z0-9]([-a-z0-9]*[a-z0-9])?)*')";
// Schema problems of a v1 document with one version appear under this path, although v1 keeps
// schemas per version. Schemas that differ between versions stay under spec.versions[i].schema, as
// the last row of the Versions test shows.
const std::string kS = "spec.validation.openAPIV3Schema";
// Path of the property that V1Spec fills. Nested problems append to it: keywords follow a dot and
// property names stand in brackets, as in .items.properties[a].type.
const std::string kP = "spec.validation.openAPIV3Schema.properties[spec]";

void Check(const std::vector<Case>& cases) {
  // EXPECT_EQ does not stop at a failure, so one run shows all the rows that a rule change
  // affects. Name and document are printed because the source line is the same for every row.
  for (const auto& c : cases) EXPECT_EQ(Problems(c.document), c.problems) << c.name << "\n" << c.document;
}

// Besides the general rules for object metadata, the name must be the plural, a dot and the group.
// Rows about something else therefore repeat the valid name widgets.example.com, or they would
// report a name problem too.
TEST(Rules, Metadata) {
  // The limit of 262144 bytes covers keys and values together. Two bytes are held back, one for
  // the key a and one for the character a row adds: 262142 with "x" and the key makes exactly
  // 262144 and passes, "xy" makes 262145 and fails.
  const std::string big(262144 - 1 - 1, 'x');
  // The upper-case name breaks two rules: Widgets fails the subdomain pattern and also differs
  // from the plural widgets. For labels the path stays metadata.labels without the key, and the
  // quoted value shows whether the key or the value is bad. The finalizer row quotes the whole
  // list, as the problem is the pair and not one entry. The managed fields entry has no fieldsType
  // either, but only the missing operation is reported.
  Check({
      {"upper-case name", V1().Metadata("{name: Widgets.example.com}"),
       "[metadata.name: Invalid value: \"Widgets.example.com\": " + kSub +
           ", metadata.name: Invalid value: \"Widgets.example.com\": must be spec.names.plural+\".\"+spec.group]"},
      {"namespace is ignored", V1().Metadata("{name: widgets.example.com, namespace: default}"), ""},
      {"bad label key prefix", V1().Metadata("{name: widgets.example.com, labels: {Ex.com/a: x}}"),
       "metadata.labels: Invalid value: \"Ex.com/a\": prefix part " + kSub},
      {"bad label value", V1().Metadata("{name: widgets.example.com, labels: {a: -x}}"),
       "metadata.labels: Invalid value: \"-x\": a valid label must be an empty string or consist of alphanumeric "
       "characters, '-', '_' or '.', and must start and end with an alphanumeric character (e.g. 'MyValue',  or "
       "'my_value',  or '12345', regex used for validation is '(([A-Za-z0-9][-A-Za-z0-9_.]*)?[A-Za-z0-9])?')"},
      {"annotations at the size limit", V1().Metadata("{name: widgets.example.com, annotations: {a: " + big + "x}}"), ""},
      {"annotations above the size limit",
       V1().Metadata("{name: widgets.example.com, annotations: {a: " + big + "xy}}"),
       "metadata.annotations: Too long: must have at most 262144 bytes"},
      {"negative generation", V1().Metadata("{name: widgets.example.com, generation: -1}"),
       "metadata.generation: Invalid value: -1: must be greater than or equal to 0"},
      {"both deletion finalizers", V1().Metadata("{name: widgets.example.com, finalizers: [orphan, foregroundDeletion]}"),
       "metadata.finalizers: Invalid value: []string{\"orphan\", \"foregroundDeletion\"}: finalizer orphan and "
       "foregroundDeletion cannot be both set"},
      // Keys are checked lower-cased as Go's strings.ToLower does it: U+0130
      // becomes "i".
      {"annotation key lower-cased by Unicode rules",
       V1().Metadata("{name: widgets.example.com, annotations: {example.com/\u0130d: x}}"), ""},
      {"managed fields without operation", V1().Metadata("{name: widgets.example.com, managedFields: [{manager: m}]}"),
       "metadata.managedFields[0].operation: Invalid value: \"\": must be `Apply` or `Update`"},
  });
}

// A cluster-scoped CRD in the protected group x.k8s.io with this approval
// annotation (a flow-style value).
CRDDocument Protected(const std::string& approval) {
  // Name and group change together, since a name that does not end in the group would add a
  // metadata.name problem to each row. The approval text is put into the flow mapping as it
  // stands, so the caller supplies any quotes, as the URL row does.
  return V1Object()
      .Metadata("{name: widgets.x.k8s.io, annotations: {api-approved.kubernetes.io: " + approval + "}}")
      .Group("x.k8s.io")
      .Scope("Cluster");
}

// Besides single rules, this fixes the order of the rule groups: metadata, spec, status, the
// approval annotation and at last the v1 rule on preserveUnknownFields. As the text is compared as
// a whole, moving a check within the validator breaks the row on the order even if each problem is
// still found.
TEST(Rules, SpecBasics) {
  // With preserveUnknownFields true and a default present, the field is reported twice: first
  // because defaults need it false, and at the end because v1 does not allow true at all. The
  // default counts although it lies under allOf, where it is itself forbidden. In the upper-case
  // group row name and group agree, so the name has just its pattern problem and no mismatch. In
  // the order row v1 is an existing version, so only the stored version at index 1 is reported.
  Check({
      {"group with upper case",
       V1Object().Metadata("{name: widgets.Example.com}").Group("Example.com").Scope("Cluster"),
       "[metadata.name: Invalid value: \"widgets.Example.com\": " + kSub + ", spec.group: Invalid value: \"Example.com\": " + kSub + "]"},
      {"default under allOf while unknown fields are kept",
       V1Spec("{type: object, allOf: [{properties: {a: {default: 1}}}]}").SpecFields("preserveUnknownFields: true"),
       "[spec.preserveUnknownFields: Invalid value: true: must be false in order to use defaults in the schema, " + kP +
           ".allOf[0].properties[a].default: Forbidden: must be undefined to be structural, spec.preserveUnknownFields: "
           "Invalid value: true: cannot set to true, set x-preserve-unknown-fields to true in spec.versions[*].schema instead]"},
      {"order of the rule groups",
       V1Object()
           .Metadata("{name: wrong.widgets.k8s.io}")
           .Group("widgets.k8s.io")
           .Scope("")
           .SpecFields("preserveUnknownFields: true")
           .Status("{storedVersions: [v1, gone]}"),
       "[metadata.name: Invalid value: \"wrong.widgets.k8s.io\": must be spec.names.plural+\".\"+spec.group, spec.scope: "
       "Required value, status.storedVersions[1]: Invalid value: \"gone\": must appear in spec.versions, "
       "metadata.annotations[api-approved.kubernetes.io]: Required value: protected groups must have approval annotation "
       "\"api-approved.kubernetes.io\", see https://github.com/kubernetes/enhancements/pull/1111, "
       "spec.preserveUnknownFields: Invalid value: true: cannot set to true, set x-preserve-unknown-fields to true in "
       "spec.versions[*].schema instead]"},
      {"protected group with an unapproved reason",
       Protected("unapproved, testing"),
       ""},
      {"protected group with a bad approval",
       Protected("yes please"),
       "metadata.annotations[api-approved.kubernetes.io]: Invalid value: \"yes please\": protected groups must have "
       "approval annotation \"api-approved.kubernetes.io\" with either a URL or a reason starting with \"unapproved\", see "
       "https://github.com/kubernetes/enhancements/pull/1111"},
      {"protected group approved by URL",
       Protected("\"https://github.com/kubernetes/kubernetes/pull/1\""),
       ""},
  });
}

// The versions list in Go syntax, with unset optionals as typed nil. Both entries are named v1;
// the second has Storage:false because its row leaves storage out. A field added to the dump of a
// version must be added here as well, twice.
const std::string kTwoVersionsDump =
    "[]apiextensions.CustomResourceDefinitionVersion{apiextensions.CustomResourceDefinitionVersion{Name:\"v1\", "
    "Served:true, Storage:true, Deprecated:false, DeprecationWarning:(*string)(nil), "
    "Schema:(*apiextensions.CustomResourceValidation)(nil), Subresources:(*apiextensions.CustomResourceSubresources)(nil), "
    "AdditionalPrinterColumns:[]apiextensions.CustomResourceColumnDefinition(nil)}, "
    "apiextensions.CustomResourceDefinitionVersion{Name:\"v1\", Served:true, Storage:false, Deprecated:false, "
    "DeprecationWarning:(*string)(nil), Schema:(*apiextensions.CustomResourceValidation)(nil), "
    "Subresources:(*apiextensions.CustomResourceSubresources)(nil), "
    "AdditionalPrinterColumns:[]apiextensions.CustomResourceColumnDefinition(nil)}}";

// A deprecation warning must be non-empty, printable, at most 256 characters long and set on a
// deprecated version; the rows about it break one of these at a time. A v1beta1 document may give
// just a single version name, which then also serves as the storage version.
TEST(Rules, Versions) {
  // With the single version name removed, nothing fills the versions list. The first row uses this
  // as it is; the duplicate row copies it and adds its own list.
  const CRDDocument v1beta1NoVersion = V1beta1().Version("");
  // No version at all gives two problems, as there is neither a storage version nor a name for the
  // stored versions. The length row uses 257 characters, one too many. The index in the tab row is
  // a byte offset: the accented e takes bytes 0 and 1, so the tab is at 2 although it is the
  // second character. In the last row the schemas differ and are kept apart, so the untyped
  // property a is reported at versions[1].
  Check({
      {"no versions at all", v1beta1NoVersion,
       "[spec.versions: Invalid value: []apiextensions.CustomResourceDefinitionVersion(nil): must have exactly one version "
       "marked as storage version, status.storedVersions: Invalid value: []string(nil): must have at least one stored version]"},
      {"only version given", V1beta1(), ""},
      {"duplicate version names",
       CRDDocument(v1beta1NoVersion).Versions("- {name: v1, served: true, storage: true}\n- {name: v1, served: true}"),
       "spec.versions: Invalid value: " + kTwoVersionsDump + ": must contain unique version names"},
      {"deprecation warning without deprecated", V1().VersionFields("deprecationWarning: old"),
       "spec.versions[0].deprecationWarning: Invalid value: \"old\": can only be set for deprecated versions"},
      {"deprecation warning too long", V1().VersionFields("deprecated: true\ndeprecationWarning: " + std::string(257, 'w')),
       "spec.versions[0].deprecationWarning: Invalid value: \"" + std::string(257, 'w') + "\": must be <= 256 characters long"},
      {"deprecation warning empty", V1().VersionFields("deprecated: true\ndeprecationWarning: \"\""),
       "spec.versions[0].deprecationWarning: Invalid value: \"\": must not be an empty string"},
      {"deprecation warning with a tab", V1().VersionFields("deprecated: true\ndeprecationWarning: \"\u00e9\\tx\""),
       "spec.versions[0].deprecationWarning: Invalid value: \"\u00e9\\tx\": must only contain printable UTF-8 characters; "
       "non-printable character found at index 2"},
      {"two versions with different schemas are kept per version",
       V1().Versions("- {name: v1, served: true, storage: true, schema: {openAPIV3Schema: {type: object}}}\n"
                     "- {name: v2, served: true, storage: false, schema: {openAPIV3Schema: {type: object, properties: {a: {}}}}}"),
       "spec.versions[1].schema.openAPIV3Schema.properties[a].type: Required value: must not be empty for specified object fields"},
  });
}

// Names left out are derived from the kind before the checks run, the singular as the kind in
// lower case. A bad or missing kind is therefore also reported for names that the document does
// not contain.
TEST(Rules, NamesAndStatus) {
  // Wid_get gives the singular wid_get, so the underscore is reported twice; listKind is given and
  // valid. Without a kind nothing can be derived, so singular, kind and listKind are all reported
  // as required. Among the stored versions v1 exists, old2 is at 1 and 3 and old1 at 2: each
  // missing name is reported once, old2 with its last index, which gives [2] for old1 and then [3]
  // for old2.
  Check({
      {"kind with underscore",
       V1beta1().Names("{plural: widgets, kind: Wid_get, listKind: WidgetList}"),
       "[spec.names.singular: Invalid value: \"wid_get\": " + kDns1035 +
           ", spec.names.kind: Invalid value: \"Wid_get\": may have mixed case, but should otherwise match: " + kDns1035 + "]"},
      {"listKind equal to kind in the accepted names", V1().Status("{acceptedNames: {kind: Widget, listKind: Widget}}"),
       "status.acceptedNames.listKind: Invalid value: \"Widget\": kind and listKind may not be the same"},
      // The Kelvin sign lower-cases to "k", for the check and the defaulted
      // singular alike.
      {"kind lower-cased by Unicode rules", V1beta1().Names("{plural: widgets, kind: \u212Aind}"), ""},
      {"empty short name",
       V1beta1().Names("{plural: widgets, kind: Widget, shortNames: [\"\"]}"),
       "spec.names.shortNames[0]: Invalid value: \"\": " + kDns1035},
      {"missing kind",
       V1beta1().Names("{plural: widgets}"),
       "[spec.names.singular: Required value, spec.names.kind: Required value, spec.names.listKind: Required value]"},
      {"stale stored versions", V1().Status("{storedVersions: [v1, old2, old1, old2]}"),
       "[status.storedVersions[2]: Invalid value: \"old1\": must appear in spec.versions, status.storedVersions[3]: "
       "Invalid value: \"old2\": must appear in spec.versions]"},
  });
}

// With one version, problems of its subresources and columns are placed directly under spec and
// not under spec.versions[0]. The column path is written jsonPath in the documents but reported as
// JSONPath.
TEST(Rules, SubresourcesAndColumns) {
  // A path of .spec alone is not under .spec, which needs a further part; .status.replicas has one
  // and passes. The label selector may lie under .spec or .status, so .metadata.labels fails. A
  // path without the leading dot gets just that problem and none about its parent, so
  // status.replicas is reported once. The column with neither name nor dot gives two problems, the
  // name first. A filter expression with brackets, quotes and == still counts as a simple path.
  Check({
      {"scale paths",
       V1().VersionFields(
           "subresources: {scale: {specReplicasPath: .spec, statusReplicasPath: .status.replicas, labelSelectorPath: .metadata.labels}}"),
       "[spec.subresources.scale.specReplicasPath: Invalid value: \".spec\": should be a json path under .spec, "
       "spec.subresources.scale.labelSelectorPath: Invalid value: \".metadata.labels\": should be a json path under either .spec or .status]"},
      {"scale paths missing and relative", V1().VersionFields("subresources: {scale: {statusReplicasPath: status.replicas}}"),
       "[spec.subresources.scale.specReplicasPath: Required value, spec.subresources.scale.statusReplicasPath: Invalid "
       "value: \"status.replicas\": must be a simple json path starting with .]"},
      {"column without type", V1().VersionFields("additionalPrinterColumns: [{name: A, jsonPath: .x}]"),
       "spec.additionalPrinterColumns[0].type: Required value: must be one of boolean,date,integer,number,string"},
      {"column format", V1().VersionFields("additionalPrinterColumns: [{name: A, type: string, format: uri, jsonPath: .x}]"),
       "spec.additionalPrinterColumns[0].format: Invalid value: \"uri\": must be one of "
       "byte,date,date-time,double,float,int32,int64,password"},
      {"column without path", V1().VersionFields("additionalPrinterColumns: [{name: A, type: string}]"),
       "spec.additionalPrinterColumns[0].JSONPath: Required value"},
      {"column path without dot", V1().VersionFields("additionalPrinterColumns: [{type: string, jsonPath: x}]"),
       "[spec.additionalPrinterColumns[0].name: Required value, spec.additionalPrinterColumns[0].JSONPath: Invalid value: "
       "\"x\": must be a simple json path starting with .]"},
      {"column filter path", V1().VersionFields(
           "additionalPrinterColumns: [{name: R, type: string, jsonPath: '.status.conditions[?(@.type==\"Ready\")].status'}]"), ""},
  });
}

// The argument is a flow-style mapping in the v1 layout, with conversionReviewVersions and
// clientConfig under webhook. Problems use a flatter layout without that level:
// spec.conversion.webhookClientConfig and spec.conversion.conversionReviewVersions.
CRDDocument Webhook(const std::string& webhook) {
  return V1().SpecFields("conversion: {strategy: Webhook, webhook: " + webhook + "}");
}

// A valid webhook has exactly one of url and service and at least one review version out of v1 and
// v1beta1. Rows about one part fill in the others with plain valid values, so that nothing else is
// reported.
TEST(Rules, Conversion) {
  const std::string url = "spec.conversion.webhookClientConfig.url";
  const std::string path = "spec.conversion.webhookClientConfig.service.path";
  // Ends the problems about the scheme, the host and a url that cannot be parsed, but not those
  // about user information, query or fragment.
  const std::string form = "; desired format: https://host[/path]";
  // Only the path differs between the rows built here, so their problems can only be about the
  // path. No port is given, so they also rely on its default.
  auto service = [](const std::string& p) {
    return Webhook("{conversionReviewVersions: [v1], clientConfig: {service: {namespace: a, name: b, path: \"" + p + "\"}}}");
  };
  // A url with no scheme is read as a path, so svc.ns.svc/convert has an empty scheme and an empty
  // host and gives two problems. The http row reports scheme, fragment and query in that order,
  // although the query comes first in the url. Segments of a service path count from 0 after the
  // first slash: /a//b splits into a, an empty one and b, so index 1 is reported, while the empty
  // end of /convert/ is allowed. The last row does not set preserveUnknownFields, which v1beta1
  // then takes as true.
  Check({
      {"empty conversion", V1().SpecFields("conversion: {}"), "spec.conversion.strategy: Required value"},
      {"lower-case none", V1().SpecFields("conversion: {strategy: none}"),
       "spec.conversion.strategy: Unsupported value: \"none\": supported values: \"None\", \"Webhook\""},
      {"webhook settings with strategy None",
       V1().SpecFields(
           "conversion: {strategy: None, webhook: {conversionReviewVersions: [v1], clientConfig: {url: \"https://x\"}}}"),
       "[spec.conversion.webhookClientConfig: Forbidden: should not be set when strategy is not set to Webhook, "
       "spec.conversion.conversionReviewVersions: Forbidden: should not be set when strategy is not set to Webhook]"},
      {"url and service", Webhook("{conversionReviewVersions: [v1], clientConfig: {url: \"https://x\", service: {namespace: a, name: b, port: 443}}}"),
       "spec.conversion.webhookClientConfig: Required value: exactly one of url or service is required"},
      {"url with http, query and fragment", Webhook("{conversionReviewVersions: [v1], clientConfig: {url: \"http://h/p?q=1#f\"}}"),
       "[" + url + ": Invalid value: \"http\": 'https' is the only allowed URL scheme" + form + ", " + url +
           ": Invalid value: \"f\": fragments are not permitted in the URL, " + url +
           ": Invalid value: \"q=1\": query parameters are not permitted in the URL]"},
      {"url with user", Webhook("{conversionReviewVersions: [v1], clientConfig: {url: \"https://u:p@h/\"}}"),
       url + ": Invalid value: \"u:p\": user information is not permitted in the URL"},
      {"url without scheme", Webhook("{conversionReviewVersions: [v1], clientConfig: {url: \"svc.ns.svc/convert\"}}"),
       "[" + url + ": Invalid value: \"\": 'https' is the only allowed URL scheme" + form + ", " + url +
           ": Invalid value: \"\": host must be provided" + form + "]"},
      {"url with a space", Webhook("{conversionReviewVersions: [v1], clientConfig: {url: \"https://a b\"}}"),
       url + ": Required value: url must be a valid URL: parse \"https://a b\": invalid character \" \" in host name" + form},
      {"service path //", service("//"), path + ": Invalid value: \"//\": segment[0] may not be empty"},
      {"service path without slash", service("convert"), path + ": Invalid value: \"convert\": must start with a '/'"},
      {"service path with an empty segment", service("/a//b"), path + ": Invalid value: \"/a//b\": segment[1] may not be empty"},
      {"service path upper case", service("/A"), path + ": Invalid value: \"/A\": segment[0]: " + kSub},
      {"service path with one trailing slash", service("/convert/"), ""},
      {"service without port (defaulted to 443)",
       Webhook("{conversionReviewVersions: [v1], clientConfig: {service: {namespace: system, name: webhook-service, path: /convert}}}"), ""},
      {"service port out of range",
       Webhook("{conversionReviewVersions: [v1], clientConfig: {service: {namespace: system, name: s, port: 70000}}}"),
       "spec.conversion.webhookClientConfig.service.port: Invalid value: 70000: port is not valid: must be between 1 and 65535, inclusive"},
      {"service without name and namespace", Webhook("{conversionReviewVersions: [v1], clientConfig: {service: {port: 443}}}"),
       "[spec.conversion.webhookClientConfig.service.name: Required value: service name is required, "
       "spec.conversion.webhookClientConfig.service.namespace: Required value: service namespace is required]"},
      {"duplicate review version", Webhook("{conversionReviewVersions: [v1, v1], clientConfig: {url: \"https://x\"}}"),
       "spec.conversion.conversionReviewVersions[1]: Invalid value: \"v1\": duplicate version"},
      {"unknown review version", Webhook("{conversionReviewVersions: [v2], clientConfig: {url: \"https://x\"}}"),
       "spec.conversion.conversionReviewVersions: Invalid value: []string{\"v2\"}: must include at least one of v1, v1beta1"},
      {"v1beta1 webhook keeps unknown fields",
       V1beta1()
           .Version("")
           .Versions("- {name: v1, served: true, storage: true}\n- {name: v1alpha1, served: true, storage: false}")
           .SpecFields("conversion:\n  strategy: Webhook\n  webhookClientConfig:\n"
                       "    service: {namespace: system, name: webhook-service, path: /convert}"),
       "spec.conversion.strategy: Invalid value: \"Webhook\": must be None if spec.preserveUnknownFields is true"},
  });
}

// Unsupported keywords are reported where they stand, also inside allOf. Being present is enough:
// an empty dependencies mapping and additionalItems: false are both refused. The v1beta1 rows
// leave out the root type, which a v1 schema must have, and still report nothing about it.
TEST(Rules, SchemaWalk) {
  // Used by a v1 and a v1beta1 row. In v1 it is the second of two problems, since null is also
  // missing from the list of supported types. v1beta1 does not apply that list, which is why int
  // passes there.
  const std::string typeNull = kP + ".type: Forbidden: type cannot be set to null, use nullable as an alternative";
  // Next to properties, additionalProperties is refused as a schema but allowed as true. An
  // enabled status subresource adds its own root rules, so the root type array is reported twice,
  // first by them and then by the rule for every root. With additionalProperties at such a root
  // the whole schema is printed; the one pointer that is not nil is the field that breaks the
  // rule. A default under additionalProperties in the root metadata gives a second problem, as
  // that schema also holds more than name and generateName.
  Check({
      {"id", V1Spec("{type: object, id: x}"), kP + ".id: Forbidden: id is not supported"},
      {"additionalItems", V1Spec("{type: array, items: {type: string}, additionalItems: false}"),
       kP + ".additionalItems: Forbidden: additionalItems is not supported"},
      {"patternProperties", V1Spec("{type: object, patternProperties: {'^a': {type: string}}}"),
       kP + ".patternProperties: Forbidden: patternProperties is not supported"},
      {"definitions", V1Spec("{type: object, definitions: {a: {type: string}}}"),
       kP + ".definitions: Forbidden: definitions is not supported"},
      {"empty dependencies", V1Spec("{type: object, dependencies: {}}"), kP + ".dependencies: Forbidden: dependencies is not supported"},
      {"$ref", V1Spec("{type: object, $ref: '#/x'}"), kP + ".$ref: Forbidden: $ref is not supported"},
      {"items as a list", V1Spec("{type: array, items: [{type: string}]}"),
       kP + ".items: Forbidden: items must be a schema object and not an array"},
      {"keyword inside allOf", V1Spec("{type: object, allOf: [{id: x}]}"), kP + ".allOf[0].id: Forbidden: id is not supported"},
      {"type null in v1", V1Spec("{type: \"null\"}"),
       "[" + kP + ".type: Unsupported value: \"null\": supported values: \"array\", \"boolean\", \"integer\", \"number\", "
       "\"object\", \"string\", " + typeNull + "]"},
      {"type null in v1beta1", V1beta1().Schema("{properties: {spec: {type: \"null\"}}}"), typeNull},
      {"type int in v1", V1Spec("{type: int}"),
       kP + ".type: Unsupported value: \"int\": supported values: \"array\", \"boolean\", \"integer\", \"number\", \"object\", \"string\""},
      {"type int in v1beta1", V1beta1().Schema("{properties: {spec: {type: int}}}"), ""},
      {"root nullable", V1().Schema("{type: object, nullable: true}"), kS + ".nullable: Forbidden: nullable cannot be true at the root"},
      {"additionalProperties beside properties", V1Spec("{type: object, properties: {size: {type: integer}}, additionalProperties: {type: string}}"),
       kP + ".additionalProperties: Forbidden: additionalProperties and properties are mutual exclusive"},
      {"additionalProperties true beside properties", V1Spec("{type: object, properties: {size: {type: integer}}, additionalProperties: true}"), ""},
      {"status-enabled root of type array", V1().Schema("{type: array, items: {type: string}}").VersionFields("subresources: {status: {}}"),
       "[" + kS + ".type: Invalid value: \"array\": only \"object\" is allowed as the type at the root of the schema if the "
       "status subresource is enabled, " + kS + ".type: Invalid value: \"array\": must be object at the root]"},
      {"status-enabled root with additionalProperties", V1()
           .Schema("{type: object, additionalProperties: {type: string}}")
           .VersionFields("subresources: {status: {}}"),
       "[" + kS + ": Invalid value: apiextensions.JSONSchemaProps{ID:\"\", Schema:\"\", Ref:(*string)(nil), Description:\"\", "
       "Type:\"object\", Nullable:false, Format:\"\", Title:\"\", Default:(*apiextensions.JSON)(nil), Maximum:(*float64)(nil), "
       "ExclusiveMaximum:false, Minimum:(*float64)(nil), ExclusiveMinimum:false, MaxLength:(*int64)(nil), "
       "MinLength:(*int64)(nil), Pattern:\"\", MaxItems:(*int64)(nil), MinItems:(*int64)(nil), UniqueItems:false, "
       "MultipleOf:(*float64)(nil), Enum:[]apiextensions.JSON(nil), MaxProperties:(*int64)(nil), MinProperties:(*int64)(nil), "
       "Required:[]string(nil), Items:(*apiextensions.JSONSchemaPropsOrArray)(nil), AllOf:[]apiextensions.JSONSchemaProps(nil), "
       "OneOf:[]apiextensions.JSONSchemaProps(nil), AnyOf:[]apiextensions.JSONSchemaProps(nil), "
       "Not:(*apiextensions.JSONSchemaProps)(nil), Properties:map[string]apiextensions.JSONSchemaProps(nil), "
       "AdditionalProperties:(*apiextensions.JSONSchemaPropsOrBool)(0xc000000000), "
       "PatternProperties:map[string]apiextensions.JSONSchemaProps(nil), Dependencies:apiextensions.JSONSchemaDependencies(nil), "
       "AdditionalItems:(*apiextensions.JSONSchemaPropsOrBool)(nil), Definitions:apiextensions.JSONSchemaDefinitions(nil), "
       "ExternalDocs:(*apiextensions.ExternalDocumentation)(nil), Example:(*apiextensions.JSON)(nil), "
       "XPreserveUnknownFields:(*bool)(nil), XEmbeddedResource:false, XIntOrString:false, XListMapKeys:[]string(nil), "
       "XListType:(*string)(nil), XMapType:(*string)(nil)}: only [Description Type Format Title Maximum ExclusiveMaximum "
       "Minimum ExclusiveMinimum MaxLength MinLength Pattern MaxItems MinItems UniqueItems MultipleOf Required Items "
       "Properties ExternalDocs Example XPreserveUnknownFields] fields are allowed at the root of the schema if the status "
       "subresource is enabled, " + kS + ".additionalProperties: Forbidden: must not be used at the root]"},
      {"default under root metadata", V1().Schema("{type: object, properties: {metadata: {type: object, default: {}}}}"),
       kS + ".properties[metadata].default: Forbidden: must not be set in top-level metadata"},
      {"default under additionalProperties in metadata",
       V1().Schema("{type: object, properties: {metadata: {type: object, additionalProperties: {type: string, default: x}}}}"),
       "[" + kS + ".properties[metadata].additionalProperties.default: Forbidden: must not be set inside additionalProperties "
       "applying to object metadata, " + kS + ".properties[metadata]: Forbidden: must not specify anything other than name "
       "and generateName, but metadata is implicitly specified]"},
  });
}

// A key of a map list must be required or have a default in the item schema, so rows about other
// key rules make the key required. Problems about the key list quote all of it, while problems
// about one key's schema are placed at the item property.
TEST(Rules, ListAndMapExtensions) {
  const std::string keys = kP + ".x-kubernetes-list-map-keys";
  // Two missing keys, a and b, give one problem for the whole list and none about being required.
  // Items of a set must be atomic: an object with no map type is refused with the value "null",
  // the same object marked atomic passes, and an inner list fails because its own list type is
  // set. The v1beta1 row has a root without a type, which structural checks would report, so its
  // acceptance shows that they are off.
  Check({
      {"map type on a string", V1Spec("{type: string, x-kubernetes-map-type: atomic}"),
       kP + ".type: Invalid value: \"string\": must be object if x-kubernetes-map-type is specified"},
      {"map type alone does not switch structural checks on",
       V1beta1().Schema("{properties: {spec: {type: object, x-kubernetes-map-type: atomic}}}"), ""},
      {"unknown map type", V1Spec("{type: object, x-kubernetes-map-type: sometimes}"),
       kP + ".x-kubernetes-map-type: Unsupported value: \"sometimes\": supported values: \"atomic\", \"granular\""},
      {"list type on an object", V1Spec("{type: object, x-kubernetes-list-type: set}"),
       kP + ".type: Invalid value: \"object\": must be array if x-kubernetes-list-type is specified"},
      {"map list without keys", V1Spec("{type: array, x-kubernetes-list-type: map, items: {type: object}}"),
       keys + ": Required value: must not be empty if x-kubernetes-list-type is map"},
      {"keys without list type", V1Spec("{type: array, x-kubernetes-list-map-keys: [a], items: {type: object, required: [a], properties: {a: {type: string}}}}"),
       kP + ".x-kubernetes-list-type: Required value: must be map if x-kubernetes-list-map-keys is non-empty"},
      {"missing keys reported once", V1Spec("{type: array, x-kubernetes-list-type: map, x-kubernetes-list-map-keys: [a, b], items: {type: object, properties: {c: {type: string}}}}"),
       keys + ": Invalid value: []string{\"a\", \"b\"}: entries must all be names of item properties"},
      {"duplicate keys", V1Spec("{type: array, x-kubernetes-list-type: map, x-kubernetes-list-map-keys: [a, a], items: {type: object, required: [a], properties: {a: {type: string}}}}"),
       keys + ": Invalid value: []string{\"a\", \"a\"}: must not contain duplicate entries"},
      {"object-typed key", V1Spec("{type: array, x-kubernetes-list-type: map, x-kubernetes-list-map-keys: [a], items: {type: object, required: [a], properties: {a: {type: object}}}}"),
       kP + ".items.properties[a].type: Invalid value: \"object\": must be a scalar type if parent array's x-kubernetes-list-type is map"},
      {"nullable key", V1Spec("{type: array, x-kubernetes-list-type: map, x-kubernetes-list-map-keys: [a], items: {type: object, required: [a], properties: {a: {type: string, nullable: true}}}}"),
       kP + ".items.properties[a].nullable: Forbidden: this property is in x-kubernetes-list-map-keys, so it cannot be nullable"},
      {"defaulted key", V1Spec("{type: array, x-kubernetes-list-type: map, x-kubernetes-list-map-keys: [a], items: {type: object, properties: {a: {type: string, default: x}}}}"), ""},
      {"nullable set items", V1Spec("{type: array, x-kubernetes-list-type: set, items: {type: string, nullable: true}}"),
       kP + ".items.nullable: Forbidden: cannot be nullable when x-kubernetes-list-type is set"},
      {"set of granular objects", V1Spec("{type: array, x-kubernetes-list-type: set, items: {type: object}}"),
       kP + ".items.x-kubernetes-map-type: Invalid value: \"null\": must be atomic as item of a list with x-kubernetes-list-type=set"},
      {"set of atomic objects", V1Spec("{type: array, x-kubernetes-list-type: set, items: {type: object, x-kubernetes-map-type: atomic}}"), ""},
      {"set of map lists", V1Spec("{type: array, x-kubernetes-list-type: set, items: {type: array, x-kubernetes-list-type: set, items: {type: string}}}"),
       kP + ".items.x-kubernetes-list-type: Invalid value: \"set\": must be atomic as item of a list with x-kubernetes-list-type=set"},
      {"unknown list type", V1Spec("{type: array, x-kubernetes-list-type: bag, items: {type: string}}"),
       kP + ".x-kubernetes-list-type: Unsupported value: \"bag\": supported values: \"atomic\", \"set\", \"map\""},
  });
}

// These checks run for v1 documents; the v1beta1 rows pass with the same pattern and $schema that
// v1 refuses. Some rules hold for the root only, such as the one that a property named in a branch
// must also exist outside it, so a similar schema under spec can pass.
TEST(Rules, Structural) {
  // The int-or-string pattern is accepted directly in anyOf or in an anyOf inside allOf. A
  // description in one branch breaks the match, so the types of both branches are refused as well
  // and three problems follow. At the root, status occurs in allOf but not in properties and is
  // reported; x below spec is not. $schema is reported when nothing else is wrong: next to
  // uniqueItems it is left out. In the root metadata even an empty required list counts as
  // something specified.
  Check({
      {"array items without items", V1Spec("{type: array, items: {type: array}}"),
       kP + ".items.items: Required value: must be specified"},
      {"array item without type", V1Spec("{type: array, items: {description: x}}"),
       kP + ".items.type: Required value: must not be empty for specified array items"},
      {"root additionalProperties", V1().Schema("{type: object, additionalProperties: {type: string}}"),
       kS + ".additionalProperties: Forbidden: must not be used at the root"},
      {"embedded resource without properties", V1Spec("{type: object, x-kubernetes-embedded-resource: true}"),
       kP + ".properties: Required value: must not be empty if x-kubernetes-embedded-resource is true without "
            "x-kubernetes-preserve-unknown-fields"},
      {"embedded resource keeping unknown fields", V1Spec("{type: object, x-kubernetes-embedded-resource: true, x-kubernetes-preserve-unknown-fields: true}"), ""},
      {"embedded resource with a bad kind", V1Spec("{type: object, x-kubernetes-embedded-resource: true, properties: {kind: {type: integer}}}"),
       kP + ".properties[kind].type: Invalid value: \"integer\": must be string"},
      {"int-or-string keeping unknown fields", V1Spec("{x-kubernetes-int-or-string: true, x-kubernetes-preserve-unknown-fields: true}"),
       kP + ".x-kubernetes-preserve-unknown-fields: Invalid value: true: must be false if x-kubernetes-int-or-string is true"},
      {"int-or-string pattern", V1Spec("{x-kubernetes-int-or-string: true, anyOf: [{type: integer}, {type: string}]}"), ""},
      {"int-or-string pattern inside allOf",
       V1Spec("{x-kubernetes-int-or-string: true, allOf: [{anyOf: [{type: integer}, {type: string}]}, {pattern: '^a'}]}"), ""},
      {"int-or-string pattern with a description",
       V1Spec("{x-kubernetes-int-or-string: true, anyOf: [{type: integer, description: d}, {type: string}]}"),
       "[" + kP + ".anyOf[0].description: Forbidden: must be empty to be structural, " + kP +
           ".anyOf[0].type: Forbidden: must be empty to be structural, " + kP + ".anyOf[1].type: Forbidden: must be empty to be structural]"},
      {"allOf with type and description", V1Spec("{type: object, allOf: [{type: object, description: x}]}"),
       "[" + kP + ".allOf[0].description: Forbidden: must be empty to be structural, " + kP +
           ".allOf[0].type: Forbidden: must be empty to be structural]"},
      {"metadata in a branch", V1Spec("{type: object, anyOf: [{properties: {metadata: {}}}]}"),
       kP + ".anyOf[0].properties[metadata]: Forbidden: must not be specified in a nested context"},
      {"root branch names an unknown property",
       V1().Schema("{type: object, properties: {spec: {type: object}}, allOf: [{properties: {status: {}}}]}"),
       kS + ".properties[status]: Required value: because it is defined in " + kS + ".allOf[0].properties[status]"},
      {"branch below the root is not checked for completeness", V1Spec("{type: object, allOf: [{properties: {x: {}}}]}"), ""},
      {"bad regular expression", V1Spec("{type: string, pattern: '^(?!x)'}"),
       kP + ".pattern: Invalid value: \"^(?!x)\": must be a valid regular expression, but isn't: error parsing regexp: "
            "invalid or unsupported Perl syntax: `(?!`"},
      {"bad regular expression without structural checks", V1beta1().Schema("{properties: {spec: {type: string, pattern: '^(?!x)'}}}"), ""},
      {"$schema", V1().Schema("{type: object, $schema: 'http://json-schema.org/draft-04/schema#'}"),
       kS + ": Invalid value: \"\": OpenAPIV3Schema 'schema' is not supported"},
      {"$schema without structural checks", V1beta1().Schema("{$schema: 'http://json-schema.org/draft-04/schema#'}"), ""},
      {"$schema beside another problem", V1().Schema("{type: object, $schema: x, uniqueItems: true}"),
       kS + ".uniqueItems: Forbidden: uniqueItems cannot be set to true since the runtime complexity becomes quadratic"},
      {"root metadata with name and generateName",
       V1().Schema(
           "{type: object, properties: {metadata: {type: object, properties: {name: {type: string, maxLength: 10}, generateName: {type: string}}}}}"), ""},
      {"root metadata with empty required", V1().Schema("{type: object, properties: {metadata: {type: object, required: []}}}"),
       kS + ".properties[metadata]: Forbidden: must not specify anything other than name and generateName, but metadata is implicitly specified"},
  });
}

// A default must survive pruning unchanged and must satisfy its schema. The path names the member
// after .default, and the message repeats that name, as in "a.num in body". For the default itself
// the name is empty, which leaves two spaces before "in body"; they must stay in the expected
// text. A type problem quotes the JSON type found and not the value, so x is reported as "string".
TEST(Rules, Defaults) {
  // The default with a and b has two properties for a limit of 1 and is reported with the limit;
  // the list with one item for a minimum of 2 is reported with its length. Both print 1. Enum
  // objects print as JSON with sorted keys and escaped angle brackets and are then quoted, hence
  // the many backslashes. Under additionalProperties: false the scalar a: 1 is not pruned and
  // gives one problem, while a: {b: 1} is pruned and gives two. In the last row a structural
  // problem keeps the value 1 from being checked.
  Check({
      {"pruning nested unknown fields",
       V1Spec("{type: object, properties: {a: {type: object, properties: {b: {type: string}}}}, default: {a: {b: x, c: z}}}"),
       kP + ".default: Invalid value: map[string]interface {}{\"a\":map[string]interface {}{\"b\":\"x\", \"c\":\"z\"}}: must not have unknown fields"},
      {"member of the wrong type", V1Spec("{type: object, properties: {num: {type: integer}}, default: {num: x}}"),
       kP + ".default.num: Invalid value: \"string\": num in body must be of type integer: \"string\""},
      {"nested member of the wrong type",
       V1Spec("{type: object, properties: {a: {type: object, properties: {num: {type: integer}}}}, default: {a: {num: x}}}"),
       kP + ".default.a.num: Invalid value: \"string\": a.num in body must be of type integer: \"string\""},
      {"too many properties", V1Spec("{type: object, maxProperties: 1, additionalProperties: {type: string}, default: {a: x, b: y}}"),
       kP + ".default: Invalid value: 1:  in body should have at most 1 properties"},
      {"too few items", V1Spec("{type: array, items: {type: string}, minItems: 2, default: [a]}"),
       kP + ".default: Invalid value: 1:  in body should have at least 2 items"},
      {"enum of numbers", V1Spec("{type: integer, enum: [1, 2], default: 3}"),
       kP + ".default: Unsupported value: 3: supported values: \"1\", \"2\""},
      {"enum of objects", V1Spec("{type: object, x-kubernetes-preserve-unknown-fields: true, enum: [{b: '<1>', a: 1.5}], default: {}}"),
       kP + ".default: Unsupported value: map[string]interface {}{}: supported values: \"{\\\"a\\\":1.5,\\\"b\\\":\\\"\\\\u003c1\\\\u003e\\\"}\""},
      {"int-or-string default of neither type",
       V1Spec("{x-kubernetes-int-or-string: true, anyOf: [{type: integer}, {type: string}], default: true}"),
       "[" + kP + ".default: Invalid value: \"\":  must validate at least one schema (anyOf), " + kP +
           ".default: Invalid value: \"boolean\":  in body must be of type integer: \"boolean\"]"},
      {"int-or-string default", V1Spec("{x-kubernetes-int-or-string: true, anyOf: [{type: integer}, {type: string}], default: 25%}"), ""},
      {"default matching a not branch", V1Spec("{type: string, not: {enum: [x]}, default: x}"),
       kP + ".default: Invalid value: \"\":  must not validate the schema (not)"},
      {"uuid format", V1Spec("{type: string, format: uuid, default: not-a-uuid}"),
       kP + ".default: Invalid value: \"not-a-uuid\":  in body must be of type uuid: \"not-a-uuid\""},
      {"uuid format met", V1Spec("{type: string, format: uuid4, default: 0F8FAD5B-D9CB-469F-A165-70867728950E}"), ""},
      {"enum of strings", V1Spec("{type: string, enum: [a, b], default: c}"),
       kP + ".default: Unsupported value: \"c\": supported values: \"a\", \"b\""},
      {"required member missing", V1Spec("{type: object, required: [a], properties: {a: {type: string}}, default: {}}"),
       kP + ".default.a: Required value"},
      {"below minimum", V1Spec("{type: integer, minimum: 1, default: 0}"),
       kP + ".default: Invalid value: 0:  in body should be greater than or equal to 1"},
      {"exclusive maximum", V1Spec("{type: number, maximum: 1.5, exclusiveMaximum: true, default: 1.5}"),
       kP + ".default: Invalid value: 1.5:  in body should be less than 1.5"},
      {"not a multiple", V1Spec("{type: integer, multipleOf: 3, default: 4}"),
       kP + ".default: Invalid value: 4:  in body should be a multiple of 3"},
      {"pattern", V1Spec("{type: string, pattern: '^a', default: b}"),
       kP + ".default: Invalid value: \"b\":  in body should match '^a'"},
      {"nullable null member", V1Spec("{type: object, properties: {a: {type: string, nullable: true}}, default: {a: null}}"), ""},
      {"null member", V1Spec("{type: object, properties: {a: {type: string}}, default: {a: null}}"),
       kP + ".default.a: Invalid value: \"null\": a in body must be of type string: \"null\""},
      {"kept under preserve-unknown-fields", V1Spec("{type: object, x-kubernetes-preserve-unknown-fields: true, default: {x: 1}}"), ""},
      {"integer satisfies number", V1Spec("{type: number, default: 1}"), ""},
      {"fraction does not satisfy integer", V1Spec("{type: integer, default: 2.5e0}"),
       kP + ".default: Invalid value: \"number\":  in body must be of type integer: \"number\""},
      {"number with a format", V1Spec("{type: integer, format: int32, default: x}"),
       kP + ".default: Invalid value: \"string\":  in body must be of type integer: \"string\""},
      {"string with a format and no type", V1Spec("{x-kubernetes-int-or-string: true, format: int-or-string, default: 25%}"), ""},
      {"bool against a format", V1Spec("{type: string, format: date, default: true}"),
       kP + ".default: Invalid value: \"\":  in body must be of type date: \"\""},
      {"additionalProperties false (scalars are not pruned)", V1Spec("{type: object, additionalProperties: false, default: {a: 1}}"),
       kP + ".default: Invalid value: \"a\": .a in body is a forbidden property"},
      {"additionalProperties false prunes objects", V1Spec("{type: object, additionalProperties: false, default: {a: {b: 1}}}"),
       "[" + kP + ".default: Invalid value: map[string]interface {}{\"a\":map[string]interface {}{\"b\":1}}: must not have unknown fields, " +
           kP + ".default: Invalid value: \"a\": .a in body is a forbidden property]"},
      {"embedded object without kind",
       V1Spec("{type: object, x-kubernetes-embedded-resource: true, x-kubernetes-preserve-unknown-fields: true, default: {apiVersion: v1}}"),
       kP + ".default.kind: Required value: must not be empty"},
      {"embedded object with a numeric kind",
       V1Spec("{type: object, x-kubernetes-embedded-resource: true, x-kubernetes-preserve-unknown-fields: true, default: {apiVersion: v1, kind: 1}}"),
       kP + ".default.kind: Invalid value: 1: must be a string"},
      {"defaults need no value check when a structural rule fails",
       V1Spec("{type: object, properties: {a: {type: array}}, default: {a: 1}}"),
       kP + ".properties[a].items: Required value: must be specified"},
  });
}

}  // namespace
}  // namespace zuziradi::kube
