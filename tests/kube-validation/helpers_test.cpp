// The helpers of the validation: JSON values as bad values, name formats,
// compiled patterns, the URL parser, field errors and their aggregate text,
// each checked against what Go and Kubernetes give.
#include <gtest/gtest.h>

#include <limits>

#include "kube/field_errors.hpp"
#include "kube/validation_internal.hpp"
#include "support/support.hpp"

namespace zuziradi::kube::validation {
namespace {

// Builds the path through SourcePath, so that tests name only the file inside the data directory.
std::string Data(const char* name) {
  return zztest::SourcePath(std::string("tests/kube-validation/data/") + name).string();
}

// RenderJson prints arrays and objects in Go syntax with sorted keys. A null inside an array is
// interface {}(nil), but a null that is itself the bad value is the quoted word "null".
TEST(RenderJson, PrintsTheBadValueAsFieldErrorsDo) {
  Json v = Json::array({1.0, 2, "x", nullptr, Json{{"b", nullptr}, {"a", 1.5}}});
  EXPECT_EQ(RenderJson(v),
            R"([]interface {}{1, 2, "x", interface {}(nil), map[string]interface {}{"a":1.5, "b":interface {}(nil)}})");
  EXPECT_EQ(RenderJson(Json("s")), R"("s")");
  EXPECT_EQ(RenderJson(Json(nullptr)), R"("null")");
  EXPECT_EQ(RenderJson(Json(1e6)), "1e+06");
  EXPECT_EQ(RenderJson(Json(true)), "true");
  // Integers beyond int64 are float64 values to Kubernetes.
  EXPECT_EQ(RenderJson(Json(std::numeric_limits<std::uint64_t>::max())), "1.8446744073709552e+19");
}

// Integer 1 and double 1.0 are different values here, while signed and unsigned 1 are equal. Key
// order in objects is ignored; element order in arrays is not.
TEST(JsonDeepEqual, IntegersAndDoublesDiffer) {
  EXPECT_FALSE(JsonDeepEqual(Json(1), Json(1.0)));
  EXPECT_TRUE(JsonDeepEqual(Json(1), Json(std::uint64_t{1})));
  EXPECT_TRUE(JsonDeepEqual(Json{{"a", 1}, {"b", "x"}}, Json{{"b", "x"}, {"a", 1}}));
  EXPECT_FALSE(JsonDeepEqual(Json::array({1, 2}), Json::array({2, 1})));
}

// The expected message in full; a change to a single character fails the tests that compare
// against it.
const std::string kSubdomain =
    "a lowercase RFC 1123 subdomain must consist of lower case alphanumeric characters, '-' or '.', and must start and "
    "end with an alphanumeric character (e.g. 'example.com', regex used for validation is "
    "'[a-z0-9]([-a-z0-9]*[a-z0-9])?(\\.[a-z0-9]([-a-z0-9]*[a-z0-9])?)*')";
const std::string kQualifiedName =
    "name part must consist of alphanumeric characters, '-', '_' or '.', and must start and end with an alphanumeric "
    "character (e.g. 'MyName',  or 'my.name',  or '123-abc', regex used for validation is "
    "'([A-Za-z0-9][-A-Za-z0-9_.]*)?[A-Za-z0-9]')";

// An empty list means a valid name, and one name can earn several messages, whose order is checked
// as well.
TEST(NameHelpers, GiveKubernetesMessages) {
  EXPECT_TRUE(IsDNS1123Subdomain("a.b-c.d1").empty());
  EXPECT_EQ(IsDNS1123Subdomain("a..b"), std::vector<std::string>{kSubdomain});
  EXPECT_EQ(IsDNS1123Subdomain("a\n"), std::vector<std::string>{kSubdomain});
  // 254 is one over the limit, and capitals break the format too, so both messages are due, length
  // first.
  EXPECT_EQ(IsDNS1123Subdomain(std::string(254, 'A')),
            (std::vector<std::string>{"must be no more than 253 characters", kSubdomain}));
  EXPECT_TRUE(IsDNS1035Label("v1beta1").empty());
  EXPECT_EQ(IsDNS1035Label("1v").size(), 1u);
  EXPECT_EQ(IsDNS1035Label(std::string(64, 'a')), std::vector<std::string>{"must be no more than 63 characters"});
  EXPECT_EQ(IsDNS1123Label("1a").size(), 0u);
  EXPECT_TRUE(IsQualifiedName("example.com/My_Name.1").empty());
  EXPECT_EQ(IsQualifiedName("/x"), std::vector<std::string>{"prefix part must be non-empty"});
  EXPECT_EQ(IsQualifiedName("x/"), (std::vector<std::string>{"name part must be non-empty", kQualifiedName}));
  // The prefix is checked as a subdomain, and that message is passed on with "prefix part " in
  // front.
  EXPECT_EQ(IsQualifiedName("Ex.com/x"), std::vector<std::string>{"prefix part " + kSubdomain});
  EXPECT_EQ(IsQualifiedName("a/b/c").size(), 1u);
  EXPECT_EQ(IsQualifiedName("a/b/c")[0].substr(0, 78),
            "a qualified name must consist of alphanumeric characters, '-', '_' or '.', and");
  // A label value may be empty, unlike the name part of a qualified name.
  EXPECT_TRUE(IsValidLabelValue("").empty());
  EXPECT_EQ(IsValidLabelValue("-x").size(), 1u);
}

// Each table row holds a pattern and the expected result, which is the word ok for a pattern that
// compiles and the error message for one that does not.
TEST(CompilePattern, FailsWithGoErrorTexts) {
  for (const zztest::Row& row : zztest::ReadTable(Data("pattern_errors.tsv"))) {
    // ASSERT ends the whole test at a malformed row, because the lines below read both fields by
    // index. The rows after it are then not checked.
    ASSERT_EQ(row.fields.size(), 2u) << "line " << row.line;
    const std::string& pattern = row.fields[0];
    const std::string& want = row.fields[1];
    // Twice: the second answer comes from the remembered patterns.
    for (int round = 0; round < 2; ++round) {
      auto re = CompilePattern(pattern);
      // The message is read only on failure. A remembered failure must give the same text as the
      // first, so both rounds compare with the same field.
      EXPECT_EQ(re.ok() ? "ok" : re.error().message(), want) << "line " << row.line << ": " << pattern;
    }
  }
}

// A body is the path, the kind of error and then the detail; with an empty detail the text stops
// after the kind or the value.
TEST(FieldError, RendersBodies) {
  FieldPath p = FieldPath("spec").Child("versions").Index(0).Child("schema").Key("a.b");
  EXPECT_EQ(p.String(), "spec.versions[0].schema[a.b]");
  EXPECT_EQ(RequiredError(p, "").Text(), "spec.versions[0].schema[a.b]: Required value");
  EXPECT_EQ(ForbiddenError(FieldPath("x"), "no").Text(), "x: Forbidden: no");
  EXPECT_EQ(TooLongError(FieldPath("x"), 5).Text(), "x: Too long: must have at most 5 bytes");
  EXPECT_EQ(InvalidError(FieldPath("x"), "1", "").Text(), "x: Invalid value: 1");
  // The bad value arrives already quoted, whereas b and c get their quotes from NotSupportedError.
  EXPECT_EQ(NotSupportedError(FieldPath("x"), "\"a\"", {"b", "c"}).Text(),
            R"(x: Unsupported value: "a": supported values: "b", "c")");
}

// No errors give an empty text, one distinct text stands bare, and two or more are joined by
// commas inside brackets.
TEST(AggregateText, JoinsDistinctTextsInOrder) {
  FieldErrors none;
  EXPECT_EQ(AggregateText(none), "");
  FieldErrors one{RequiredError(FieldPath("a"), "")};
  EXPECT_EQ(AggregateText(one), "a: Required value");
  FieldErrors same{RequiredError(FieldPath("a"), ""), RequiredError(FieldPath("a"), "")};
  EXPECT_EQ(AggregateText(same), "a: Required value");
  // The second b repeats the first and is dropped; b still comes before a, so the texts are not
  // sorted.
  FieldErrors several{RequiredError(FieldPath("b"), ""), RequiredError(FieldPath("a"), ""),
                      RequiredError(FieldPath("b"), "")};
  EXPECT_EQ(AggregateText(several), "[b: Required value, a: Required value]");
}

}  // namespace
}  // namespace zuziradi::kube::validation
