// Every CRD of the real Operator bundles in the shared corpus passes the
// intake: these are CRDs that real clusters run.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "codec/fields.hpp"
#include "codec/record_table.hpp"
#include "codec/yaml.hpp"
#include "kube/crd_intake.hpp"
#include "support/support.hpp"

namespace zuziradi::kube {
namespace {

namespace fs = std::filesystem;

// The two fields needed to tell whether a file is a CRD and of which API version, read before a
// full decoder is chosen.
struct DocType {
  std::string Kind;
  std::string APIVersion;
};

}  // namespace
}  // namespace zuziradi::kube

// A specialization has to be declared in a namespace that encloses its template, so the unnamed
// namespace is closed before it and opened again after. It must also come before the first
// FromJsonValue<DocType> call.
template <>
struct zuziradi::codec::Record<zuziradi::kube::DocType> {
  using T = zuziradi::kube::DocType;
  static constexpr std::string_view name = "TypeMeta", package = "v1";
  static constexpr auto fields = std::make_tuple(field("kind", &T::Kind), field("apiVersion", &T::APIVersion));
};

namespace zuziradi::kube {
namespace {

// Files that do not parse, or that hold another kind, are passed over silently. The exact counts
// at the end reveal a CRD lost that way.
TEST(CRDCorpus, EveryBundleCRDPassesTheIntake) {
  ZZ_REQUIRE_CORPUS();
  const fs::path root = zztest::CorpusPath() / "bundles";
  std::map<std::string, int> counts;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string text = zztest::ReadFile(entry.path());
    auto dom = codec::ParseYamlOrJson(text);
    if (!dom.ok()) continue;
    auto type = codec::FromJsonValue<DocType>(*dom);
    if (!type.ok() || type->Kind != "CustomResourceDefinition") continue;
    std::string relative = fs::relative(entry.path(), root).string();
    // The intake's record equals the flattening of the document as written.
    Result<InternalCRD> record = Error("");
    // Both results start as errors and are replaced in the branch for the document's API version;
    // an unexpected version is reported and left before either is read.
    Result<InternalCRD> flattened = Error("");
    if (type->APIVersion == kCRDAPIVersionV1) {
      record = ExtractV1CRD(text);
      flattened = V1CRDToInternal(*DecodeV1CRD(text));
    } else if (type->APIVersion == kCRDAPIVersionV1beta1) {
      record = ExtractV1beta1CRD(text);
      flattened = V1beta1CRDToInternal(*DecodeV1beta1CRD(text));
    } else {
      ADD_FAILURE() << relative << ": unexpected CRD version " << type->APIVersion;
      continue;
    }
    // Counting comes before the intake's result is checked, so a refused CRD fails with its own
    // message and does not also upset the totals.
    ++counts[type->APIVersion];
    if (!record.ok()) {
      ADD_FAILURE() << relative << ": " << record.error().message().substr(0, 2000);
      continue;
    }
    EXPECT_FALSE(record->Kind.empty()) << relative;
    EXPECT_FALSE(record->Plural.empty()) << relative;
    EXPECT_FALSE(record->Group.empty()) << relative;
    // Unlike the failures above, which go on to the next file, this one ends the whole walk, since
    // the comparison below needs a value.
    ASSERT_TRUE(flattened.ok()) << relative;
    EXPECT_TRUE(*record == *flattened) << relative;
  }
  // The totals are exact, 159 CRDs in all, so adding bundles to the corpus or removing them means
  // changing these numbers.
  EXPECT_EQ(counts[std::string(kCRDAPIVersionV1)], 53);
  EXPECT_EQ(counts[std::string(kCRDAPIVersionV1beta1)], 106);
}

}  // namespace
}  // namespace zuziradi::kube
