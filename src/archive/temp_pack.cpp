// A folder packed into bytes through a temporary archive beside it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "archive/archive.hpp"
#include "gostd/path.hpp"
#include "gostd/time.hpp"

namespace zuziradi::archive {
namespace {

// The temporary archive's name, from the clock: minutes, seconds and up to
// eight digits of the second's fraction ("4207.25temp-mysql.tgz").
std::string tempArchiveName(std::string_view folderName, CompressionType type) {
  return gostd::time::Time::Now().Format("0405.99999999") + "temp-" + std::string(folderName) +
         (type == CompressionType::Tgz ? ".tgz" : ".zip");
}

// Creates path as a new file, never through an existing file or link; the
// errno of a failure, else 0.
int createExclusive(const std::string& path, files::UniqueFd& fd) {
  fd = files::UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, files::kFileMode));
  return fd.valid() ? 0 : errno;
}

// The whole content of the open file fd from its start.
Result<std::string> readAll(int fd, const std::string& path) {
  std::string data;
  char buffer[64 * 1024];
  off_t offset = 0;
  for (;;) {
    ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return files::PathError("read", path, errno);
    if (n == 0) return data;
    data.append(buffer, static_cast<std::size_t>(n));
    offset += n;
  }
}

// Whether path still names the file open as fd.
bool stillNames(int fd, const std::string& path) {
  struct stat made {}, named{};
  return ::fstat(fd, &made) == 0 && ::lstat(path.c_str(), &named) == 0 && made.st_dev == named.st_dev &&
         made.st_ino == named.st_ino;
}

}  // namespace

Result<std::string> PackThroughTempArchive(const std::string& folder, CompressionType type,
                                           std::string_view packageKind) {
  // The absolute form names the folder itself: "pkg/" or "." would
  // otherwise put the temporary archive inside the folder being packed.
  auto absolute = files::Abs(folder);
  if (!absolute.ok()) return AbsPathError(folder, absolute.error());
  const std::string parent = gostd::path::Dir(*absolute);
  const std::string name = gostd::path::Base(*absolute);

  // The name from the clock may be taken (a conversion of the same package
  // in the same instant, or a file planted there): the file is created
  // anew, exclusively, and a taken name is given up for the next reading of
  // the clock.
  std::string archivePath;
  files::UniqueFd fd;
  for (int attempt = 0;; ++attempt) {
    archivePath = gostd::path::Join({parent, tempArchiveName(name, type)});
    const int err = createExclusive(archivePath, fd);
    if (err == 0) break;
    if (err != EEXIST || attempt == 99) {
      return WithKind(kCompressError, Wrap("create compress file [" + archivePath + "] for raw failed, error",
                                           files::PathError("open", archivePath, err)));
    }
  }
  ZZ_TRY(type == CompressionType::Tgz ? WrapTgzArchivePackage(*absolute, archivePath)
                                      : WrapZipArchivePackage(*absolute, archivePath));

  const std::string readError = "failed to read compressed " + std::string(packageKind) + " package in path[" +
                                archivePath + "]: ";
  if (!stillNames(fd.get(), archivePath)) return Error(readError + "the file was replaced while it was packed");
  auto data = readAll(fd.get(), archivePath);
  if (!data.ok()) return Error(readError + data.error().message(), data.error());
  fd.Reset();
  if (Status removed = files::Remove(archivePath); !removed.ok()) {
    return Error("error removing temporary file " + archivePath + ": " + removed.error().message(), removed.error());
  }
  return data;
}

}  // namespace zuziradi::archive
