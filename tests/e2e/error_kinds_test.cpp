// Error kinds as a program that embeds the library sees them: failures of
// the public operations can be told apart by kind, through any wrapping,
// while their texts stay as they are.

#include <gtest/gtest.h>

#include <string>

#include "e2e/archives.hpp"
#include "support/support.hpp"
#include "zuziradi/zuziradi.hpp"

namespace zuziradi {
namespace {

namespace fs = std::filesystem;

// A kind defined outside the library. kind() hands back a pointer to this very object, so it needs
// static storage that outlives the errors marked with it.
constexpr ErrorKind kOther{"other"};

TEST(ErrorKinds, KindsHoldThroughWrappingAndMarking) {
  const Error plain("plain");
  const Error limit(errors::Limit, "too big");
  const Error wrapped = Wrap("outer", Wrap("middle", limit));
  // Each Wrap puts its text and ": " in front, the outermost first.
  EXPECT_EQ(wrapped.message(), "outer: middle: too big");
  EXPECT_FALSE(Is(plain, errors::Limit));
  EXPECT_TRUE(Is(limit, errors::Limit));
  EXPECT_TRUE(Is(wrapped, errors::Limit));
  EXPECT_FALSE(Is(wrapped, errors::Archive));
  // kind() tells only what the outermost layer carries, and Wrap adds none. Is() looks through the
  // layers, so callers that test for a kind need Is().
  EXPECT_EQ(wrapped.kind(), nullptr);

  // Mark puts a kind on top without touching the text, and the kind further down can still be
  // found.
  const Error marked = Mark(kOther, wrapped);
  EXPECT_EQ(marked.message(), wrapped.message());
  EXPECT_EQ(marked.kind(), &kOther);
  EXPECT_TRUE(Is(marked, kOther));
  EXPECT_TRUE(Is(marked, errors::Limit));
}

class PublicErrorKinds : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so the registration is repeated when the tests share a
  // process.
  void SetUp() override { RegisterDefaultHandlers(); }
  zztest::TempDir dir_;
};

TEST_F(PublicErrorKinds, ArchiveFailuresAreArchiveErrors) {
  // One failure answers to two kinds: the operation that failed (Archive) and the reason for it
  // (NotFound).
  Status missing = UnWrapArchivePackage((dir_.path() / "absent.tgz").string(), (dir_.path() / "out").string());
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(Is(missing.error(), errors::Archive)) << missing.error().message();
  EXPECT_TRUE(Is(missing.error(), errors::NotFound)) << missing.error().message();

  const fs::path big = dir_.path() / "big.tgz";
  // 5 << 20 is 5,242,880 bytes, above the 4M limit of 4,194,304. A run of one letter compresses to
  // a small fraction of that, so it is the unpacked size that trips the limit.
  e2e::WriteArchive(big, e2e::ArchiveFormat::kTgz, {{"pkg/", "", true}, {"pkg/big", std::string(5 << 20, 'x')}});
  Status tooBig = UnWrapArchivePackage(big.string(), (dir_.path() / "out").string());
  ASSERT_FALSE(tooBig.ok());
  EXPECT_TRUE(tooBig.error().message().ends_with("failed, error: archive file exceed 4M")) << tooBig.error().message();
  EXPECT_TRUE(Is(tooBig.error(), errors::Archive));
  EXPECT_TRUE(Is(tooBig.error(), errors::Limit));
}

TEST_F(PublicErrorKinds, LintAndValidationFailuresHaveTheirKinds) {
  const fs::path chart = dir_.path() / "chart";
  zztest::WriteFile(chart / "Chart.yaml", "apiVersion: v2\nname: chart\nversion: not-a-version\n");
  auto linted = ConvertToServicePack(chart.string());
  ASSERT_FALSE(linted.ok());
  EXPECT_TRUE(Is(linted.error(), errors::Lint)) << linted.error().message();
  // The two kinds must stay apart, so that a caller can tell a rejected chart from a rejected CRD.
  EXPECT_FALSE(Is(linted.error(), errors::Validation));

  // A CRD without versions, and one whose name does not match its names.
  for (const char* spec : {"{}", "{group: example.com, scope: Namespaced, names: {plural: apps, kind: App},"
                                 " versions: [{name: v1, served: true, storage: true,"
                                 " schema: {openAPIV3Schema: {type: object}}}]}"}) {
    // Both specs get the name "bad". Kubernetes wants plural.group, here apps.example.com, so the
    // second spec fails on its name although it has a version and a schema.
    auto crd = IntakeCRD(std::string("apiVersion: apiextensions.k8s.io/v1\nkind: CustomResourceDefinition\n"
                                     "metadata:\n  name: bad\nspec: ") + spec + "\n");
    ASSERT_FALSE(crd.ok()) << spec;
    EXPECT_TRUE(Is(crd.error(), errors::Validation)) << crd.error().message();
  }
}

}  // namespace
}  // namespace zuziradi
