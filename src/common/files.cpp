// Folder and file creation for the document writers, and writing a record as
// a YAML file.
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "common/common.hpp"

namespace zuziradi::common {

// Lower-cases the first letter so the text reads on after a colon: "No such file or directory"
// becomes "no such file or directory".
std::string ErrnoText(int err) {
  std::string text = std::strerror(err);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

Error PathError(std::string_view op, std::string_view path, int err) {
  return Error(std::string(op) + " " + std::string(path) + ": " + ErrnoText(err));
}

namespace {

bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Works on the text alone, without looking at the disk: "a/../b/" becomes "b". Normalizing keeps a
// trailing slash, so it is removed after, except for the root "/".
std::string CleanPath(std::string_view path) {
  if (path.empty()) return ".";
  std::string clean = std::filesystem::path(path).lexically_normal().string();
  while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  return clean.empty() ? "." : clean;
}

// Empty elements add no separator, so {"a", "", "b"} gives "a/b". When all are empty the result is
// "", not the "." of CleanPath.
std::string JoinPath(std::initializer_list<std::string_view> elements) {
  std::string joined;
  for (auto element : elements) {
    if (element.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += element;
  }
  return joined.empty() ? joined : CleanPath(joined);
}

// The slash stays in the cut so that "/x" yields "/"; without it the empty rest would become ".".
std::string ParentDir(std::string_view path) {
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return CleanPath(path.substr(0, slash + 1));
}

// Calls itself for the missing parents, outermost created first. An existing folder keeps its
// mode, and a non-folder in the way fails with ENOTDIR.
Status MakeDirAll(const std::string& path, mode_t mode) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Ok();
    return PathError("mkdir", path, ENOTDIR);
  }
  // Create the parent first, skipping trailing separators and the last element.
  std::size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  std::size_t start = end;
  while (start > 0 && path[start - 1] != '/') --start;
  // For "/a/b" `start` is 3 and the parent "/a" is made first; for "/a" it is 1, which ends the
  // recursion before the root.
  if (start > 1) ZZ_TRY(MakeDirAll(path.substr(0, start - 1), mode));
  if (::mkdir(path.c_str(), mode) != 0) {
    // Saved at once, because the stat in isDirectory may overwrite errno.
    int err = errno;
    // Someone else may have made it meanwhile.
    if (isDirectory(path)) return Ok();
    return PathError("mkdir", path, err);
  }
  return Ok();
}

// An existing file is emptied and keeps its permissions; `mode` applies only when the file is
// created. The descriptor passes to WriteAllAndClose, which closes it on success and failure
// alike.
Status WriteFile(const std::string& path, std::string_view data, mode_t mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return PathError("open", path, errno);
  return WriteAllAndClose(fd, path, data);
}

Status WriteAllAndClose(int fd, const std::string& path, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return PathError("write", path, err);
    }
    // write may take fewer bytes than offered, so the loop goes on with the remainder.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  // Some write errors surface only at close, so its result counts as well.
  if (::close(fd) != 0) return PathError("close", path, errno);
  return Ok();
}

namespace detail {

Status writeYamlText(const Result<std::string>& yaml, std::string_view outputFilePath) {
  if (!yaml.ok()) return Error("error converting struct to yaml: " + yaml.error().message(), yaml.error());
  std::string path(outputFilePath);
  if (auto made = MakeDirAll(ParentDir(path), kDocumentFolderMode); !made.ok()) {
    return Error("error creating path " + made.error().message(), made.error());
  }
  if (auto written = WriteFile(path, *yaml, kDocumentFileMode); !written.ok()) {
    return Error("unable to write data into file " + path + ": " + written.error().message(), written.error());
  }
  return Ok();
}

}  // namespace detail
}  // namespace zuziradi::common
