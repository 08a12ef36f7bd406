/*
 * Lists a folder through one descriptor: Open obtains it, the first ReadNames wraps it in a
 * directory stream, and the destructor releases it. The stream is never rewound, so a later
 * ReadNames continues where the last one stopped.
 */
#include "archive/folder_reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "archive/os_path.hpp"

namespace zuziradi::archive {

Result<FolderReader> FolderReader::Open(const std::string& path) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Error(PathErrorText("open", path, errno));
  return FolderReader(path, fd);
}

// The source is left with -1 and null, so its destructor closes nothing.
FolderReader::FolderReader(FolderReader&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), dir_(std::exchange(other.dir_, nullptr)) {}

FolderReader::~FolderReader() {
  if (dir_ != nullptr) {
    ::closedir(dir_);  // also closes fd_
  } else if (fd_ >= 0) {
    ::close(fd_);
  }
}

Status FolderReader::ReadNames(size_t keep, std::vector<std::string>& names, size_t& count) {
  names.clear();
  count = 0;
  if (dir_ == nullptr) {
    dir_ = ::fdopendir(fd_);
    // On failure fd_ stays owned here and the destructor closes it.
    if (dir_ == nullptr) return Error(PathErrorText("readdirent", path_, errno));
  }
  for (;;) {
    // readdir returns null both at the end and on error; only a cleared errno tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(dir_);
    if (entry == nullptr) {
      if (errno != 0) return Error(PathErrorText("readdirent", path_, errno));
      return Ok();
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    ++count;
    // With keep 2 and five entries, names gets two and count reaches 5.
    if (names.size() < keep) names.emplace_back(entry->d_name);
  }
}

Result<std::vector<std::string>> ReadSortedNames(const std::string& path) {
  auto folder = FolderReader::Open(path);
  if (!folder.ok()) return folder.error();
  std::vector<std::string> names;
  size_t count = 0;
  ZZ_TRY(folder->ReadNames(static_cast<size_t>(-1), names, count));
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zuziradi::archive
