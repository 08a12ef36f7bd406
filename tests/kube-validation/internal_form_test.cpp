// Validation called directly on internal-form records, for inputs that a
// YAML document does not produce easily (invalid UTF-8, controls, shapes
// that only a decoder quirk creates) and for the request-version switch.
#include <gtest/gtest.h>

#include "kube/crd_builder.hpp"
#include "kube/validation.hpp"

namespace zuziradi::kube::internal {
namespace {

// Changes fields of in-memory custom resource definitions and compares the problems that
// validation finds with expected text. Each test starts from its own copy of a valid fixture
// record, so a problem can only come from what the test changes. Text validates for one request
// version and joins the errors: none gives an empty string, one its bare text, several a bracketed
// list. Where only the start or the presence of a problem matters, a test reads the error list or
// searches the text instead.
std::string Text(const CustomResourceDefinition& crd, std::string_view version = "v1") {
  return AggregateText(ValidateCustomResourceDefinition(crd, version));
}

TEST(InternalForm, ValidRecordPassesBothRequestVersions) {
  EXPECT_EQ(Text(fixtures::InternalWidget(), "v1"), "");
  EXPECT_EQ(Text(fixtures::InternalWidget(), "v1beta1"), "");
}

TEST(InternalForm, DeprecationWarningBytes) {
  auto crd = fixtures::InternalWidget();
  crd.Spec.Versions[0].Deprecated = true;
  crd.Spec.Versions[0].DeprecationWarning = std::string("bad \xff byte");
  EXPECT_EQ(Text(crd), "spec.versions[0].deprecationWarning: Invalid value: \"bad \\xff byte\": must only contain printable UTF-8 characters");
  // U+00A0 is valid UTF-8 but not printable, so the message also gives an index, here 1 for the
  // one byte before it. The invalid byte above gets no index.
  crd.Spec.Versions[0].DeprecationWarning = std::string("a\u00a0b");
  EXPECT_EQ(Text(crd), "spec.versions[0].deprecationWarning: Invalid value: \"a\\u00a0b\": must only contain printable UTF-8 "
                       "characters; non-printable character found at index 1");
  // Printable as Go's unicode tables have it: unassigned code points are
  // not, variation selectors are.
  crd.Spec.Versions[0].DeprecationWarning = std::string("a\u0380b");
  EXPECT_EQ(Text(crd), "spec.versions[0].deprecationWarning: Invalid value: \"a\\u0380b\": must only contain printable UTF-8 "
                       "characters; non-printable character found at index 1");
  crd.Spec.Versions[0].DeprecationWarning = std::string("a\U000E0100b");
  EXPECT_EQ(Text(crd), "");
}

TEST(InternalForm, ManagedFieldsManagerControls) {
  auto crd = fixtures::InternalWidget();
  ManagedFieldsEntry e;
  // Positions count from 0: k, u, tab, b, e put the tab at 2 and U+0380 at 5. Each bad character
  // is a problem of its own.
  e.Manager = "ku\tbe\u0380";  // a control and an unassigned code point
  e.Operation = "Update";
  e.FieldsType = "FieldsV2";
  e.Subresource = std::string(257, 's');
  crd.Metadata.ManagedFields.push_back(e);
  EXPECT_EQ(Text(crd), "[metadata.managedFields[0].fieldsType: Invalid value: \"FieldsV2\": must be `FieldsV1`, "
                       "metadata.managedFields[0].manager: Invalid value: \"ku\\tbe\\u0380\": invalid character U+0009 (at position 2), "
                       "metadata.managedFields[0].manager: Invalid value: \"ku\\tbe\\u0380\": invalid character U+0380 (at position 5), "
                       "metadata.managedFields[0].subresource: Too long: must have at most 256 bytes]");
}

TEST(InternalForm, OwnerReferences) {
  auto crd = fixtures::InternalWidget();
  crd.Metadata.OwnerReferences.push_back({"v1", "Event", "e", "1", std::nullopt, std::nullopt});
  // Two slashes do not form a group and version, so this is reported as an empty version. With the
  // empty kind and uid the entry gives three problems.
  crd.Metadata.OwnerReferences.push_back({"a/b/c", "", "x", "", true, std::nullopt});
  // Valid by itself, but the entry before it also has Controller set to true, so the list as a
  // whole is reported, naming x and d. A set optional prints as the fixed pointer 0xc000000000, an
  // unset one as nil.
  crd.Metadata.OwnerReferences.push_back({"apps/v1", "Deployment", "d", "2", true, std::nullopt});
  EXPECT_EQ(Text(crd),
            "[metadata.ownerReferences: Invalid value: v1.OwnerReference{APIVersion:\"v1\", Kind:\"Event\", Name:\"e\", "
            "UID:\"1\", Controller:(*bool)(nil), BlockOwnerDeletion:(*bool)(nil)}: /v1, Kind=Event is disallowed from being "
            "an owner, metadata.ownerReferences.apiVersion: Invalid value: \"a/b/c\": version must not be empty, "
            "metadata.ownerReferences.kind: Invalid value: \"\": kind must not be empty, metadata.ownerReferences.uid: Invalid value: \"\": uid must not be "
            "empty, metadata.ownerReferences: Invalid value: []v1.OwnerReference{v1.OwnerReference{APIVersion:\"v1\", "
            "Kind:\"Event\", Name:\"e\", UID:\"1\", Controller:(*bool)(nil), BlockOwnerDeletion:(*bool)(nil)}, "
            "v1.OwnerReference{APIVersion:\"a/b/c\", Kind:\"\", Name:\"x\", UID:\"\", Controller:(*bool)(0xc000000000), "
            "BlockOwnerDeletion:(*bool)(nil)}, v1.OwnerReference{APIVersion:\"apps/v1\", Kind:\"Deployment\", Name:\"d\", "
            "UID:\"2\", Controller:(*bool)(0xc000000000), BlockOwnerDeletion:(*bool)(nil)}}: Only one reference can have "
            "Controller set to true. Found \"true\" in references for x and d]");
}

TEST(InternalForm, MapListWithItemsOfNeitherForm) {
  auto crd = fixtures::InternalWidget();
  JSONSchemaProps list;
  list.Type = "array";
  list.XListType = "map";
  // Keys are given so that the rule asking for them on a map list stays quiet and just the two
  // items problems remain.
  list.XListMapKeys = List<std::string>{"a"};
  list.Items = JSONSchemaPropsOrArray{};  // "items: 5" decodes to this
  crd.Spec.Validation->OpenAPIV3Schema->Properties["l"] = list;
  EXPECT_EQ(Text(crd),
            "[spec.validation.openAPIV3Schema.properties[l].items: Invalid value: apiextensions.JSONSchemaPropsOrArray{"
            "Schema:(*apiextensions.JSONSchemaProps)(nil), JSONSchemas:[]apiextensions.JSONSchemaProps(nil)}: must only "
            "have a single schema if x-kubernetes-list-type is map, spec.validation.openAPIV3Schema.properties[l].items: "
            "Required value: must be specified]");
}

TEST(InternalForm, StatusRootStopsAtFieldsBeforeType) {
  auto crd = fixtures::InternalWidget();
  crd.Spec.Subresources = CustomResourceSubresources{CustomResourceSubresourceStatus{}, std::nullopt};
  crd.Spec.Validation->OpenAPIV3Schema->Type = "array";
  // Set but empty is not the same as unset: Ref prints as a pointer and counts as a used field. It
  // is met before Type, so the first error is on the whole schema and not on its type.
  crd.Spec.Validation->OpenAPIV3Schema->Ref = "";
  const auto errors = ValidateCustomResourceDefinition(crd, "v1beta1");
  // Stops the test on an empty list, before errors[0] is read.
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0].Field, "spec.validation.openAPIV3Schema");
  // rfind with start 0 can only match at the beginning, so the dump must start with this text; the
  // rest is not compared.
  EXPECT_EQ(errors[0].BadValue.rfind("apiextensions.JSONSchemaProps{ID:\"\", Schema:\"\", Ref:(*string)(0xc000000000), "
                                     "Description:\"\", Type:\"array\", Nullable:false,",
                                     0),
            0u);
}

TEST(InternalForm, PerVersionStatusDecidesTheRootRule) {
  auto crd = fixtures::InternalWidget();
  crd.Spec.Validation.reset();
  CustomResourceValidation schema;
  JSONSchemaProps root;
  root.Type = "object";
  // Zero still counts as set, and MinProperties is not among the fields allowed at the root when
  // status is enabled.
  root.MinProperties = 0;
  schema.OpenAPIV3Schema = root;
  // Copied before the first version gets its schema, so v2 has none at first and its status
  // subresource has no root to restrict.
  CustomResourceDefinitionVersion v2 = crd.Spec.Versions[0];
  v2.Name = "v2";
  // Exactly one version may be marked as storage, and that is already the first one.
  v2.Storage = false;
  v2.Served = false;
  v2.Subresources = CustomResourceSubresources{CustomResourceSubresourceStatus{}, std::nullopt};
  crd.Spec.Versions[0].Schema = schema;
  crd.Spec.Versions.push_back(v2);
  // v1 has no status subresource of its own: only the schema rules apply.
  EXPECT_EQ(Text(crd, "v1beta1"), "");
  crd.Spec.Versions[1].Schema = schema;
  const std::string text = Text(crd, "v1beta1");
  EXPECT_NE(text.find("spec.versions[1].schema.openAPIV3Schema: Invalid value: apiextensions.JSONSchemaProps{"), std::string::npos);
  EXPECT_EQ(text.find("spec.versions[0].schema.openAPIV3Schema: Invalid"), std::string::npos);
}

TEST(InternalForm, UnknownRequestVersionGetsTheV1Rules) {
  auto crd = fixtures::InternalWidget();
  crd.Spec.Validation->OpenAPIV3Schema->Properties["n"].Type = "int";
  EXPECT_EQ(Text(crd, "v1beta1"), "");
  EXPECT_NE(Text(crd, "v2").find("Unsupported value: \"int\""), std::string::npos);
}

}  // namespace
}  // namespace zuziradi::kube::internal
