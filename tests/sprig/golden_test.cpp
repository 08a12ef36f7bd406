// Every sprig function against cases recorded from Go 1.19's text/template
// with sprig 3.2.3's function map (tests/sprig/data/*.tsv; the row format is
// in render.hpp).
#include <gtest/gtest.h>

#include <filesystem>

#include "sprig/render.hpp"
#include "support/support.hpp"

namespace zuziradi::sprig::testing {
namespace {

TEST(SprigGolden, MatchesGo) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(zztest::SourcePath("tests/sprig/data"))) {
    if (entry.path().extension() != ".tsv") continue;
    ++files;
    const std::string path = entry.path().string();
    for (const zztest::Row& row : zztest::ReadTable(path)) {
      ASSERT_EQ(row.fields.size(), 4u) << path << ":" << row.line;
      const std::string want = (row.fields[2] == "err" ? "error: " : "") + row.fields[3];
      EXPECT_EQ(Render(row.fields[0], Data(row.fields[1])), want) << path << ":" << row.line << ": " << row.fields[0];
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace zuziradi::sprig::testing
