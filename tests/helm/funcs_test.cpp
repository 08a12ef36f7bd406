// The function map charts see.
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

}  // namespace
}  // namespace zuziradi::helm
