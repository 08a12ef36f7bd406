// What the loader's parts share: the state of one load.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.hpp"
#include "helm/loader.hpp"

namespace zuziradi::helm {

// The load functions below pass one LoadContext by reference, so what one step records stays
// visible to the next; a null warnings pointer discards the lines.
struct LoadContext {
  archive::ReadBudget budget;
  Warnings* warnings = nullptr;
  int depth = 0;

  void Warn(std::string line) {
    if (warnings) warnings->push_back(std::move(line));
  }
};

Result<Chart> LoadFilesIn(std::vector<File> files, LoadContext& ctx);
Result<Chart> LoadDirIn(const std::string& dir, LoadContext& ctx);
Result<std::vector<File>> ReadArchiveEntries(archive::TgzEntryReader& reader);

inline std::string WithoutByteOrderMark(std::string data) {
  // Only one mark goes: EF BB BF EF BB BF 41 becomes EF BB BF 41.
  if (std::string_view(data).starts_with(kByteOrderMark)) data.erase(0, kByteOrderMark.size());
  return data;
}

}  // namespace zuziradi::helm
