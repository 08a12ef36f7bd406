// Deeply nested schemas: validation neither exhausts the stack nor builds a
// path text per node.
#include <gtest/gtest.h>

#include "kube/crd_builder.hpp"
#include "kube/validation.hpp"

namespace zuziradi::kube::internal {
namespace {

constexpr int kDepth = 5000;

TEST(DeepSchema, ValidatesAChainOfFiveThousandObjects) {
  JSONSchemaProps leaf;
  leaf.Type = "string";
  leaf.UniqueItems = true;  // one problem at the bottom
  for (int i = 0; i < kDepth; ++i) {
    JSONSchemaProps parent;
    parent.Type = "object";
    parent.Properties["a"] = std::move(leaf);
    leaf = std::move(parent);
  }
  CustomResourceDefinition crd = fixtures::InternalWidget();
  crd.Spec.Validation->OpenAPIV3Schema = std::move(leaf);

  const auto errors = ValidateCustomResourceDefinition(crd, "v1");
  ASSERT_EQ(errors.size(), 1u);
  std::string expected = "spec.validation.openAPIV3Schema";
  for (int i = 0; i < kDepth; ++i) expected += ".properties[a]";
  EXPECT_EQ(errors[0].Field, expected + ".uniqueItems");

  // With the status subresource, a forbidden root field dumps the whole tree.
  crd.Spec.Subresources = CustomResourceSubresources{CustomResourceSubresourceStatus{}, std::nullopt};
  crd.Spec.Validation->OpenAPIV3Schema->MinProperties = 0;
  const auto withStatus = ValidateCustomResourceDefinition(crd, "v1");
  ASSERT_EQ(withStatus.size(), 2u);
  EXPECT_EQ(withStatus[0].Field, "spec.validation.openAPIV3Schema");
}

// Default values are JSON DOM values, which are copied recursively; a thousand
// levels keeps the copy within the stack of a sanitizer build.
constexpr int kDefaultDepth = 1000;

TEST(DeepSchema, ChecksADeepDefault) {
  JSONSchemaProps node;
  node.Type = "string";
  Json value = "x";
  for (int i = 0; i < kDefaultDepth; ++i) {
    JSONSchemaProps parent;
    parent.Type = "object";
    parent.Properties["a"] = std::move(node);
    node = std::move(parent);
    Json wrapped = Json::object();  // an initializer list would copy the whole chain
    wrapped["a"] = std::move(value);
    value = std::move(wrapped);
  }
  value["b"] = 1;  // unknown at the top
  JSONSchemaProps root;
  root.Type = "object";
  node.Default = std::move(value);
  root.Properties["spec"] = std::move(node);
  CustomResourceDefinition crd = fixtures::InternalWidget();
  crd.Spec.Validation->OpenAPIV3Schema = std::move(root);
  const auto errors = ValidateCustomResourceDefinition(crd, "v1");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Detail, "must not have unknown fields");
}

}  // namespace
}  // namespace zuziradi::kube::internal
