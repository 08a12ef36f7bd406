/*
 * Carries out file and folder work through POSIX calls, turning the errno of a failed call into an
 * error that names the operation and the path. Folder listings come from FolderReader;
 * ReadDirNames sorts them, and the walk, the recursive delete and the merge are built on that.
 * Where a link must be told from its target the code uses lstat, and where a link to a folder will
 * do it uses stat. Descriptors belong to UniqueFd or FolderReader, so an early return still closes
 * them.
 */
#include "files/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

#include "gostd/path.hpp"

namespace zuziradi::files {

std::string ErrnoText(int err) {
  char buffer[256];
  // GNU strerror_r returns a pointer that may or may not be buffer.
  std::string text = strerror_r(err, buffer, sizeof buffer);
  // Only an ASCII capital in first place changes: "Is a directory" becomes "is a directory".
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

// err comes as a value, so the string building here cannot disturb the errno being reported.
Error PathError(std::string_view op, std::string_view path, int err) {
  std::string text(op);
  text += ' ';
  text += path;
  text += ": ";
  text += ErrnoText(err);
  // A missing file is a kind callers tell apart (os.ErrNotExist).
  return err == ENOENT ? Error(errors::NotFound, std::move(text)) : Error(std::move(text));
}

Error LinkError(std::string_view op, std::string_view oldPath, std::string_view newPath, int err) {
  std::string text(op);
  text += ' ';
  text += oldPath;
  text += ' ';
  text += newPath;
  text += ": ";
  text += ErrnoText(err);
  return Error(std::move(text));
}

Result<std::string> Abs(std::string_view path) {
  if (gostd::path::IsAbs(path)) return gostd::path::Clean(path);
  std::vector<char> buffer(4096);
  // ERANGE means only that the buffer is too small, so it doubles (4096, 8192, ...) until the
  // folder's path fits.
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return Error("getwd: " + ErrnoText(errno));
    buffer.resize(buffer.size() * 2);
  }
  return gostd::path::Join({buffer.data(), path});
}

// The descriptor is forgotten even when close fails, so the destructor cannot close a number that
// may since belong to another file. Closing an empty or already closed object gives 0.
int UniqueFd::Close() {
  if (fd_ < 0) return 0;
  int result = ::close(fd_);
  fd_ = -1;
  return result == 0 ? 0 : errno;
}

int WriteAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write may take less than it was given: of 10 bytes with 4 written, p moves on by 4 and the
    // loop runs again for the other 6.
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// Takes fd by value, so it is closed on a failed write too. The explicit Close matters because
// some write errors show up only there, and the destructor drops its result.
Status WriteAndClose(UniqueFd fd, std::string_view path, std::string_view data) {
  if (int err = WriteAll(fd.get(), data.data(), data.size())) return PathError("write", path, err);
  if (int err = fd.Close()) return PathError("close", path, err);
  return Ok();
}

Result<FolderReader> FolderReader::Open(const std::string& path) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return PathError("open", path, errno);
  return FolderReader(path, fd);
}

// The source is left with -1 and null, so its destructor closes nothing and the descriptor keeps a
// single owner.
FolderReader::FolderReader(FolderReader&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), dir_(std::exchange(other.dir_, nullptr)) {}

FolderReader::~FolderReader() {
  if (dir_ != nullptr) {
    ::closedir(static_cast<DIR*>(dir_));  // also closes fd_
  } else if (fd_ >= 0) {
    ::close(fd_);
  }
}

Status FolderReader::ReadNames(std::size_t keep, std::vector<std::string>& names, std::size_t& count) {
  names.clear();
  count = 0;
  if (dir_ == nullptr) {
    // From here on the stream owns fd_. If fdopendir fails, dir_ stays null and the destructor
    // closes fd_ itself.
    dir_ = ::fdopendir(fd_);
    if (dir_ == nullptr) return PathError("readdirent", path_, errno);
  }
  for (;;) {
    // readdir returns null both at the end and on failure; only an errno cleared beforehand tells
    // the two apart.
    errno = 0;
    const dirent* entry = ::readdir(static_cast<DIR*>(dir_));
    if (entry == nullptr) {
      if (errno != 0) return PathError("readdirent", path_, errno);
      return Ok();
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    ++count;
    // Counting goes on past the cap: with keep 2 and five entries, names holds 2 and count is 5.
    if (names.size() < keep) names.emplace_back(entry->d_name);
  }
}

Result<std::vector<std::string>> ReadDirNames(const std::string& path) {
  auto folder = FolderReader::Open(path);
  if (!folder.ok()) return folder.error();
  std::vector<std::string> names;
  std::size_t count = 0;
  // The largest size_t as keep means no cap.
  ZZ_TRY(folder->ReadNames(static_cast<std::size_t>(-1), names, count));
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

Result<FileInfo> lstatInfo(const std::string& path) {
  FileInfo info;
  info.name = gostd::path::Base(path);
  if (::lstat(path.c_str(), &info.st) != 0) return PathError("lstat", path, errno);
  return info;
}

// The walk below one entry whose info is known. SkipDir from the callback
// comes back as SkipDir, for the caller to apply.
Result<WalkNext> walkEntry(const std::string& path, const FileInfo& info, const WalkFunc& fn) {
  // The info comes from lstat, so a link to a folder ends here as a plain entry and link cycles
  // cannot trap the walk.
  if (!info.IsDir()) return fn(path, &info, nullptr);
  auto names = ReadDirNames(path);
  // The names are read before the callback sees the folder, so one call can report both the folder
  // and a failed listing; entries the callback adds to it are not visited.
  auto next = fn(path, &info, names.ok() ? nullptr : &names.error());
  // A folder that cannot be listed is not entered, whatever the callback says.
  if (!next.ok() || *next == WalkNext::SkipDir || !names.ok()) return next;
  for (const std::string& name : *names) {
    std::string child = gostd::path::Join({path, name});
    auto childInfo = lstatInfo(child);
    if (!childInfo.ok()) {
      // With no info there is nothing to enter, so Continue and SkipDir both lead to the next
      // name.
      auto result = fn(child, nullptr, &childInfo.error());
      if (!result.ok()) return result;
      continue;
    }
    // SkipDir coming back from a subfolder ends that subfolder only; its siblings are still
    // visited.
    auto result = walkEntry(child, *childInfo, fn);
    if (!result.ok()) return result;
    // A file that asks to skip its folder ends this folder's listing.
    if (*result == WalkNext::SkipDir && !childInfo->IsDir()) return WalkNext::SkipDir;
  }
  return WalkNext::Continue;
}

}  // namespace

Status Walk(const std::string& root, const WalkFunc& fn) {
  auto info = lstatInfo(root);
  Result<WalkNext> result = info.ok() ? walkEntry(root, *info, fn) : fn(root, nullptr, &info.error());
  // A SkipDir that reaches the root has nothing left to skip and counts as success.
  if (!result.ok()) return result.error();
  return Ok();
}

Result<std::string> ReadFile(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return PathError("open", path, errno);
  std::string content;
  struct stat st {};
  // The size is only a hint to avoid regrowing the string; the loop below reads until the end, so
  // a file that grows or reports size 0 is still read whole.
  if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode)) content.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return PathError("read", path, errno);
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  return content;
}

Status WriteFile(const std::string& path, std::string_view data, mode_t mode) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (!fd.valid()) return PathError("open", path, errno);
  return WriteAndClose(std::move(fd), path, data);
}

bool IsDir(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Status MkdirAll(const std::string& path, mode_t mode) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Ok();
    return PathError("mkdir", path, ENOTDIR);
  }
  // Create the parent first, skipping trailing separators and the last element.
  std::size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  // For "a/b//", end stops at 3 and start at 2, so the parent is "a". For "/a" start is 1 and for
  // "a" it is 0; neither has a parent to make, which ends the recursion.
  std::size_t start = end;
  while (start > 0 && path[start - 1] != '/') --start;
  if (start > 1) ZZ_TRY(MkdirAll(path.substr(0, start - 1), mode));
  if (::mkdir(path.c_str(), mode) != 0) {
    // Saved because the stat inside IsDir may overwrite errno.
    int err = errno;
    // Someone else may have made it meanwhile.
    if (IsDir(path)) return Ok();
    return PathError("mkdir", path, err);
  }
  return Ok();
}

Result<TempFile> CreateTemp(std::string_view dir, std::string_view prefix, std::string_view suffix) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::mt19937_64 random(seed());
  std::string base = dir.empty() ? std::string() : std::string(dir) + "/";
  for (int attempt = 0; attempt < 10000; ++attempt) {
    std::string path = base + std::string(prefix);
    // sizeof counts the closing null, so the minus one leaves the 62 letters and digits to pick
    // from.
    for (int i = 0; i < 10; ++i) path += kLetters[random() % (sizeof kLetters - 1)];
    path += suffix;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (fd >= 0) return TempFile{UniqueFd(fd), path};
    // Only a name already taken is worth another try; other failures would repeat with each new
    // name.
    if (errno != EEXIST) return PathError("open", path, errno);
  }
  return PathError("open", base + std::string(prefix) + "*" + std::string(suffix), EEXIST);
}

Status Rename(const std::string& oldPath, const std::string& newPath) {
  if (::rename(oldPath.c_str(), newPath.c_str()) != 0) return LinkError("rename", oldPath, newPath, errno);
  return Ok();
}

Status Remove(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return Ok();
  // Kept because rmdir sets errno anew. For a folder with entries, rmdir's "directory not empty"
  // is the useful reason, not unlink's.
  int unlinkErr = errno;
  if (::rmdir(path.c_str()) == 0) return Ok();
  // rmdir's reason, unless the path is no folder: then unlink's.
  return PathError("remove", path, errno == ENOTDIR ? unlinkErr : errno);
}

Status RemoveAll(const std::string& path) {
  struct stat info {};
  // lstat keeps a link to a folder out of the folder branch, so the link is unlinked and its
  // target stays untouched. ENOENT is accepted here and below, as another process may delete
  // entries meanwhile.
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return Ok();
    return PathError("lstat", path, errno);
  }
  if (S_ISDIR(info.st_mode)) {
    auto names = ReadDirNames(path);
    if (!names.ok()) return names.error();
    for (const std::string& name : *names) ZZ_TRY(RemoveAll(path + "/" + name));
    if (::rmdir(path.c_str()) != 0 && errno != ENOENT) return PathError("unlinkat", path, errno);
  } else if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    return PathError("unlinkat", path, errno);
  }
  return Ok();
}

Result<std::string> RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return PathError("realpath", path, errno);
  return std::string(resolved);
}

namespace {

// The character after the prefix must be a separator: with top "/a/b", "/a/b/c" is within and
// "/a/bc" is not. Since equality is tested first, a path that starts with top is longer, and the
// index is in range.
bool within(std::string_view path, std::string_view top) {
  return path == top || (path.starts_with(top) && (top.ends_with('/') || path[top.size()] == '/'));
}

}  // namespace

Status CheckFolderContained(const std::string& root, std::string_view noun) {
  // Resolving the root first lets link targets be compared with it by prefix, and lets a root that
  // is itself a link be entered, which Walk would not do.
  auto top = RealPath(root);
  if (!top.ok()) return Ok();
  const std::string what(noun);
  return Walk(*top, [&](const std::string& path, const FileInfo* info, const Error* err) -> Result<WalkNext> {
    if (info == nullptr || err != nullptr) return WalkNext::Continue;
    // With top "/srv/p", "/srv/p/a/b" is reported as "a/b", and the top itself as ".".
    const std::string name = path.size() > top->size() ? path.substr(top->size() + 1) : ".";
    if (info->IsSymlink()) {
      auto target = RealPath(path);
      if (target.ok() && !within(*target, *top)) {
        return Error("symbolic link " + name + " resolves to " + *target + ", outside the " + what + " folder");
      }
      return WalkNext::Continue;
    }
    if (!info->IsDir() && !info->IsRegular()) {
      return Error(what + " file " + name + " is neither a regular file nor a folder");
    }
    return WalkNext::Continue;
  });
}

Result<bool> MkdirExclusive(const std::string& path, mode_t mode) {
  // mkdir tests and creates in one step, so of two callers racing for a name only one gets true.
  if (::mkdir(path.c_str(), mode) == 0) return true;
  if (errno == EEXIST) return false;
  return PathError("mkdir", path, errno);
}

namespace {

// One pair of folders to merge, and the moves a merge of them makes.
struct MergePair {
  std::string from;
  std::string to;
};

// Walks the merge of `from` into the folder `to`, calling move(fromPath,
// toPath) for each entry that moves whole; folders on both sides are entered.
Status walkMerge(const std::string& from, const std::string& to,
                 const std::function<Status(const std::string&, const std::string&)>& move) {
  // An explicit stack replaces recursion; a pair of folders waits here until the current listing
  // is done.
  std::vector<MergePair> todo{{from, to}};
  while (!todo.empty()) {
    MergePair pair = std::move(todo.back());
    todo.pop_back();
    auto names = ReadDirNames(pair.from);
    if (!names.ok()) return names.error();
    for (const auto& name : *names) {
      std::string source = gostd::path::Join({pair.from, name});
      std::string target = gostd::path::Join({pair.to, name});
      struct stat src {}, dst {};
      if (::lstat(source.c_str(), &src) != 0) return PathError("lstat", source, errno);
      if (::lstat(target.c_str(), &dst) != 0) {
        if (errno != ENOENT) return PathError("lstat", target, errno);
        // Nothing is in the way, so a folder moves with its whole subtree and is not entered.
        ZZ_TRY(move(source, target));
        continue;
      }
      bool sourceIsDir = S_ISDIR(src.st_mode), targetIsDir = S_ISDIR(dst.st_mode);
      if (sourceIsDir && targetIsDir) {
        todo.push_back({source, target});
      } else if (sourceIsDir || targetIsDir) {
        // The codes are those rename itself gives for such a clash. A link in the target counts as
        // no folder, even if it leads to one.
        return LinkError("rename", source, target, sourceIsDir ? ENOTDIR : EISDIR);
      } else {
        ZZ_TRY(move(source, target));
      }
    }
  }
  return Ok();
}

}  // namespace

Status MoveInto(const std::string& from, const std::string& to) {
  struct stat st {};
  if (::stat(to.c_str(), &st) != 0) {
    if (errno != ENOENT) return PathError("stat", to, errno);
    ZZ_TRY(MkdirAll(gostd::path::Dir(to), kDocumentFolderMode));
    return Rename(from, to);
  }
  if (!S_ISDIR(st.st_mode)) return PathError("mkdir", to, ENOTDIR);
  auto noMove = [](const std::string&, const std::string&) { return Ok(); };
  // This first pass runs the same checks with a move that does nothing; the second repeats the
  // walk and renames. Folders found on both sides are entered, not moved, so they remain in
  // `from`.
  ZZ_TRY(walkMerge(from, to, noMove));
  return walkMerge(from, to, [](const std::string& source, const std::string& target) { return Rename(source, target); });
}

}  // namespace zuziradi::files
