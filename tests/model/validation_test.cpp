// Validation messages and the order of the checks.
#include <gtest/gtest.h>

#include "zuziradi/model.hpp"

namespace zuziradi {
namespace {

// Builds the inputs for the checks below, where the role defaults to empty, which is valid. The
// validators return a Status, and messageOf turns it into a text, so an empty expected text in the
// tables means that the record is accepted.
Resource resource(std::string kind, std::string apiVersion, std::string role = "") {
  Resource r;
  r.Meta.Kind = std::move(kind);
  r.Meta.APIVersion = std::move(apiVersion);
  r.Meta.Role = std::move(role);
  return r;
}

std::string messageOf(const Status& s) { return s.ok() ? "" : s.error().message(); }

std::string repeat(std::string_view piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

struct MetaCase {
  std::string name;
  std::string type;
  std::string expected;
};

TEST(ValidatePackageMeta, Cases) {
  // The limit counts bytes, not characters: 22 characters of three bytes each make 66 and are
  // refused. An overlong name with a bogus type reports the name, so that check runs first. Type
  // names are case-sensitive, and an empty one passes.
  const MetaCase cases[] = {
      {repeat("a", 64), "", ""},
      {"", "", ""},
      {repeat("a", 65), "", "package name too long(65), allowed max length: 64"},
      {repeat("\xe4\xb8\xad", 22), "", "package name too long(66), allowed max length: 64"},
      {repeat("a", 65), "bogus", "package name too long(65), allowed max length: 64"},
      {"n", "helm", ""},
      {"n", "operator", ""},
      {"n", "talvo", ""},
      {"n", "Helm", "unknown service type Helm"},
      {"n", "chart", "unknown service type chart"},
  };
  for (const auto& c : cases) {
    PackageMeta meta;
    meta.Name = c.name;
    meta.Type = c.type;
    EXPECT_EQ(messageOf(ValidatePackageMeta(meta)), c.expected) << c.name << " / " << c.type;
  }
}

TEST(ValidateResource, Cases) {
  const std::string missing = "invalid resource, resource api version or kind not specified";
  // The row with role "bogus" and no kind expects the missing-kind message, so kind and version
  // are checked before the role.
  const struct {
    Resource r;
    std::string expected;
  } cases[] = {
      {resource("K", "g/v1"), ""},
      {resource("K", ""), missing},
      {resource("", "g/v1"), missing},
      {resource("", "", "bogus"), missing},
      {resource("K", "g/v1", "serviceEntity"), ""},
      {resource("K", "g/v1", "operation"), ""},
      {resource("K", "g/v1", "attributes"), ""},
      {resource("K", "g/v1", "ServiceEntity"), "unknown resource role ServiceEntity"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(messageOf(ValidateResource(c.r)), c.expected) << c.r.Meta.Kind << " " << c.r.Meta.Role;
  }
}

TEST(ValidateServicePackage, ReportsOnlyTheFirstFailure) {
  ServicePackage pack;
  pack.Meta.Name = "ok";
  EXPECT_TRUE(ValidateServicePackage(pack).ok());
  // The valid resource comes first and two bad ones follow, so the expected message shows that
  // checking passes over good entries and stops at the first bad one.
  pack.Resources.push_back(resource("K", "g/v1"));
  pack.Resources.push_back(resource("K", "g/v1", "first"));
  pack.Resources.push_back(resource("", ""));
  EXPECT_EQ(messageOf(ValidateServicePackage(pack)), "unknown resource role first");
  // The bad resources are still there, but the type error is now reported: the package meta is
  // checked before the resources.
  pack.Meta.Type = "Talvo";
  EXPECT_EQ(messageOf(ValidateServicePackage(pack)), "unknown service type Talvo");
}

}  // namespace
}  // namespace zuziradi
