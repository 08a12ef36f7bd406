// Conversion of decoded CRDs into the API server's internal form, and of
// internal schemas back into the v1 form.
#include <gtest/gtest.h>

#include <cmath>

#include "kube/crd_conversion.hpp"
#include "kube/crd_intake.hpp"

namespace zuziradi::kube {
namespace {

// Runs only the decoder and the conversion, and neither asks for a complete CRD, so the documents
// below leave out the group, names or scope that their test is not about. The checks are EXPECT
// because ASSERT returns without a value and does not compile in a function that returns one.
internal::CustomResourceDefinition v1ToInternal(const std::string& doc) {
  auto crd = DecodeV1CRD(doc);
  EXPECT_TRUE(crd.ok()) << crd.error().message();
  auto out = ConvertToInternal(*crd);
  EXPECT_TRUE(out.ok()) << out.error().message();
  return std::move(out).value();
}

// The v1beta1 counterpart of v1ToInternal. The decoder is chosen here by name, and the type of the
// decoded record then selects the ConvertToInternal overload.
internal::CustomResourceDefinition v1beta1ToInternal(const std::string& doc) {
  auto crd = DecodeV1beta1CRD(doc);
  EXPECT_TRUE(crd.ok()) << crd.error().message();
  auto out = ConvertToInternal(*crd);
  EXPECT_TRUE(out.ok()) << out.error().message();
  return std::move(out).value();
}

// Fields on which all versions agree belong at the top of the internal spec. A single version
// agrees with itself, so its schema, subresources and columns all move up, and its name becomes
// spec.Version.
TEST(V1ToInternal, SingleVersionMovesEverythingToTheTop) {
  auto crd = v1ToInternal(R"(spec:
  versions:
  - name: v1
    schema: {openAPIV3Schema: {type: object}}
    subresources: {status: {}}
    additionalPrinterColumns: [{name: Age, type: date, jsonPath: .metadata.creationTimestamp}]
)");
  const auto& spec = crd.Spec;
  EXPECT_EQ(spec.Version, "v1");
  ASSERT_TRUE(spec.Validation && spec.Validation->OpenAPIV3Schema);
  EXPECT_EQ(spec.Validation->OpenAPIV3Schema->Type, "object");
  ASSERT_TRUE(spec.Subresources);
  EXPECT_TRUE(spec.Subresources->Status.has_value());
  ASSERT_EQ(spec.AdditionalPrinterColumns.size(), 1u);
  EXPECT_EQ(spec.AdditionalPrinterColumns[0].JSONPath, ".metadata.creationTimestamp");
  const auto& v = spec.Versions[0];
  // Moving means the version gives up its own copy. A field left in both places would fail here
  // even though the top is right.
  EXPECT_FALSE(v.Schema.has_value());
  EXPECT_FALSE(v.Subresources.has_value());
  EXPECT_TRUE(v.AdditionalPrinterColumns.isNull());
}

// The three fields are compared across versions separately, so one difference does not hold the
// others back. Here the schemas stay with their versions while the subresources and columns move
// up.
TEST(V1ToInternal, EachFieldCollapsesOnItsOwn) {
  // Schemas differ, subresources agree; an absent column list equals an empty one.
  auto crd = v1ToInternal(R"(spec:
  versions:
  - name: v1
    schema: {openAPIV3Schema: {type: object}}
    subresources: {scale: {specReplicasPath: .spec.r, statusReplicasPath: .status.r}}
    additionalPrinterColumns: []
  - name: v2
    schema: {openAPIV3Schema: {type: object, description: changed}}
    subresources: {scale: {specReplicasPath: .spec.r, statusReplicasPath: .status.r}}
)");
  const auto& spec = crd.Spec;
  EXPECT_EQ(spec.Version, "v1");
  // The added description is enough to make the two schemas unequal, so the top gets none and both
  // versions keep theirs.
  EXPECT_FALSE(spec.Validation.has_value());
  EXPECT_TRUE(spec.Versions[0].Schema.has_value());
  EXPECT_EQ(spec.Versions[1].Schema->OpenAPIV3Schema->Description, "changed");
  ASSERT_TRUE(spec.Subresources && spec.Subresources->Scale);
  EXPECT_EQ(spec.Subresources->Scale->SpecReplicasPath, ".spec.r");
  EXPECT_FALSE(spec.Versions[1].Subresources.has_value());
  EXPECT_FALSE(spec.AdditionalPrinterColumns.isNull());  // the first version's present, empty list
  EXPECT_TRUE(spec.AdditionalPrinterColumns.empty());
  EXPECT_TRUE(spec.Versions[0].AdditionalPrinterColumns.isNull());
}

// Defaults are compared by number kind as well as value: 1 and 1.0 make the schemas differ, which
// keeps them in their versions. The documents must be JSON for this, because a YAML 1.0 is already
// the integer 1 after decoding and the two schemas would then be equal.
TEST(V1ToInternal, IntegerAndDoubleDefaultsDiffer) {
  auto crd = v1ToInternal(
      R"({"spec": {"versions": [
        {"name": "v1", "schema": {"openAPIV3Schema": {"default": {"a": 1, "b": 2}}}},
        {"name": "v2", "schema": {"openAPIV3Schema": {"default": {"b": 2, "a": 1.0}}}}]}})");
  EXPECT_FALSE(crd.Spec.Validation.has_value());

  // Member order alone does not matter.
  auto same = v1ToInternal(
      R"({"spec": {"versions": [
        {"name": "v1", "schema": {"openAPIV3Schema": {"default": {"a": 1, "b": 2}}}},
        {"name": "v2", "schema": {"openAPIV3Schema": {"default": {"b": 2, "a": 1}}}}]}})");
  EXPECT_TRUE(same.Spec.Validation.has_value());
}

// With no first version to take a name or fields from, the top stays at its empty values and the
// conversion still succeeds.
TEST(V1ToInternal, NoVersionsLeavesTheTopEmpty) {
  auto crd = v1ToInternal("spec: {versions: []}");
  EXPECT_EQ(crd.Spec.Version, "");
  EXPECT_FALSE(crd.Spec.Validation.has_value());
  EXPECT_FALSE(crd.Spec.Subresources.has_value());
  EXPECT_TRUE(crd.Spec.AdditionalPrinterColumns.isNull());
  // The empty list was written in the document, so it stays present and does not turn into a null
  // list.
  EXPECT_FALSE(crd.Spec.Versions.isNull());
}

// v1 nests the client config and the review versions under conversion.webhook, while the internal
// form holds both directly in the conversion. The service names no port, and the conversion passes
// that on as 0 instead of choosing a port itself.
TEST(V1ToInternal, WebhookIsUnwrappedAndAbsentPortIsZero) {
  auto crd = v1ToInternal(R"(spec:
  preserveUnknownFields: false
  conversion:
    strategy: Webhook
    webhook:
      conversionReviewVersions: [v1]
      clientConfig:
        caBundle: Zm9v
        service: {namespace: system, name: hook, path: /convert}
)");
  ASSERT_TRUE(crd.Spec.Conversion);
  const auto& conv = *crd.Spec.Conversion;
  EXPECT_EQ(conv.Strategy, "Webhook");
  EXPECT_EQ(conv.ConversionReviewVersions, (List<std::string>{"v1"}));
  ASSERT_TRUE(conv.WebhookClientConfig && conv.WebhookClientConfig->Service);
  EXPECT_EQ(conv.WebhookClientConfig->Service->Port, 0);
  EXPECT_EQ(conv.WebhookClientConfig->Service->Path, "/convert");
  // The document carries the bundle as base64 text and the record holds the decoded bytes, so the
  // comparison is with the plain text.
  EXPECT_EQ(conv.WebhookClientConfig->CABundle.data(), "foo");
  EXPECT_EQ(crd.Spec.PreserveUnknownFields, false);  // present, not absent
}

// Without a webhook there is nothing to unwrap, so the client config stays absent and the review
// versions stay null, not an empty list.
TEST(V1ToInternal, NoWebhookGivesNoClientConfig) {
  auto crd = v1ToInternal("spec: {conversion: {strategy: None}}");
  EXPECT_FALSE(crd.Spec.Conversion->WebhookClientConfig.has_value());
  EXPECT_TRUE(crd.Spec.Conversion->ConversionReviewVersions.isNull());
}

// v1beta1 already has top-level fields of its own, so each value stays at the level where it was
// written. The same single version in a v1 document would have its subresources moved up.
TEST(V1beta1ToInternal, PlainCopyWithoutCollapsing) {
  auto crd = v1beta1ToInternal(R"(spec:
  version: v1
  validation: {openAPIV3Schema: {type: object}}
  additionalPrinterColumns: [{name: Age, type: date, JSONPath: .metadata.creationTimestamp}]
  versions:
  - name: v1
    subresources: {status: {}}
  conversion:
    strategy: Webhook
    webhookClientConfig: {url: "https://hook.example.com/convert"}
    conversionReviewVersions: [v1beta1]
)");
  const auto& spec = crd.Spec;
  EXPECT_EQ(spec.Version, "v1");
  EXPECT_TRUE(spec.Validation.has_value());
  EXPECT_EQ(spec.AdditionalPrinterColumns[0].JSONPath, ".metadata.creationTimestamp");
  // The subresources of the only version are not moved up, and the version does not take over the
  // top-level schema or columns either.
  EXPECT_FALSE(spec.Subresources.has_value());
  EXPECT_TRUE(spec.Versions[0].Subresources.has_value());
  // An absent flag stays absent here, which is distinct from the explicit false in the webhook
  // test above.
  EXPECT_FALSE(spec.PreserveUnknownFields.has_value());
  ASSERT_TRUE(spec.Conversion && spec.Conversion->WebhookClientConfig);
  EXPECT_EQ(spec.Conversion->WebhookClientConfig->URL, "https://hook.example.com/convert");
  EXPECT_EQ(spec.Conversion->ConversionReviewVersions, (List<std::string>{"v1beta1"}));
}

// Whether a number becomes an integer or a double depends on how it is written and on whether it
// fits in 64 signed bits.
TEST(JSONToInternal, NumbersAsKubernetesReadsThem) {
  // Puts the text in as the default of a lone version's schema. Being alone, that schema moves to
  // the top, which is why the result is read from Spec.Validation. The document starts with a
  // brace and so is read as JSON, which keeps 1.0 a double until the conversion sees it.
  auto parsed = [](const char* text) {
    auto crd = DecodeV1CRD(std::string(R"({"spec": {"versions": [{"schema": {"openAPIV3Schema": {"default": )") +
                           text + "}}}]}}");
    EXPECT_TRUE(crd.ok());
    auto out = ConvertToInternal(*crd);
    EXPECT_TRUE(out.ok());
    return *out->Spec.Validation->OpenAPIV3Schema->Default;
  };
  EXPECT_TRUE(parsed("1").is_number_integer());
  EXPECT_TRUE(parsed("-3").is_number_integer());
  // This is the largest signed 64-bit integer. The next one up, on the line below, no longer fits
  // and becomes a double.
  EXPECT_TRUE(parsed("9223372036854775807").is_number_integer());
  EXPECT_TRUE(parsed("9223372036854775808").is_number_float());
  EXPECT_TRUE(parsed("1.0").is_number_float());
  EXPECT_TRUE(parsed("[1, 2.5]")[0].is_number_integer());
  // An exponent makes the number a double even when its value is whole, and the rule reaches
  // values nested in objects and arrays.
  EXPECT_TRUE(parsed("{\"x\": 1e3}")["x"].is_number_float());
}

// The record is built by hand because the decoder lets no infinity through: JSON cannot write one,
// and a YAML .inf already fails while decoding. The conversion has to report the value as an error
// with the text Go gives.
TEST(JSONToInternal, NumberBeyondDoubleFails) {
  v1::CustomResourceDefinition crd;
  JSONSchemaProps schema;
  schema.Default = JSONValue{RawJson(Json(HUGE_VAL))};
  // Both emplace calls return a reference to the new element, so one statement adds a version,
  // gives it a schema holder and fills it.
  crd.Spec.Versions.emplace_back().Schema.emplace().OpenAPIV3Schema = schema;
  auto out = ConvertToInternal(crd);
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().message(), "strconv.ParseFloat: parsing \"+Inf\": value out of range");
}

// On the way back to v1, doubles with a whole value become integers, so 1.0, 3.0 and 4.0 change
// kind while 2.5 stays a double.
TEST(SchemaToV1, JsonValuesAsGoWritesThem) {
  internal::JSONSchemaProps s;
  s.Type = "object";
  s.Default = Json::parse(R"({"b": 1.0, "a": [2.5, 3.0]})");
  s.Example = Json();  // present but null
  s.Enum = List<Json>{Json(), Json(4.0)};
  auto& child = s.Properties["x"];
  child.Nullable = true;
  auto v1 = ConvertSchemaToV1(s);
  EXPECT_EQ(v1.Type, "object");
  ASSERT_TRUE(v1.Default && !v1.Default->Raw.empty());
  const Json& d = *v1.Default->Raw.get();
  // The source text writes b first, but the converted object has to start with a.
  EXPECT_EQ(d.begin().key(), "a");
  EXPECT_TRUE(d["b"].is_number_integer());
  EXPECT_TRUE(d["a"][0].is_number_float());
  EXPECT_TRUE(d["a"][1].is_number_integer());
  // A null example is still an example: the member stays present and only its raw value is empty.
  // Testing has_value alone therefore does not tell whether there is a value to read.
  ASSERT_TRUE(v1.Example.has_value());
  EXPECT_TRUE(v1.Example->Raw.empty());
  // A null in the enum keeps its place as an element with an empty raw value, so the 4.0 after it
  // is still at index 1.
  EXPECT_TRUE(v1.Enum[0].Raw.empty());
  EXPECT_TRUE(v1.Enum[1].Raw.get()->is_number_integer());
  EXPECT_TRUE(v1.Properties.find("x")->Nullable);
}

}  // namespace
}  // namespace zuziradi::kube
