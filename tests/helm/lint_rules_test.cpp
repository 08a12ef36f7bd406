// Lint message tables: small charts, one a rule row or a few, each with
// the exact messages `helm lint` gives (data/lint/rules.txtar).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gostd/strings.hpp"
#include "helm/lint.hpp"
#include "helm/lint_listing.hpp"
#include "helm/lint_rules.hpp"
#include "support/support.hpp"
#include "zuziradi/helm.hpp"

namespace zuziradi::helm {
namespace {

namespace fs = std::filesystem;

using testing::Listing;

// Works the severity out again from the messages alone, so that the case test can hold the
// result's own highest field against it. A result with no messages gives Unknown. std::max
// compares the enumerators by value, so this needs LintSeverity to declare them in rising order.
LintSeverity Highest(const LintResult& result) {
  LintSeverity highest = LintSeverity::Unknown;
  for (const LintMessage& m : result.messages) highest = std::max(highest, m.severity);
  return highest;
}

TEST(LintRules, MessagesOfEachCase) {
  auto cases = zztest::ReadCases(zztest::SourcePath("tests/helm/data/lint/rules.txtar"), "case");
  ASSERT_FALSE(cases.empty());
  for (const auto& sections : cases) {
    const std::string title(gostd::strings::TrimSpace(sections.front().body));
    SCOPED_TRACE(title);
    zztest::TempDir dir;
    const fs::path chart = dir.path() / "web";
    fs::create_directories(chart);
    const std::string* want = zztest::Find(sections, "want");
    ASSERT_NE(want, nullptr);
    for (const zztest::Section& s : sections) {
      // The title section is told by its address, so it is skipped whatever its name; each section
      // left is a file or folder of the chart.
      if (&s == &sections.front() || s.name == "want") continue;
      if (s.name.ends_with("/")) {
        fs::create_directories(chart / s.name);
      } else {
        zztest::WriteFile(chart / s.name, s.body);
      }
    }
    LintResult result = LintChart(chart.string());
    // Both calls get the same spelling of the chart path, since the listing puts $CHART only where
    // that exact text occurs.
    EXPECT_EQ(Listing(result, chart.string()), *want);
    EXPECT_EQ(result.highest, Highest(result));
  }
}

// The public entry gives the same messages with the public severities.
TEST(LintRules, PublicEntry) {
  zztest::TempDir dir;
  zztest::WriteFile(dir / "web/Chart.yaml", "apiVersion: v2\nname: web\nversion: 1.0.0\n");
  zztest::WriteFile(dir / "web/templates/d.yaml", "apiVersion: apps/v1\nkind: Deployment\nmetadata:\n  name: web\n");
  // Unqualified names would find the internal types of zuziradi::helm first, so the public ones
  // are spelled out in full.
  zuziradi::LintResult result = zuziradi::LintChart(dir / "web");
  ASSERT_EQ(result.messages.size(), 3u);
  EXPECT_EQ(result.messages[0].String(), "[INFO] Chart.yaml: icon is recommended");
  EXPECT_EQ(result.messages[1].String(), "[INFO] values.yaml: file does not exist");
  EXPECT_EQ(result.messages[2],
            (zuziradi::LintMessage{zuziradi::LintSeverity::Error, "templates/d.yaml",
                                   "a Deployment must contain matchLabels or matchExpressions, and \"web\" does not"}));
  EXPECT_EQ(result.highest, zuziradi::LintSeverity::Error);
}

TEST(LintRules, ChartAddresses) {
  for (const zztest::Row& row : zztest::ReadTable(zztest::SourcePath("tests/helm/data/lint/addresses.tsv"))) {
    ASSERT_EQ(row.fields.size(), 3u) << "line " << row.line;
    const std::string& kind = row.fields[0];
    const std::string& text = row.fields[1];
    // A kind other than "request" and "url" is checked as an e-mail address, and an expected field
    // other than "true" counts as false, so a misspelled row is not reported as such.
    bool got = kind == "request" ? lint::IsRequestURL(text) : kind == "url" ? lint::IsURL(text) : lint::IsEmail(text);
    EXPECT_EQ(got, row.fields[2] == "true") << "line " << row.line << ": " << kind << " " << text;
  }
}

}  // namespace
}  // namespace zuziradi::helm
