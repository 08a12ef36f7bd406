// Listing one folder, with error texts like Go's os.Open and File.Readdir.
#pragma once

#include <dirent.h>

#include <string>
#include <vector>

#include "zuziradi/error.hpp"

namespace zuziradi::archive {

class FolderReader {
 public:
  // Opens path for listing; "open <path>: <reason>" on failure. A path that
  // is not a folder opens, and fails when it is listed.
  static Result<FolderReader> Open(const std::string& path);

  FolderReader(FolderReader&& other) noexcept;
  FolderReader& operator=(FolderReader&&) = delete;
  ~FolderReader();

  // Entry names other than "." and "..", in file-system order. At most keep
  // names are kept; count receives the number of all entries.
  Status ReadNames(size_t keep, std::vector<std::string>& names, size_t& count);

 private:
  FolderReader(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

  std::string path_;
  int fd_ = -1;
  DIR* dir_ = nullptr;
};

// All entry names of a folder, sorted in byte order.
Result<std::vector<std::string>> ReadSortedNames(const std::string& path);

}  // namespace zuziradi::archive
