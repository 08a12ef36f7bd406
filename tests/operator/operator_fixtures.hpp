// The small bundle of tests/operator/data/bundle, copied into a temporary
// folder for a test to change.
#pragma once

#include <filesystem>
#include <string>

#include "support/support.hpp"

namespace zuziradi::operator_::testing {

// Copies the fixture bundle into dir/<name> and returns that path.
inline std::string CopyBundle(const zztest::TempDir& dir, const std::string& name = "widget") {
  const std::filesystem::path target = dir.path() / name;
  std::filesystem::copy(zztest::SourcePath("tests/operator/data/bundle"), target,
                        std::filesystem::copy_options::recursive);
  return target.string();
}

}  // namespace zuziradi::operator_::testing
