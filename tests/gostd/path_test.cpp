// Path operations against results recorded from Go 1.19's path and
// path/filepath packages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gostd/path.hpp"
#include "support/support.hpp"

namespace zuziradi::gostd::path {
namespace {

// Puts a value or an error into one text, in the form the tables use, so a single column can hold
// either.
std::string Show(const Result<std::string>& r) { return r.ok() ? r.value() : "error: " + r.error().message(); }

std::string Show(const Result<bool>& r) {
  if (!r.ok()) return "error: " + r.error().message();
  return r.value() ? "true" : "false";
}

TEST(Path, OperationsMatchGo) {
  for (const zztest::Row& row : zztest::ReadTable(zztest::SourcePath("tests/gostd/data/path_ops.tsv"))) {
    const auto& f = row.fields;
    ASSERT_GE(f.size(), 2u) << "line " << row.line;
    const std::string& op = f[0];
    // The trace names the row for each check below, including those that show only the path.
    SCOPED_TRACE("line " + std::to_string(row.line) + ": " + op);
    if (op == "Clean") {
      EXPECT_EQ(Clean(f[1]), f[2]) << f[1];
    } else if (op == "Base") {
      EXPECT_EQ(Base(f[1]), f[2]) << f[1];
    } else if (op == "Dir") {
      EXPECT_EQ(Dir(f[1]), f[2]) << f[1];
    } else if (op == "Ext") {
      EXPECT_EQ(Ext(f[1]), f[2]) << f[1];
    } else if (op == "IsAbs") {
      EXPECT_EQ(IsAbs(f[1]) ? "true" : "false", f[2]) << f[1];
    } else if (op == "Split") {
      // Split has two results, so the wanted values take two columns.
      Parts p = Split(f[1]);
      EXPECT_EQ(p.dir, f[2]) << f[1];
      EXPECT_EQ(p.file, f[3]) << f[1];
    } else if (op == "Join") {
      // Join takes any number of elements: those between the operation's name and the last field,
      // which is the wanted path. Their number differs from row to row.
      std::vector<std::string> elements(f.begin() + 1, f.end() - 1);
      EXPECT_EQ(Join(elements), f.back());
    } else if (op == "Rel") {
      EXPECT_EQ(Show(Rel(f[1], f[2])), f[3]) << f[1] << " -> " << f[2];
    } else {
      ADD_FAILURE() << "unknown operation";
    }
  }
}

TEST(Path, JoinOfListedElements) {
  // Nothing to join gives an empty path, not the "." that cleaning an empty path gives in Go.
  EXPECT_EQ(Join({}), "");
  EXPECT_EQ(Join({"", ""}), "");
  // The empty element adds no slash, and "sub/.." cancels out once the elements are joined.
  EXPECT_EQ(Join({"charts", "", "sub/../app", "values.yaml"}), "charts/app/values.yaml");
  EXPECT_EQ(Join({"", "/x"}), "/x");
}

// Matching covers listed cases and a random corpus over a small alphabet, which
// pins down when a malformed pattern is reported after a mismatch.
TEST(Path, MatchMatchesGo) {
  for (const zztest::Row& row : zztest::ReadTable(zztest::SourcePath("tests/gostd/data/path_match.tsv"))) {
    // A row of the wrong shape ends the test here, before its fields are read by index.
    ASSERT_EQ(row.fields.size(), 3u) << "line " << row.line;
    // The wanted field is "true", "false" or an error text, so a malformed pattern is told apart
    // from a plain mismatch.
    EXPECT_EQ(Show(Match(row.fields[0], row.fields[1])), row.fields[2])
        << "line " << row.line << ": Match(\"" << row.fields[0] << "\", \"" << row.fields[1] << "\")";
  }
}

}  // namespace
}  // namespace zuziradi::gostd::path
