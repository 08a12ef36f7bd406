// Glob patterns against gobwas/glob 0.2.3's results, recorded in Go
// (data/glob.tsv).
#include <gtest/gtest.h>

#include <string>

#include "glob/glob.hpp"
#include "support/support.hpp"

namespace zuziradi::glob {
namespace {

TEST(Glob, MatchesAsGobwasGlob) {
  for (const zztest::Row& row : zztest::ReadTable(zztest::SourcePath("tests/glob/data/glob.tsv"))) {
    const std::string& pattern = row.fields[0];
    // A row of two fields is a pattern and its result, with an empty name; otherwise the name
    // stands between them.
    const std::string name = row.fields.size() > 2 ? row.fields[1] : "";
    const std::string& want = row.fields.back();
    SCOPED_TRACE("line " + std::to_string(row.line) + ": " + pattern + " " + name);
    auto glob = Glob::Compile(pattern);
    if (want == "ERR") {
      // A pattern that must not compile leaves nothing to match, hence the continue.
      EXPECT_FALSE(glob.ok());
      continue;
    }
    ASSERT_TRUE(glob.ok()) << glob.error().message();
    auto matched = glob->Match(name);
    // Here the pattern compiles and matching fails. The error message lacks the "panic: " prefix
    // of the table, so it is put back before comparing.
    if (want.starts_with("panic: ")) {
      ASSERT_FALSE(matched.ok());
      EXPECT_EQ("panic: " + matched.error().message(), want);
    } else {
      ASSERT_TRUE(matched.ok()) << matched.error().message();
      EXPECT_EQ(*matched ? "1" : "0", want);
    }
  }
}

}  // namespace
}  // namespace zuziradi::glob
