// The file layer: every file and folder operation of the tool, with the
// modes the tool uses and error texts worded as Go's os package words them
// ("open x: no such file or directory"), so that messages read the same as
// those of the Go tools platform engineers know.
//
//   ErrnoText, PathError, LinkError   Go's texts of system errors
//   Abs                               filepath.Abs
//   UniqueFd, WriteAll, WriteAndClose owned descriptors and full writes
//   FolderReader, ReadDirNames        listing (sorted by bytes)
//   Walk                              filepath.Walk: depth first, byte order
//   ReadFile, WriteFile, MkdirAll     whole files and folder chains
//   CreateTemp                        exclusive temporary files
//   Rename, Remove, RemoveAll         moving and deleting
//   MkdirExclusive, MoveInto          folders of one's own; a finished tree put in place
//   RealPath, CheckFolderContained    links resolved; a folder whose links stay inside it
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zuziradi/error.hpp"

namespace zuziradi::files {

// Files the tool writes, and the folders of the documents it writes.
inline constexpr mode_t kFileMode = 0600;
inline constexpr mode_t kDocumentFolderMode = 0750;
// Folders made while unpacking an archive.
inline constexpr mode_t kUnpackFolderMode = 0777;

// The system's text of an errno value, starting in lower case as Go's
// syscall.Errno prints it ("no such file or directory").
std::string ErrnoText(int err);
// "<op> <path>: <errno text>", Go's *os.PathError.
Error PathError(std::string_view op, std::string_view path, int err);
// "<op> <old> <new>: <errno text>", Go's *os.LinkError.
Error LinkError(std::string_view op, std::string_view oldPath, std::string_view newPath, int err);

// The cleaned absolute form of path, relative to the working folder
// (filepath.Abs); fails with "getwd: <reason>".
Result<std::string> Abs(std::string_view path);

// An owned file descriptor, closed on destruction.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Hands the descriptor over; this object no longer owns it.
  int release() { return std::exchange(fd_, -1); }
  // Closes the descriptor; the errno of a failed close, else 0.
  int Close();
  void Reset() { (void)Close(); }

 private:
  int fd_ = -1;
};

// Writes all of data to fd, retrying short and interrupted writes; the
// errno of a failure, else 0.
int WriteAll(int fd, const void* data, std::size_t size);
// Writes all of data to the file open as fd (named path in errors), then
// closes it: "write PATH: ..." or "close PATH: ...".
Status WriteAndClose(UniqueFd fd, std::string_view path, std::string_view data);

// Lists one folder without sorting, with an optional cap on the names kept,
// so that a huge folder can be refused without holding all its names.
class FolderReader {
 public:
  // "open <path>: <reason>" on failure. A path that is not a folder opens,
  // and fails when it is listed ("readdirent <path>: not a directory").
  static Result<FolderReader> Open(const std::string& path);

  FolderReader(FolderReader&& other) noexcept;
  FolderReader& operator=(FolderReader&&) = delete;
  ~FolderReader();

  // Entry names other than "." and "..", in file-system order. At most keep
  // names are kept; count receives the number of all entries.
  Status ReadNames(std::size_t keep, std::vector<std::string>& names, std::size_t& count);

 private:
  FolderReader(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

  std::string path_;
  int fd_ = -1;
  void* dir_ = nullptr;
};

// All entry names of a folder, sorted in byte order (os.ReadDir's names).
Result<std::vector<std::string>> ReadDirNames(const std::string& path);

// What Walk tells of one entry: its lstat result (links are not followed).
struct FileInfo {
  std::string name;
  struct stat st {};
  bool IsDir() const { return S_ISDIR(st.st_mode); }
  bool IsRegular() const { return S_ISREG(st.st_mode); }
  bool IsSymlink() const { return S_ISLNK(st.st_mode); }
};

// What a walk callback asks for next.
enum class WalkNext {
  Continue,
  // On a folder: do not enter it. On a file: skip the rest of its folder.
  SkipDir,
};

// Called for every path below (and including) the root. info is null when
// the entry could not be looked at, and err then says why; for a folder that
// cannot be listed, info is set and err says why (the folder is not entered).
using WalkFunc = std::function<Result<WalkNext>(const std::string& path, const FileInfo* info, const Error* err)>;

// filepath.Walk: depth first, the names of each folder in byte order, paths
// joined with "/". Stops at the first error the callback returns.
Status Walk(const std::string& root, const WalkFunc& fn);

// The whole content of a file: "open PATH: ...", "read PATH: ...".
Result<std::string> ReadFile(const std::string& path);
// Creates path with mode (before the umask) or truncates it, and writes data
// (os.WriteFile).
Status WriteFile(const std::string& path, std::string_view data, mode_t mode = kFileMode);
// Creates path and any missing parents with mode; an existing folder is fine
// ("mkdir PATH: not a directory" when a file is in the way).
Status MkdirAll(const std::string& path, mode_t mode);

// A file created exclusively (never through an existing file or link) with a
// unique name dir/prefix + random + suffix.
struct TempFile {
  UniqueFd fd;
  std::string path;
};
Result<TempFile> CreateTemp(std::string_view dir, std::string_view prefix, std::string_view suffix);

// "rename OLD NEW: ...".
Status Rename(const std::string& oldPath, const std::string& newPath);
// Removes a file or an empty folder: "remove PATH: ...".
Status Remove(const std::string& path);
// Removes path and everything below it; a missing path counts as removed.
// Symbolic links are removed, never followed.
Status RemoveAll(const std::string& path);

// Whether path names a folder (links followed).
bool IsDir(const std::string& path);

// The path with every link resolved ("realpath PATH: ...").
Result<std::string> RealPath(const std::string& path);

// Refuses a folder holding a symbolic link that resolves outside it ("symbolic
// link NAME resolves to TARGET, outside the <noun> folder"), or an entry that
// is neither a file, a folder nor a link, which reading would block on or
// read without end ("<noun> file NAME is neither a regular file nor a
// folder"). A folder or link that cannot be resolved is left to the reader
// to report.
Status CheckFolderContained(const std::string& root, std::string_view noun);

// Creates the folder path and says true, or false when anything is already
// there, so that a caller that needs a folder of its own can try another name.
Result<bool> MkdirExclusive(const std::string& path, mode_t mode);

// Puts the finished folder `from` in place at `to`. When nothing is at `to`,
// `from` is renamed to it (missing parents made). When `to` is a folder, the
// trees are merged: folders of the same name merge, every other entry of
// `from` replaces the entry of the same name in `to` (a link there is
// replaced, never followed), and entries found only in `to` stay. Every
// entry is checked before the first one moves, so a clash (a folder against
// a file: "rename FROM TO: is a directory" / "not a directory") changes
// nothing. Both must be on one file system, as each move is a rename.
Status MoveInto(const std::string& from, const std::string& to);

}  // namespace zuziradi::files
