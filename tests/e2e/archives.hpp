// Test archives with exactly the entries a case needs, written with
// libarchive (independent of the program's own packing code).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zuziradi::e2e {

struct ArchiveEntry {
  std::string name;
  std::string content;  // ignored for folders
  bool folder = false;
};

enum class ArchiveFormat { kTgz, kZip };

void WriteArchive(const std::filesystem::path& path, ArchiveFormat format, const std::vector<ArchiveEntry>& entries);

// The entry names of an archive, in archive order (folders end in "/").
std::vector<std::string> ArchiveEntryNames(const std::filesystem::path& path);

}  // namespace zuziradi::e2e
