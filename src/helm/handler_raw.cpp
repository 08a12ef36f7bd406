// The chart folder packed into the service package's raw archive.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "archive/archive.hpp"
#include "files/files.hpp"
#include "gostd/path.hpp"
#include "gostd/time.hpp"
#include "helm/handler.hpp"
#include "zuziradi/archive.hpp"

namespace zuziradi::helm {
namespace {

// The temporary archive's name, from the clock: minutes, seconds and up to
// eight digits of the second's fraction ("4207.25temp-mysql.tgz").
std::string TempArchiveName(std::string_view chartName) {
  return gostd::time::Time::Now().Format("0405.99999999") + "temp-" + std::string(chartName) + ".tgz";
}

// Creates path as a new file, never through an existing file or link; the
// errno of a failure, else 0.
int CreateExclusive(const std::string& path, files::UniqueFd& fd) {
  fd = files::UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, files::kFileMode));
  return fd.valid() ? 0 : errno;
}

// The whole content of the open file fd from its start.
Result<std::string> ReadAll(int fd, const std::string& path) {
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

}  // namespace

Result<Bytes> constructRaw(const std::string& rawPackagePath) {
  if (rawPackagePath.empty()) return Bytes();
  // The absolute form names the chart folder itself: "chart/" or "." would
  // otherwise put the temporary archive inside the folder being packed.
  auto chartFolder = files::Abs(rawPackagePath);
  if (!chartFolder.ok()) return archive::AbsPathError(rawPackagePath, chartFolder.error());
  const std::string folder = gostd::path::Dir(*chartFolder);
  const std::string chartName = gostd::path::Base(*chartFolder);

  // The name from the clock may be taken (a conversion of the same chart in
  // the same instant, or a file planted there): the file is created anew,
  // exclusively, and a taken name is given up for the next reading of the
  // clock.
  std::string archivePath;
  files::UniqueFd fd;
  for (int attempt = 0;; ++attempt) {
    archivePath = gostd::path::Join({folder, TempArchiveName(chartName)});
    const int err = CreateExclusive(archivePath, fd);
    if (err == 0) break;
    if (err != EEXIST || attempt == 99) {
      return archive::WithKind(kCompressError, Wrap("create compress file [" + archivePath + "] for raw failed, error",
                                                    files::PathError("open", archivePath, err)));
    }
  }
  ZZ_TRY(WrapTgzArchivePackage(*chartFolder, archivePath));

  // Read through the descriptor of the file made above, after making sure
  // the path still names it.
  struct stat made {
  }, named{};
  if (::fstat(fd.get(), &made) != 0 || ::lstat(archivePath.c_str(), &named) != 0 || made.st_dev != named.st_dev ||
      made.st_ino != named.st_ino) {
    return Error("failed to read compressed Helm package in path[" + archivePath +
                 "]: the file was replaced while the chart was packed");
  }
  auto data = ReadAll(fd.get(), archivePath);
  if (!data.ok()) {
    return Error("failed to read compressed Helm package in path[" + archivePath + "]: " + data.error().message());
  }
  fd.Reset();
  if (Status removed = files::Remove(archivePath); !removed.ok()) {
    return Error("error removing temporary file " + archivePath + ": " + removed.error().message());
  }
  return Bytes(std::move(data).value());
}

}  // namespace zuziradi::helm
