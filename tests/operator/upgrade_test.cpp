// Upgrade paths against the case table tests/operator/data/upgrade_cases.txt.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "gostd/strings.hpp"
#include "operator/handler.hpp"
#include "operator/upgrade.hpp"
#include "support/support.hpp"

namespace zuziradi::operator_ {
namespace {

std::vector<std::string> Lines(const std::string& body) {
  std::vector<std::string> out;
  for (auto line : gostd::strings::Split(gostd::strings::TrimRight(body, "\n"), "\n")) {
    if (!line.empty()) out.emplace_back(line);
  }
  return out;
}

TEST(OperatorUpgrade, ListsTheVersionsOfTheCaseTable) {
  const auto cases = zztest::ReadCases(zztest::SourcePath("tests/operator/data/upgrade_cases.txt"), "case");
  ASSERT_FALSE(cases.empty());
  for (const auto& sections : cases) {
    const std::string title(gostd::strings::TrimSpace(sections.front().body));
    const std::string* current = zztest::Find(sections, "current");
    const std::string* versionsText = zztest::Find(sections, "versions");
    ASSERT_TRUE(current && versionsText) << title;
    std::map<std::string, std::string> versions;
    for (const auto& line : Lines(*versionsText)) {
      auto tab = line.find('\t');
      ASSERT_NE(tab, std::string::npos) << title << ": " << line;
      versions[line.substr(0, tab)] = line.substr(tab + 1);
    }
    const std::string cur(gostd::strings::TrimRight(*current, "\n"));
    // The handler's operation is the same.
    auto got = Handler().DesireAvailableVersionsToUpgrade(cur, versions);
    if (const std::string* error = zztest::Find(sections, "error")) {
      ASSERT_FALSE(got.ok()) << title;
      EXPECT_EQ(got.error().message(), gostd::strings::TrimRight(*error, "\n")) << title;
      continue;
    }
    const std::string* want = zztest::Find(sections, "want");
    ASSERT_NE(want, nullptr) << title;
    ASSERT_TRUE(got.ok()) << title << ": " << got.error().message();
    EXPECT_EQ(*got, Lines(*want)) << title;
  }
}

}  // namespace
}  // namespace zuziradi::operator_
