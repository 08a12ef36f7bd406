// Decoding CRD documents into the v1 and v1beta1 records.
#include <gtest/gtest.h>

#include "kube/crd_builder.hpp"
#include "kube/crd_intake.hpp"

namespace zuziradi::kube {
namespace {

// Follows one value of each shape from the document into the record: text, map, list, boolean,
// nested schema and optional member.
TEST(CRDDecode, V1MembersInDeclarationShape) {
  // The declared type matters: it triggers the builder's conversion to std::string, which writes
  // out the document.
  const std::string document =
      fixtures::CRDDocument::V1().Metadata("{name: widgets.example.com, annotations: {owner: team-a}}");
  auto crd = DecodeV1CRD(document);
  ASSERT_TRUE(crd.ok()) << crd.error().message();
  EXPECT_EQ(crd->APIVersion, "apiextensions.k8s.io/v1");
  EXPECT_EQ(crd->Kind, "CustomResourceDefinition");
  EXPECT_EQ(crd->Metadata.Name, "widgets.example.com");
  EXPECT_EQ(*crd->Metadata.Annotations.find("owner"), "team-a");
  EXPECT_EQ(crd->Spec.Names.ListKind, "WidgetList");
  ASSERT_EQ(crd->Spec.Versions.size(), 1u);
  const auto& v = crd->Spec.Versions[0];
  EXPECT_TRUE(v.Served);
  EXPECT_TRUE(v.Storage);
  ASSERT_TRUE(v.Schema && v.Schema->OpenAPIV3Schema);
  EXPECT_EQ(v.Schema->OpenAPIV3Schema->Type, "object");
  EXPECT_EQ(v.Schema->OpenAPIV3Schema->Properties.find("spec")->XPreserveUnknownFields, true);
  // The builder writes no conversion, and decoding leaves it absent instead of filling in a
  // default strategy.
  EXPECT_FALSE(crd->Spec.Conversion.has_value());
}

// Keys are matched as Go's JSON decoder matches them, ignoring case at every level, from KIND at
// the top down to openapiV3Schema inside a version.
TEST(CRDDecode, KeysMatchWithoutRegardToCase) {
  // v1 columns are "jsonPath"; the v1beta1 spelling lands there too.
  auto crd = DecodeV1CRD(R"(apiVersion: apiextensions.k8s.io/v1
KIND: CustomResourceDefinition
Metadata: {Name: widgets.example.com}
spec:
  Group: example.com
  versions:
  - name: v1
    Schema:
      openapiV3Schema: {type: object}
    additionalPrinterColumns:
    - {name: Age, type: date, JSONPath: .metadata.creationTimestamp}
)");
  ASSERT_TRUE(crd.ok()) << crd.error().message();
  EXPECT_EQ(crd->Kind, "CustomResourceDefinition");
  EXPECT_EQ(crd->Metadata.Name, "widgets.example.com");
  EXPECT_EQ(crd->Spec.Group, "example.com");
  const auto& v = crd->Spec.Versions[0];
  ASSERT_TRUE(v.Schema && v.Schema->OpenAPIV3Schema);
  EXPECT_EQ(v.AdditionalPrinterColumns[0].JSONPath, ".metadata.creationTimestamp");

  // The same holds the other way round: v1beta1 spells the column key JSONPath, and the v1
  // spelling jsonPath fills it too.
  auto beta = DecodeV1beta1CRD(R"(apiVersion: apiextensions.k8s.io/v1beta1
spec:
  PreserveUnknownFields: false
  additionalPrinterColumns:
  - {name: Age, type: date, jsonPath: .metadata.creationTimestamp}
)");
  ASSERT_TRUE(beta.ok()) << beta.error().message();
  EXPECT_EQ(beta->Spec.PreserveUnknownFields, false);
  EXPECT_EQ(beta->Spec.AdditionalPrinterColumns[0].JSONPath, ".metadata.creationTimestamp");
}

// Each decoder knows only the keys of its own API version. The others are dropped without an
// error, even when their value has an odd shape, such as the list of numbers under
// x-kubernetes-validations.
TEST(CRDDecode, UnknownKeysAndOtherVersionsKeysAreIgnored) {
  // spec.version and spec.validation do not exist in v1; webhook does not in v1beta1.
  auto crd = DecodeV1CRD(R"(apiVersion: apiextensions.k8s.io/v1
spec:
  version: v1
  validation: {openAPIV3Schema: {type: object}}
  conversion: {strategy: Webhook, webhookClientConfig: {url: "https://x"}}
  x-kubernetes-validations: [1, 2]
)");
  ASSERT_TRUE(crd.ok()) << crd.error().message();
  // The conversion itself was read, so its strategy is there, but the v1beta1 key
  // webhookClientConfig must not end up as a v1 webhook.
  EXPECT_FALSE(crd->Spec.Conversion->Webhook.has_value());

  auto beta = DecodeV1beta1CRD(R"(apiVersion: apiextensions.k8s.io/v1beta1
spec:
  conversion: {strategy: Webhook, webhook: {clientConfig: {url: "https://x"}}}
)");
  ASSERT_TRUE(beta.ok()) << beta.error().message();
  EXPECT_FALSE(beta->Spec.Conversion->WebhookClientConfig.has_value());
}

// One document that must fail to decode. The name becomes part of the test's name, so it may hold
// only letters, digits and underscores and must be unique in the list. The v1 flag picks the
// decoder, and message is the complete error text.
struct WrongType {
  const char* name;
  bool v1;
  std::string doc;
  std::string message;
};

// The two decoders return results of different types, which a conditional expression cannot
// combine. Reducing both to a Status keeps the error and drops the record.
template <class T>
Status decodeStatus(const Result<T>& r) {
  if (r.ok()) return Ok();
  return r.error();
}

class CRDDecodeWrongType : public ::testing::TestWithParam<WrongType> {};

// The whole message is compared, not a part of it, so a change in its prefix, field path or type
// name fails the case.
TEST_P(CRDDecodeWrongType, NamesTheField) {
  const auto& c = GetParam();
  Status status = c.v1 ? decodeStatus(DecodeV1CRD(c.doc)) : decodeStatus(DecodeV1beta1CRD(c.doc));
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), c.message);
}

// YAML documents carry the extra words "error unmarshaling JSON", while JsonGroup, which starts
// with a brace, goes without them. The path joins the document's keys and gives no list index, as
// in spec.versions.served, and it is preceded by the name of the struct that holds the field. Port
// quotes its number because 1.5 is a number of the wrong sort for an int32; where text or a map is
// wanted, only the word number appears.
INSTANTIATE_TEST_SUITE_P(
    Cases, CRDDecodeWrongType,
    ::testing::Values(
        WrongType{"Group", true, "spec: {group: {a: b}}",
                  "invalid CRD input: error unmarshaling JSON: json: cannot unmarshal object into Go struct field "
                  "CustomResourceDefinitionSpec.spec.group of type string"},
        WrongType{"JsonGroup", true, "{\"spec\": {\"group\": 5}}",
                  "invalid CRD input: json: cannot unmarshal number into Go struct field "
                  "CustomResourceDefinitionSpec.spec.group of type string"},
        WrongType{"Served", true, "spec: {versions: [{name: v1, served: yes-please}]}",
                  "invalid CRD input: error unmarshaling JSON: json: cannot unmarshal string into Go struct field "
                  "CustomResourceDefinitionVersion.spec.versions.served of type bool"},
        WrongType{"Kind", true, "kind: [a]",
                  "invalid CRD input: error unmarshaling JSON: json: cannot unmarshal array into Go struct field "
                  "CustomResourceDefinition.kind of type string"},
        WrongType{"Annotations", true, "metadata: {annotations: [a]}",
                  "invalid CRD input: error unmarshaling JSON: json: cannot unmarshal array into Go struct field "
                  "ObjectMeta.metadata.annotations of type map[string]string"},
        WrongType{"Port", true,
                  "spec: {conversion: {webhook: {clientConfig: {service: {port: 1.5}}}}}",
                  "invalid CRD input: error unmarshaling JSON: json: cannot unmarshal number 1.5 into Go struct field "
                  "ServiceReference.spec.conversion.webhook.clientConfig.service.port of type int32"},
        WrongType{"BetaNames", false, "spec: {names: x}",
                  "invalid CRD input: error unmarshaling JSON: json: cannot unmarshal string into Go struct field "
                  "CustomResourceDefinitionSpec.spec.names of type v1beta1.CustomResourceDefinitionNames"},
        WrongType{"BetaSchemaType", false, "spec: {validation: {openAPIV3Schema: {properties: 5}}}",
                  "invalid CRD input: error unmarshaling JSON: json: cannot unmarshal number into Go struct field "
                  "JSONSchemaProps.spec.validation.openAPIV3Schema.properties of type "
                  "map[string]v1beta1.JSONSchemaProps"},
        WrongType{"V1SchemaType", true,
                  "spec: {versions: [{schema: {openAPIV3Schema: {properties: 5}}}]}",
                  "invalid CRD input: error unmarshaling JSON: json: cannot unmarshal number into Go struct field "
                  "JSONSchemaProps.spec.versions.schema.openAPIV3Schema.properties of type "
                  "map[string]v1.JSONSchemaProps"},
        // JSON cannot hold these numbers: the YAML-to-JSON step fails first.
        WrongType{"NaNDefault", true,
                  "spec: {versions: [{schema: {openAPIV3Schema: {default: [.nan]}}}]}",
                  "invalid CRD input: error converting YAML to JSON: json: unsupported value: NaN"},
        WrongType{"InfMaximum", false, "spec: {validation: {openAPIV3Schema: {maximum: .inf}}}",
                  "invalid CRD input: error converting YAML to JSON: json: unsupported value: +Inf"},
        WrongType{"NotAnObject", true, "just text",
                  "invalid CRD input: error unmarshaling JSON: json: cannot unmarshal string into Go value of type "
                  "v1.CustomResourceDefinition"}),
    [](const auto& info) { return std::string(info.param.name); });

// Input with no document in it is an error, not an empty record.
TEST(CRDDecode, EmptyInputFails) {
  auto crd = DecodeV1CRD("");
  ASSERT_FALSE(crd.ok());
  EXPECT_EQ(crd.error().message(), "invalid CRD input: EOF");
}

// The YAML reader turns numbers and booleans into text for text fields.
TEST(CRDDecode, YamlScalarsFillTextFields) {
  // The 1.0 arrives as "1" because a whole double loses its fraction before it becomes text. This
  // leniency belongs to YAML: the JsonGroup case above refuses the same 5 for the same field.
  auto crd = DecodeV1CRD("spec: {group: 5, versions: [{name: 1.0}, {name: true}]}");
  ASSERT_TRUE(crd.ok()) << crd.error().message();
  EXPECT_EQ(crd->Spec.Group, "5");
  EXPECT_EQ(crd->Spec.Versions[0].Name, "1");
  EXPECT_EQ(crd->Spec.Versions[1].Name, "true");
}

// The second document has a list where the group wants text, so decoding it would fail; success
// shows that it was never decoded. The leading separator does not count as an empty first
// document.
TEST(CRDDecode, OnlyTheFirstDocumentIsRead) {
  auto crd = DecodeV1CRD("---\nspec: {group: first.example.com}\n---\nspec: {group: [not, decoded]}\n");
  ASSERT_TRUE(crd.ok()) << crd.error().message();
  EXPECT_EQ(crd->Spec.Group, "first.example.com");
}

// Go's YAML reader writes the document as JSON before decoding it, so a YAML
// 1.0 reaches Kubernetes as the integer 1; a JSON document keeps its 1.0.
TEST(CRDDecode, YamlWholeDoublesBecomeIntegers) {
  // The text lacks its opening brace, which both calls below add, so the two inputs differ only in
  // what stands before it.
  const std::string body =
      R"("spec": {"versions": [{"schema": {"openAPIV3Schema": {"default": 1.0, "enum": [2.5, 3.0, 1e3]}}}]}})";
  auto fromJson = DecodeV1CRD("{" + body);
  // JSON is also valid YAML, so the same text can go through either reader. The thirty leading
  // spaces have it read as YAML, which the integers below confirm.
  auto fromYaml = DecodeV1CRD(std::string(30, ' ') + "{" + body);
  ASSERT_TRUE(fromJson.ok()) << fromJson.error().message();
  ASSERT_TRUE(fromYaml.ok()) << fromYaml.error().message();

  const auto& js = *fromJson->Spec.Versions[0].Schema->OpenAPIV3Schema;
  EXPECT_TRUE(js.Default->Raw.get()->is_number_float());
  EXPECT_TRUE(js.Enum[1].Raw.get()->is_number_float());

  const auto& ys = *fromYaml->Spec.Versions[0].Schema->OpenAPIV3Schema;
  EXPECT_TRUE(ys.Default->Raw.get()->is_number_integer());
  // Only whole values change kind: 2.5 stays a double, while 3.0 and 1e3 become the integers 3 and
  // 1000.
  EXPECT_TRUE(ys.Enum[0].Raw.get()->is_number_float());
  EXPECT_TRUE(ys.Enum[1].Raw.get()->is_number_integer());
  EXPECT_TRUE(ys.Enum[2].Raw.get()->is_number_integer());
  EXPECT_EQ(ys.Enum[2].Raw.get()->get<std::int64_t>(), 1000);
}

// A null for a member counts as if the key were missing: optional members stay empty and the
// annotations map stays null. This includes a schema's default, so "default: null" cannot be told
// from no default at all.
TEST(CRDDecode, NullsLeaveMembersAbsent) {
  auto crd = DecodeV1CRD(R"(metadata: {creationTimestamp: null, annotations: null}
spec:
  conversion: null
  versions:
  - name: v1
    schema: {openAPIV3Schema: {default: null, enum: [null, 1]}}
)");
  ASSERT_TRUE(crd.ok()) << crd.error().message();
  EXPECT_FALSE(crd->Metadata.CreationTimestamp.has_value());
  EXPECT_TRUE(crd->Metadata.Annotations.isNull());
  EXPECT_FALSE(crd->Spec.Conversion.has_value());
  const auto& s = *crd->Spec.Versions[0].Schema->OpenAPIV3Schema;
  EXPECT_FALSE(s.Default.has_value());
  // Inside a list a null cannot be dropped, since that would change the set of allowed values. It
  // stays as an element whose raw value is empty, and the list keeps both entries.
  ASSERT_EQ(s.Enum.size(), 2u);
  EXPECT_TRUE(s.Enum[0].Raw.empty());
}

}  // namespace
}  // namespace zuziradi::kube
