// values.schema.json as Helm checks chart values against it: gojsonschema's
// error texts and their order, recorded in data/lint/schema_messages.txtar.
#include <gtest/gtest.h>

#include <string>

#include "gostd/strings.hpp"
#include "helm/values.hpp"
#include "support/support.hpp"

namespace zuziradi::helm {
namespace {

TEST(LintSchemaMessages, TextsAndOrder) {
  auto cases = zztest::ReadCases(zztest::SourcePath("tests/helm/data/lint/schema_messages.txtar"), "case");
  ASSERT_FALSE(cases.empty());
  for (const auto& sections : cases) {
    SCOPED_TRACE(std::string(gostd::strings::TrimSpace(sections.front().body)));
    const std::string* schema = zztest::Find(sections, "schema.json");
    const std::string* valuesText = zztest::Find(sections, "values.yaml");
    const std::string* want = zztest::Find(sections, "want");
    ASSERT_TRUE(schema && valuesText && want);
    auto values = DecodeValues(*valuesText, "chartutil.Values");
    ASSERT_TRUE(values.ok()) << values.error().message();
    Status st = ValidateAgainstSingleSchema(*values, *schema);
    std::string got = st.ok() ? "" : st.error().message();
    // One-line errors of the schema itself get the line break of the file.
    if (!got.empty() && !got.ends_with("\n")) got += "\n";
    EXPECT_EQ(got, *want);
  }
}

}  // namespace
}  // namespace zuziradi::helm
