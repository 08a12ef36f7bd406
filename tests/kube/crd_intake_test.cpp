// Reading CRD documents: flattening, the order of the steps and their messages.
#include <gtest/gtest.h>

#include "kube/crd_builder.hpp"
#include "kube/crd_intake.hpp"
#include "zuziradi/zuziradi.hpp"

namespace zuziradi::kube {
namespace {

using fixtures::CRDDocument;

// A valid v1 CRD with an annotation.
CRDDocument V1Widget() {
  // The name has to be plural, a dot and the group, or validation refuses the document. The
  // builder supplies the rest, and tests override single parts by chaining more calls.
  return CRDDocument::V1().Metadata("{name: widgets.example.com, annotations: {owner: team-a}}");
}

// A valid v1beta1 CRD with a top-level version and schema, and the status of
// a live object.
CRDDocument V1beta1Widget() {
  // Version and Schema set the top-level fields here. A test that wants per-version fields instead
  // passes empty text for them in a later call.
  return CRDDocument::V1beta1()
      .Version("v1alpha1")
      .Schema("{properties: {spec: {properties: {replicas: {type: integer, minimum: 1}}}}}")
      .Status("{acceptedNames: {kind: \"\", plural: \"\"}, conditions: [], storedVersions: []}");
}

// The two entries differ in name and description, so the assertions can tell which one was read.
TEST(ExtractV1CRD, FlattensTheFirstVersion) {
  // The first entry is served but not stored; it still gives version and schema.
  auto record = ExtractV1CRD(V1Widget().Versions(R"(- name: v1alpha1
  served: true
  storage: false
  schema:
    openAPIV3Schema: {type: object, description: first}
- name: v1
  served: true
  storage: true
  schema:
    openAPIV3Schema: {type: object}
)").Text());
  // Stops before the record is dereferenced and prints the reason for the refusal.
  ASSERT_TRUE(record.ok()) << record.error().message();
  EXPECT_EQ(record->Group, "example.com");
  // Position decides, not the storage flag: picking the stored version would give v1 here.
  EXPECT_EQ(record->Version, "v1alpha1");
  EXPECT_EQ(record->Kind, "Widget");
  EXPECT_EQ(record->Plural, "widgets");
  EXPECT_FALSE(record->ClusterScoped);
  EXPECT_EQ(record->Annotations, (Map<std::string>{{"owner", "team-a"}}));
  ASSERT_TRUE(record->Validation);
  EXPECT_EQ(record->Validation->Description, "first");
}

// Calls the conversion directly, because the full extraction would refuse a v1 version without a
// schema. The schema of v2 must not stand in for the missing one of v1.
TEST(V1CRDToInternal, FirstVersionWithoutSchemaGivesNone) {
  auto crd = DecodeV1CRD(R"(spec:
  versions:
  - {name: v1}
  - {name: v2, schema: {openAPIV3Schema: {type: object}}}
)");
  ASSERT_TRUE(crd.ok());
  auto record = V1CRDToInternal(*crd);
  ASSERT_TRUE(record.ok());
  EXPECT_EQ(record->Version, "v1");
  EXPECT_FALSE(record->Validation);
  // Absent annotations stay null and are not turned into an empty map.
  EXPECT_TRUE(record->Annotations.isNull());
}

// Both conversions must agree that only the exact text Cluster means cluster scope. Other
// spellings and the empty string count as namespaced without an error, since no validation runs
// here.
TEST(V1CRDToInternal, ScopeComparesTheExactText) {
  struct Case {
    const char* scope;
    bool cluster;
  };
  // The last scope holds its own quotes, so that the YAML reads as an empty string and not as
  // null.
  for (auto c : {Case{"Cluster", true}, Case{"Namespaced", false}, Case{"cluster", false}, Case{"\"\"", false}}) {
    // The v1 form needs at least one version, because its conversion refuses an empty list. The
    // v1beta1 form below does without.
    auto crd = DecodeV1CRD(std::string("spec: {versions: [{name: v1}], scope: ") + c.scope + "}");
    ASSERT_TRUE(crd.ok());
    EXPECT_EQ(V1CRDToInternal(*crd)->ClusterScoped, c.cluster) << c.scope;
    auto beta = DecodeV1beta1CRD(std::string("spec: {scope: ") + c.scope + "}");
    ASSERT_TRUE(beta.ok());
    EXPECT_EQ(V1beta1CRDToInternal(*beta)->ClusterScoped, c.cluster) << c.scope;
  }
}

TEST(ExtractV1beta1CRD, TopLevelVersionAndSchema) {
  auto record = ExtractV1beta1CRD(V1beta1Widget().Text());
  ASSERT_TRUE(record.ok()) << record.error().message();
  EXPECT_EQ(record->Version, "v1alpha1");
  ASSERT_TRUE(record->Validation);
  // Follows spec and then replicas down the nested property maps, which shows that the conversion
  // keeps inner schemas too.
  const auto& replicas = *record->Validation->Properties.find("spec")->Properties.find("replicas");
  EXPECT_EQ(replicas.Type, "integer");
  EXPECT_EQ(replicas.Minimum, 1.0);
}

TEST(ExtractV1beta1CRD, VersionsOnlyKeepsTheVersionEmpty) {
  // The defaults fill spec.version for the validation, never for the record.
  const std::string versions = R"(- name: v2
  served: true
  storage: true
  schema: {openAPIV3Schema: {description: second}}
- name: v1
  served: true
  storage: false
)";
  // The base document still has its top-level schema, so adding a version with its own schema
  // makes the two collide in validation.
  auto record = ExtractV1beta1CRD(V1beta1Widget().Version("").Versions(versions).Text());
  ASSERT_FALSE(record.ok());  // top-level and per-version schemas together
  EXPECT_EQ(record.error().message(),
            "invalid CustomResourceDefinition: spec.validation: Forbidden: top-level and per-version schemas are "
            "mutually exclusive");

  // Without the top-level schema the same versions are accepted.
  record = ExtractV1beta1CRD(V1beta1Widget().Version("").Versions(versions).Schema("").Text());
  ASSERT_TRUE(record.ok()) << record.error().message();
  // Defaulting would give v2, the first entry. An empty value shows that the record is made from
  // the document as it was before the defaults.
  EXPECT_EQ(record->Version, "");
  ASSERT_TRUE(record->Validation);
  // With no top-level schema, the one from v2 is used, the only version that has one.
  EXPECT_EQ(record->Validation->Description, "second");
}

// The conversion rewrites the raw JSON values on the way, and the input is chosen so that each
// change shows: key order, a whole number written as 1.0, a null and an integer that is too large.
TEST(V1beta1CRDToInternal, SchemaReachesTheV1FormThroughTheInternalOne) {
  auto crd = DecodeV1beta1CRD(R"({"spec": {"validation": {"openAPIV3Schema":
      {"default": {"b": 1.0, "a": 2}, "enum": [null, 9223372036854775808]}}}})");
  ASSERT_TRUE(crd.ok());
  auto record = V1beta1CRDToInternal(*crd);
  ASSERT_TRUE(record.ok());
  const Json& d = *record->Validation->Default->Raw.get();
  // The document has b first, but the keys come out sorted.
  EXPECT_EQ(d.begin().key(), "a");
  // The written 1.0 comes out as the integer 1.
  EXPECT_TRUE(d["b"].is_number_integer());
  // A null in the enum keeps its place in the list as an entry with empty raw content.
  EXPECT_TRUE(record->Validation->Enum[0].Raw.empty());
  // 9223372036854775808 is one more than the largest signed 64-bit integer, so it becomes a
  // floating-point number.
  EXPECT_TRUE(record->Validation->Enum[1].Raw.get()->is_number_float());

  // A validation block without a schema inside counts as no validation at all.
  auto none = DecodeV1beta1CRD("spec: {validation: {}}");
  EXPECT_FALSE(V1beta1CRDToInternal(*none)->Validation);
}

struct Failure {
  const char* name;
  // Picks the extractor: true for ExtractV1CRD, false for ExtractV1beta1CRD.
  bool v1;
  std::string doc;
  std::string message;
};

class ExtractFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(ExtractFailure, Message) {
  const auto& c = GetParam();
  auto record = c.v1 ? ExtractV1CRD(c.doc) : ExtractV1beta1CRD(c.doc);
  ASSERT_FALSE(record.ok());
  // Compares the whole text, including the prefix that tells a failed conversion from a failed
  // validation.
  EXPECT_EQ(record.error().message(), c.message);
}

// Each case changes one part of a valid document, so a single error is expected. For example,
// widget.example.com lacks the plural s of widgets.example.com.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractFailure,
    ::testing::Values(
        // Flattening comes before the validation, which would report the missing storage version.
        Failure{"EmptyVersions", true, V1Widget().Versions("[]"),
                "error converting input crd to internal format: invalid crd, empty versions list"},
        Failure{"NameNotPluralDotGroup", true, V1Widget().Metadata("{name: widget.example.com}"),
                "invalid CustomResourceDefinition: metadata.name: Invalid value: \"widget.example.com\": must be "
                "spec.names.plural+\".\"+spec.group"},
        Failure{"V1WithoutSchema", true, V1Widget().Schema(""),
                "invalid CustomResourceDefinition: spec.versions[0].schema.openAPIV3Schema: Required value: "
                "schemas are required"},
        Failure{"V1beta1NameNotPluralDotGroup", false, V1beta1Widget().Metadata("{name: widgets}"),
                "invalid CustomResourceDefinition: metadata.name: Invalid value: \"widgets\": must be "
                "spec.names.plural+\".\"+spec.group"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExtractV1CRD, BadInputNamesTheDecoder) {
  auto record = ExtractV1CRD("spec: [");
  ASSERT_FALSE(record.ok());
  // A search limited to position 0 tests for a prefix. What follows it is the parser's own wording
  // and is not pinned down.
  EXPECT_EQ(record.error().message().rfind("invalid CRD input: ", 0), 0u) << record.error().message();
}

// Two mends over the plain defaults: API servers default a webhook service's
// port and ignore the namespace of a cluster-scoped object.
TEST(ExtractV1CRD, AcceptsWhatEveryAPIServerAccepts) {
  // The service has no port, which the defaults must fill before validation. The review versions
  // are written out because the v1 defaults do not add them.
  auto record = ExtractV1CRD(V1Widget()
                                 .Metadata("{name: widgets.example.com, namespace: operators}")
                                 .SpecFields(R"(conversion:
  strategy: Webhook
  webhook:
    conversionReviewVersions: [v1]
    clientConfig:
      service: {namespace: system, name: webhook-service, path: /convert}
)").Text());
  EXPECT_TRUE(record.ok()) << record.error().message();
}

TEST(ExtractV1CRD, OnlyTheFirstDocument) {
  // The second document is valid too, with a name that fits its group, so only the group in the
  // record shows which one was read.
  auto record = ExtractV1CRD(V1Widget().Text() + "---\n" +
                             V1Widget().Metadata("{name: widgets.other.org}").Group("other.org").Text());
  ASSERT_TRUE(record.ok()) << record.error().message();
  EXPECT_EQ(record->Group, "example.com");
}

// The default is written as 1.0 on purpose: its number type later reveals which decoder read the
// text.
const char* kJsonWidget = R"({"apiVersion": "apiextensions.k8s.io/v1", "kind": "CustomResourceDefinition",
 "metadata": {"name": "widgets.example.com"},
 "spec": {"group": "example.com", "scope": "Cluster",
  "names": {"plural": "widgets", "kind": "Widget"},
  "versions": [{"name": "v1", "served": true, "storage": true,
   "schema": {"openAPIV3Schema": {"type": "object", "properties": {"n": {"type": "number", "default": 1.0}}}}}]}})";

TEST(IntakeCRD, JsonAndYamlDocuments) {
  auto asJson = IntakeCRD(kJsonWidget);
  ASSERT_TRUE(asJson.ok()) << asJson.error().message();
  EXPECT_TRUE(asJson->ClusterScoped);
  const auto& n = *asJson->Validation->Properties.find("n");
  // Read as JSON, 1.0 keeps its floating-point type.
  EXPECT_TRUE(n.Default->Raw.get()->is_number_float());

  // Enough blank lines before the brace make the same text go through the YAML path, where 1.0
  // turns into an integer.
  auto asYaml = IntakeCRD(std::string(30, '\n') + kJsonWidget);
  ASSERT_TRUE(asYaml.ok()) << asYaml.error().message();
  EXPECT_TRUE(asYaml->Validation->Properties.find("n")->Default->Raw.get()->is_number_integer());
}

TEST(IntakeCRD, DispatchesOnTheAPIVersion) {
  auto v1 = IntakeCRD(V1Widget().Text());
  ASSERT_TRUE(v1.ok()) << v1.error().message();
  EXPECT_EQ(v1->Version, "v1");
  auto beta = IntakeCRD(V1beta1Widget().Text());
  ASSERT_TRUE(beta.ok()) << beta.error().message();
  EXPECT_EQ(beta->Version, "v1alpha1");

  // Only the apiVersion differs from a valid v1 document, so the refusal comes from the dispatch,
  // which quotes the value.
  auto other = IntakeCRD(V1Widget().APIVersion("apiextensions.k8s.io/v2").Text());
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(other.error().message(), "unknown CRD version apiextensions.k8s.io/v2");

  // An apiVersion that is not a string fails while the type is being read, before any version can
  // be chosen.
  auto bad = IntakeCRD("apiVersion: [x]");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(),
            "invalid CRD input: error unmarshaling JSON: json: cannot unmarshal array into Go struct field TypeMeta.apiVersion of type "
            "string");
}


// A schema nested `depth` levels through one keyword, as flow YAML.
std::string NestedSchema(std::string_view keyword, int depth) {
  // For the keyword not and depth 2 the text is {not: {not: {}}}: two openings, the empty
  // innermost map, then two closing braces. Depth n thus gives n + 1 nested maps.
  std::string text;
  for (int i = 0; i < depth; ++i) text += "{" + std::string(keyword) + ": ";
  text += "{}";
  text.append(depth, '}');
  return text;
}

// Every walk over a schema recurses, so deep schemas end in an error, never
// in a stack overflow; schemas just inside the limit still go through every
// step (in the sanitizer build too, whose frames are much larger).
TEST(IntakeCRD, RefusesSchemasNestedTooDeep) {
  struct Case {
    std::string_view keyword;
    int depth;
    bool refused;
  };
  // Depth 990 stays under the limit, while 1000 makes 1001 nested maps and is refused. In the
  // default case only the outermost keyword belongs to the schema; the rest is nesting inside a
  // plain JSON value, which has to be limited as well.
  const Case cases[] = {
      {"not", 5800, true},         {"items", 5800, true},       {"additionalProperties", 5800, true},
      {"additionalItems", 5800, true}, {"not", 990, false},     {"items", 990, false},
      {"default", 5800, true},     {"not", 1000, true},
  };
  for (bool v1 : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.keyword) + " x" + std::to_string(c.depth) + (v1 ? " v1" : " v1beta1"));
      auto doc = v1 ? CRDDocument::V1() : CRDDocument::V1beta1();
      auto record = IntakeCRD(doc.Schema(NestedSchema(c.keyword, c.depth)).Text());
      // A nested schema may be refused for other reasons, so only a message about depth counts.
      // The cases at 990 need not be accepted, just not refused for their depth.
      bool refusedForDepth = !record.ok() && record.error().message().find("levels deep") != std::string::npos;
      EXPECT_EQ(refusedForDepth, c.refused) << (record.ok() ? "ok" : record.error().message());
    }
  }
}

// Records built in code, not read from a document, are checked before their
// schemas are walked.
TEST(V1beta1CRDToInternal, RefusesRecordSchemasNestedTooDeep) {
  v1beta1::CustomResourceDefinition crd;
  JSONSchemaProps schema;
  // Builds from the inside out: each turn puts the schema so far under the not of a new one,
  // giving 3001 levels in the end. Moving it avoids copying the whole chain on every turn.
  for (int i = 0; i < 3000; ++i) {
    JSONSchemaProps outer;
    outer.Not = std::move(schema);
    schema = std::move(outer);
  }
  crd.Spec.Validation.emplace().OpenAPIV3Schema = std::move(schema);
  auto record = V1beta1CRDToInternal(crd);
  ASSERT_FALSE(record.ok());
  // The message has no input prefix, since no document was decoded.
  EXPECT_EQ(record.error().message(), "schema nests more than 1000 levels deep");
}

}  // namespace
}  // namespace zuziradi::kube
