// blang semver against results recorded from the Go library
// github.com/blang/semver/v4 v4.0.0 (tests/semver/data/blang_*.tsv).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gostd/strings.hpp"
#include "semver/blang.hpp"
#include "support/support.hpp"

namespace zuziradi::semver::blang {
namespace {

std::vector<zztest::Row> Table(const char* name) {
  auto rows = zztest::ReadTable(zztest::SourcePath(std::string("tests/semver/data/") + name));
  EXPECT_FALSE(rows.empty()) << name;
  return rows;
}

std::string Where(const zztest::Row& row) { return "line " + std::to_string(row.line); }

std::string Describe(const Result<Version>& v) { return v.ok() ? v->String() : "error: " + v.error().message(); }

TEST(BlangVersion, ParsesAsGo) {
  for (const auto& row : Table("blang_versions.tsv")) {
    const auto& f = row.fields;
    ASSERT_EQ(f.size(), 3u) << Where(row);
    EXPECT_EQ(Describe(ParseTolerant(f[0])), f[1]) << Where(row) << ": ParseTolerant(\"" << f[0] << "\")";
    EXPECT_EQ(Describe(Parse(f[0])), f[2]) << Where(row) << ": Parse(\"" << f[0] << "\")";
  }
}

TEST(BlangVersion, SortsByPrecedence) {
  for (const auto& row : Table("blang_sort.tsv")) {
    const auto& f = row.fields;
    ASSERT_EQ(f.size(), 2u) << Where(row);
    std::vector<Version> versions;
    for (auto text : gostd::strings::Fields(f[0])) {
      auto v = ParseTolerant(text);
      ASSERT_TRUE(v.ok()) << Where(row) << ": " << text;
      versions.push_back(*v);
    }
    std::stable_sort(versions.begin(), versions.end());
    std::string got;
    for (const auto& v : versions) got += (got.empty() ? "" : " ") + v.String();
    EXPECT_EQ(got, f[1]) << Where(row);
  }
}

TEST(BlangVersion, BuildMetadataHasNoPrecedence) {
  auto a = Parse("1.0.0+a");
  auto b = Parse("1.0.0+b");
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a->Compare(*b), 0);
  EXPECT_EQ(a->String(), "1.0.0+a");
}

TEST(BlangRange, ParsesAndTestsAsGo) {
  for (const auto& row : Table("blang_ranges.tsv")) {
    const auto& f = row.fields;
    ASSERT_EQ(f.size(), 3u) << Where(row);
    auto range = ParseRange(f[0]);
    if (f[1].empty()) {
      ASSERT_FALSE(range.ok()) << Where(row) << ": ParseRange(\"" << f[0] << "\")";
      EXPECT_EQ("error: " + range.error().message(), f[2]) << Where(row);
      continue;
    }
    ASSERT_TRUE(range.ok()) << Where(row) << ": ParseRange(\"" << f[0] << "\"): " << range.error().message();
    auto v = ParseTolerant(f[1]);
    const std::string got = !v.ok() ? "error: " + v.error().message() : range->Contains(*v) ? "true" : "false";
    EXPECT_EQ(got, f[2]) << Where(row) << ": \"" << f[0] << "\" on " << f[1];
  }
}

// The library keeps an empty alternative as a missing test and crashes when
// a version reaches it; here the range is refused when parsed.
TEST(BlangRange, RefusesAnEmptyAlternative) {
  auto range = ParseRange("1.0.0 || || 2.0.0");
  ASSERT_FALSE(range.ok());
  EXPECT_EQ(range.error().message(), "Empty element in range between '||'");
}

}  // namespace
}  // namespace zuziradi::semver::blang
