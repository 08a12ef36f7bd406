/*
 * Walks from one open root descriptor down to a wanted path, makes absent folders on the way and
 * opens the file at its end. MakeFolders and CreateFile both rely on OpenFolder, which has
 * OpenRoot make and open the root on first use. They take for granted that Contains has accepted
 * the same cleaned path.
 */
#include "archive/target_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zuziradi::archive {
namespace {

constexpr const char* kSymlinkRefused = "refusing to follow symbolic link";

// The text for a path element that exists but cannot be entered as a folder.
std::string NotAFolderText(int parent, const std::string& name, const std::string& path, int err) {
  struct stat info;
  if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
    return "mkdir " + path + ": " + kSymlinkRefused;
  }
  // Here the element is no link, or could not be examined, so ELOOP is reported as ENOTDIR.
  return files::PathError("mkdir", path, err == ELOOP ? ENOTDIR : err).message();
}

}  // namespace

TargetFolder::TargetFolder(std::string root) : root_(std::move(root)) {}

bool TargetFolder::Contains(std::string_view path) const {
  if (path == root_) return true;
  if (path.size() <= root_.size() || path.substr(0, root_.size()) != root_) return false;
  // The next character must be a slash, so that root "/a/b" does not claim "/a/bc". A root of "/"
  // already ends in one.
  return root_.back() == '/' || path[root_.size()] == '/';
}

Status TargetFolder::OpenRoot() {
  if (rootFd_.valid()) return Ok();
  // The root is the user's: links on the way to it are followed.
  ZZ_TRY(files::MkdirAll(root_, files::kUnpackFolderMode));
  int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return files::PathError("open", root_, errno);
  rootFd_ = files::UniqueFd(fd);
  return Ok();
}

Result<files::UniqueFd> TargetFolder::OpenFolder(std::string_view path) {
  ZZ_TRY(OpenRoot());
  // The walk replaces its descriptor at each step, so it works on a duplicate and leaves rootFd_
  // open for later calls.
  files::UniqueFd current(::dup(rootFd_.get()));
  if (!current.valid()) return files::PathError("open", root_, errno);
  if (path == root_) return current;
  std::string walked = root_;
  // With root "/a/b", the path "/a/b/c/d" leaves "c/d"; with root "/" only that one slash is
  // skipped.
  std::string_view rest = path.substr(root_.size() + (root_.back() == '/' ? 0 : 1));
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string name(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (walked.back() != '/') walked += '/';
    walked += name;
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(current.get(), name.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
      // EEXIST is no failure: something else may have made the element since the first open, and
      // the second open decides whether it can be entered.
      if (::mkdirat(current.get(), name.c_str(), files::kUnpackFolderMode) != 0 && errno != EEXIST) {
        return files::PathError("mkdir", walked, errno);
      }
      fd = ::openat(current.get(), name.c_str(), flags);
    }
    if (fd < 0) {
      // errno is kept before later calls can change it. A link may show up as ENOTDIR or as ELOOP
      // under these flags, so both go to NotAFolderText, which looks at the element itself.
      int err = errno;
      if (err == ENOTDIR || err == ELOOP) return Error(NotAFolderText(current.get(), name, walked, err));
      return files::PathError("mkdir", walked, err);
    }
    current = files::UniqueFd(fd);
  }
  return current;
}

Status TargetFolder::MakeFolders(std::string_view path) {
  auto folder = OpenFolder(path);
  if (!folder.ok()) return folder.error();
  return Ok();
}

Result<files::UniqueFd> TargetFolder::CreateFile(std::string_view path) {
  std::string file(path);
  if (path == root_) {
    // The root is still made here, and a failure to make it is reported ahead of EISDIR.
    ZZ_TRY(OpenRoot());
    return files::PathError("open", file, EISDIR);
  }
  auto parent = OpenFolder(gostd::path::Dir(path));
  if (!parent.ok()) return parent.error();
  std::string name = gostd::path::Base(path);
  int dir = parent->get();

  // An existing entry is replaced only when it is a plain file of its own:
  // links are not followed, and a file with other hard links is unlinked
  // first so that the data never lands in a file shared with another path.
  struct stat info;
  if (::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(info.st_mode)) return Error("open " + file + ": " + kSymlinkRefused);
    if (S_ISDIR(info.st_mode)) return files::PathError("open", file, EISDIR);
    if (!S_ISREG(info.st_mode)) return Error("open " + file + ": not a regular file");
    if (info.st_nlink > 1 && ::unlinkat(dir, name.c_str(), 0) != 0) {
      return files::PathError("open", file, errno);
    }
  }
  // O_NONBLOCK keeps the open from waiting on a FIFO that took the name after the check above.
  // Mode 0600 applies to a new file only; an existing one keeps its permissions.
  int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    int err = errno;
    if (err == ELOOP) return Error("open " + file + ": " + kSymlinkRefused);
    return files::PathError("open", file, err);
  }
  files::UniqueFd out(fd);
  // The name may have changed hands between the check and the open, so the type is tested again on
  // the descriptor that will be written to.
  if (::fstat(fd, &info) != 0) return files::PathError("open", file, errno);
  if (!S_ISREG(info.st_mode)) return Error("open " + file + ": not a regular file");
  return out;
}

}  // namespace zuziradi::archive
