// Masterminds semver against results recorded from the Go library
// github.com/Masterminds/semver/v3 v3.2.0 (tests/semver/data/masterminds_*.tsv).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "semver/masterminds.hpp"
#include "support/support.hpp"

namespace zuziradi::semver::masterminds {
namespace {

std::vector<zztest::Row> Table(const char* name) {
  auto rows = zztest::ReadTable(zztest::SourcePath(std::string("tests/semver/data/") + name));
  EXPECT_FALSE(rows.empty()) << name;
  return rows;
}

std::string Where(const zztest::Row& row) { return "line " + std::to_string(row.line); }

const char* Bool(bool b) { return b ? "true" : "false"; }

// The fields the tables give a parsed version: "ok" String Major Minor
// Patch Prerelease Metadata Original, or "error" and the text.
std::vector<std::string> Describe(const Result<Version>& v) {
  if (!v.ok()) return {"error", v.error().message()};
  return {"ok",
          v->String(),
          std::to_string(v->Major()),
          std::to_string(v->Minor()),
          std::to_string(v->Patch()),
          v->Prerelease(),
          v->Metadata(),
          v->Original()};
}

TEST(MastermindsVersion, ParsesAsGo) {
  for (const auto& row : Table("masterminds_versions.tsv")) {
    const auto& f = row.fields;
    ASSERT_GE(f.size(), 4u) << Where(row);
    std::vector<std::string> want(f.begin() + 2, f.end());
    if (f[0] == "NewVersion") {
      EXPECT_EQ(Describe(NewVersion(f[1])), want) << Where(row) << ": NewVersion(\"" << f[1] << "\")";
    } else if (f[0] == "StrictNewVersion") {
      EXPECT_EQ(Describe(StrictNewVersion(f[1])), want) << Where(row) << ": StrictNewVersion(\"" << f[1] << "\")";
    } else {
      ADD_FAILURE() << Where(row) << ": unknown function " << f[0];
    }
  }
}

// Inc* and Set* on versions read with NewVersion: "ok" String Original, or
// "error" and the text.
TEST(MastermindsVersion, DerivesAsGo) {
  for (const auto& row : Table("masterminds_derive.tsv")) {
    const auto& f = row.fields;
    ASSERT_GE(f.size(), 5u) << Where(row);
    auto base = NewVersion(f[1]);
    ASSERT_TRUE(base.ok()) << Where(row) << ": " << f[1];
    Result<Version> got = Error("unknown function " + f[0]);
    if (f[0] == "IncMajor") got = base->IncMajor();
    if (f[0] == "IncMinor") got = base->IncMinor();
    if (f[0] == "IncPatch") got = base->IncPatch();
    if (f[0] == "SetPrerelease") got = base->SetPrerelease(f[2]);
    if (f[0] == "SetMetadata") got = base->SetMetadata(f[2]);
    std::vector<std::string> have =
        got.ok() ? std::vector<std::string>{"ok", got->String(), got->Original()}
                 : std::vector<std::string>{"error", got.error().message()};
    EXPECT_EQ(have, std::vector<std::string>(f.begin() + 3, f.end()))
        << Where(row) << ": " << f[0] << "(\"" << f[2] << "\") on " << f[1];
  }
}

// A B Compare LessThan GreaterThan Equal, both read with NewVersion.
TEST(MastermindsVersion, ComparesAsGo) {
  for (const auto& row : Table("masterminds_compare.tsv")) {
    const auto& f = row.fields;
    ASSERT_EQ(f.size(), 6u) << Where(row);
    auto a = NewVersion(f[0]);
    auto b = NewVersion(f[1]);
    ASSERT_TRUE(a.ok() && b.ok()) << Where(row);
    std::vector<std::string> have = {std::to_string(a->Compare(*b)), Bool(a->LessThan(*b)), Bool(a->GreaterThan(*b)),
                                     Bool(a->Equal(*b))};
    EXPECT_EQ(have, std::vector<std::string>(f.begin() + 2, f.end())) << Where(row) << ": " << f[0] << " vs " << f[1];
  }
}

// NewConstraint: "ok" and String(), or "error" and the text.
TEST(MastermindsConstraints, ParsesAsGo) {
  for (const auto& row : Table("masterminds_constraints.tsv")) {
    const auto& f = row.fields;
    ASSERT_EQ(f.size(), 4u) << Where(row);
    ASSERT_EQ(f[0], "NewConstraint") << Where(row);
    auto c = NewConstraint(f[1]);
    std::vector<std::string> have = c.ok() ? std::vector<std::string>{"ok", c->String()}
                                           : std::vector<std::string>{"error", c.error().message()};
    EXPECT_EQ(have, std::vector<std::string>(f.begin() + 2, f.end())) << Where(row) << ": \"" << f[1] << "\"";
  }
}

// Constraint Version Check Validate reasons...: the version read with
// NewVersion, Validate's reasons one a field.
TEST(MastermindsConstraints, ChecksAsGo) {
  for (const auto& row : Table("masterminds_check.tsv")) {
    const auto& f = row.fields;
    ASSERT_GE(f.size(), 4u) << Where(row);
    auto c = NewConstraint(f[0]);
    auto v = NewVersion(f[1]);
    ASSERT_TRUE(c.ok() && v.ok()) << Where(row);
    Validation validation = c->Validate(*v);
    std::vector<std::string> have = {Bool(c->Check(*v)), Bool(validation.ok)};
    for (const Error& reason : validation.reasons) have.push_back(reason.message());
    EXPECT_EQ(have, std::vector<std::string>(f.begin() + 2, f.end()))
        << Where(row) << ": \"" << f[0] << "\" on " << f[1];
  }
}

}  // namespace
}  // namespace zuziradi::semver::masterminds
