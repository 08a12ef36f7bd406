// The function map charts see, and the glob patterns of .Files.Glob
// (data/glob.tsv, recorded from gobwas/glob 0.2.3 in Go).
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "helm/files.hpp"
#include "helm/funcs.hpp"
#include "support/support.hpp"

namespace zuziradi::helm {
namespace {

// Helm's function names (sprig's text functions without env and expandenv,
// and Helm's own). The shared list lacks sprig's push and mustPush, which Go
// has (goref parses both).
TEST(Funcs, NamesAreHelms) {
  std::vector<std::string> expected{"push", "mustPush"};
  for (const zztest::Row& row : zztest::ReadTable(zztest::SourcePath("tests/template/data/helm_function_names.txt"))) {
    expected.push_back(row.fields[0]);
  }
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> names = HelmFuncMap(std::make_shared<RenderState>()).Names();
  std::sort(names.begin(), names.end());
  std::vector<std::string> missing, extra;
  std::set_difference(expected.begin(), expected.end(), names.begin(), names.end(), std::back_inserter(missing));
  std::set_difference(names.begin(), names.end(), expected.begin(), expected.end(), std::back_inserter(extra));
  EXPECT_TRUE(missing.empty()) << "missing: " << ::testing::PrintToString(missing);
  EXPECT_TRUE(extra.empty()) << "not Helm's: " << ::testing::PrintToString(extra);
}

TEST(Glob, MatchesAsGobwasGlob) {
  for (const zztest::Row& row : zztest::ReadTable(zztest::SourcePath("tests/helm/data/glob.tsv"))) {
    const std::string& pattern = row.fields[0];
    const std::string name = row.fields.size() > 2 ? row.fields[1] : "";
    const std::string& want = row.fields.back();
    SCOPED_TRACE("line " + std::to_string(row.line) + ": " + pattern + " " + name);
    auto glob = Glob::Compile(pattern);
    if (want == "ERR") {
      EXPECT_FALSE(glob.ok());
      continue;
    }
    ASSERT_TRUE(glob.ok()) << glob.error().message();
    auto matched = glob->Match(name);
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
}  // namespace zuziradi::helm
