// Packing a folder into a gzip-compressed tar or a zip archive.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "files/files.hpp"
#include "archive/gzip_stream.hpp"
#include "files/files.hpp"
#include "gostd/path.hpp"
#include "archive/tar_writer.hpp"
#include "archive/utf8_locale.hpp"
#include "archive/archive.hpp"

namespace zuziradi {
namespace archive {
namespace {

constexpr size_t kReadChunk = 64 * 1024;

std::string ForwardSlashes(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// Opens a file whose content is packed. Links are followed; anything that is
// not a regular file in the end (a folder, a device, a FIFO) is refused, so
// that packing never blocks or reads endless data.
Result<files::UniqueFd> OpenContent(const std::string& path, struct stat& info) {
  files::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return files::PathError("open", path, errno);
  if (::fstat(fd.get(), &info) != 0) return files::PathError("stat", path, errno);
  if (S_ISDIR(info.st_mode)) return files::PathError("read", path, EISDIR);
  if (!S_ISREG(info.st_mode)) return Error("read " + path + ": not a regular file");
  return fd;
}

// Streams the content of fd to sink in chunks; the content must be exactly
// size bytes long, as recorded in the entry's header.
template <class Sink>
Status CopyContent(const std::string& path, int fd, int64_t size, std::vector<char>& buffer, Sink&& sink) {
  buffer.resize(kReadChunk);
  int64_t copied = 0;
  for (;;) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return files::PathError("read", path, errno);
    if (n == 0) break;
    copied += n;
    if (copied > size) return Error(path + ": file grew while it was packed");
    ZZ_TRY(sink(buffer.data(), static_cast<size_t>(n)));
  }
  if (copied < size) return Error(path + ": file shrank while it was packed");
  return Ok();
}

// The steps that both packers share: the absolute source (which must exist)
// and the archive file, created or emptied.
struct PackTarget {
  std::string source;
  std::string archive;
  files::UniqueFd fd;
};

Result<PackTarget> OpenPackTarget(std::string_view sourcePath, std::string_view archivePkgPath) {
  PackTarget target;
  auto source = files::Abs(sourcePath);
  if (!source.ok()) return AbsPathError(sourcePath, source.error());
  target.source = std::move(*source);
  struct stat info;
  if (::stat(target.source.c_str(), &info) != 0) {
    return WithKind(kCompressError, files::PathError("stat", target.source, errno));
  }
  auto archive = files::Abs(archivePkgPath);
  if (!archive.ok()) return AbsPathError(archivePkgPath, archive.error());
  target.archive = std::move(*archive);
  target.fd = files::UniqueFd(::open(target.archive.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!target.fd.valid()) {
    return WithKind(kCompressError, Wrap("create compress file [" + target.archive + "] for raw failed, error",
                                         files::PathError("open", target.archive, errno)));
  }
  return target;
}

}  // namespace

// Packs the folder sourcePath, named receivePath in the archive, depth first
// in the order in which the file system lists it.
static Status compressTgz(const std::string& sourcePath, const std::string& receivePath, TarWriter& tw,
                          std::vector<char>& buffer) {
  auto folder = files::FolderReader::Open(sourcePath);
  if (!folder.ok()) return Error("open chart archive dir failed: " + folder.error().message(), folder.error());
  std::vector<std::string> names;
  size_t count = 0;
  ZZ_TRY(folder->ReadNames(kMaxEntries + 1, names, count));
  if (count > static_cast<size_t>(kMaxEntries)) {
    return Error(errors::Limit, "too many files will be compressed. The system supports a maximum of " +
                 std::to_string(kMaxEntries) + " files, but the directory size is " + std::to_string(count) + " ");
  }
  for (const std::string& name : names) {
    std::string source = gostd::path::Join({sourcePath, name});
    std::string entryName = ForwardSlashes(gostd::path::Join({receivePath, name}));
    struct stat info;
    if (::lstat(source.c_str(), &info) != 0) return files::PathError("lstat", source, errno);
    if (S_ISDIR(info.st_mode)) {
      ZZ_TRY(tw.WriteHeader({entryName, true, static_cast<uint32_t>(info.st_mode & 07777), info.st_mtime, 0}));
      ZZ_TRY(compressTgz(source, entryName, tw, buffer));
      continue;
    }
    auto file = OpenContent(source, info);
    if (!file.ok()) return file.error();
    ZZ_TRY(tw.WriteHeader({entryName, false, static_cast<uint32_t>(info.st_mode & 07777), info.st_mtime,
                           static_cast<int64_t>(info.st_size)}));
    ZZ_TRY(CopyContent(source, file->get(), info.st_size, buffer,
                       [&](const char* data, size_t size) { return tw.WriteData(data, size); }));
    ZZ_TRY(tw.FinishEntry());
    if (int err = file->Close()) return files::PathError("close", source, err);
  }
  return Ok();
}

namespace {

// libarchive's zip writer, writing through the archive file's descriptor so
// that write failures keep their system reason.
class ZipWriter {
 public:
  ZipWriter(int fd, std::string path) : fd_(fd), path_(std::move(path)), archive_(archive_write_new()) {}
  ~ZipWriter() { archive_write_free(archive_); }

  Status Open() {
    if (archive_write_set_format_zip(archive_) != ARCHIVE_OK ||
        archive_write_set_format_option(archive_, "zip", "compression", "deflate") != ARCHIVE_OK ||
        archive_write_set_format_option(archive_, "zip", "hdrcharset", "UTF-8") != ARCHIVE_OK ||
        archive_write_set_bytes_per_block(archive_, 64 * 1024) != ARCHIVE_OK ||
        archive_write_set_bytes_in_last_block(archive_, 1) != ARCHIVE_OK ||
        archive_write_open2(archive_, this, nullptr, &ZipWriter::WriteCallback, nullptr, nullptr) != ARCHIVE_OK) {
      return LastError();
    }
    return Ok();
  }

  // Adds one file: Deflate, no modification time; the permission bits are
  // fixed at 0644 so that unpacking tools create readable files.
  Status AddFile(const std::string& name, const std::string& source) {
    struct stat info;
    auto file = OpenContent(source, info);
    if (!file.ok()) return file.error();
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname_utf8(entry.get(), name.c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), info.st_size);
    if (archive_write_header(archive_, entry.get()) < ARCHIVE_WARN) return LastError();
    ZZ_TRY(CopyContent(source, file->get(), info.st_size, buffer_, [&](const char* data, size_t size) -> Status {
      if (archive_write_data(archive_, data, size) < 0) return LastError();
      return Ok();
    }));
    if (archive_write_finish_entry(archive_) < ARCHIVE_WARN) return LastError();
    if (int err = file->Close()) return files::PathError("close", source, err);
    return Ok();
  }

  // Writes the central directory of the entries added so far.
  Status Finish() {
    if (archive_write_close(archive_) != ARCHIVE_OK) return LastError();
    return Ok();
  }

 private:
  static la_ssize_t WriteCallback(struct archive*, void* self, const void* data, size_t size) {
    auto* writer = static_cast<ZipWriter*>(self);
    if (int err = files::WriteAll(writer->fd_, data, size)) {
      writer->writeError_ = files::PathError("write", writer->path_, err);
      return -1;
    }
    return static_cast<la_ssize_t>(size);
  }

  Error LastError() const {
    if (writeError_) return *writeError_;
    const char* text = archive_error_string(archive_);
    return Error(text ? text : "zip: write failed");
  }

  int fd_;
  std::string path_;
  struct archive* archive_;
  std::optional<Error> writeError_;
  std::vector<char> buffer_;  // file content chunks, reused for every file
};

// Walks the tree below path depth first, each folder's entries sorted by
// name, adding every file under its path relative to base.
Status WalkZip(const std::string& path, bool folder, const std::string& base, ZipWriter& zip) {
  if (!folder) {
    std::string_view relative = std::string_view(path).substr(base == "/" ? 1 : base.size() + 1);
    return zip.AddFile(ForwardSlashes(std::string(relative)), path);
  }
  auto names = files::ReadDirNames(path);
  if (!names.ok()) return names.error();
  for (const std::string& name : *names) {
    std::string child = gostd::path::Join({path, name});
    struct stat info;
    if (::lstat(child.c_str(), &info) != 0) return files::PathError("lstat", child, errno);
    ZZ_TRY(WalkZip(child, S_ISDIR(info.st_mode), base, zip));
  }
  return Ok();
}

}  // namespace
}  // namespace archive

using namespace archive;

std::string_view CompressionTypeText(CompressionType type) {
  switch (type) {
    case CompressionType::Tgz: return "tgz/tar.gz";
    case CompressionType::Zip: return "zip";
    case CompressionType::None: break;
  }
  return "";
}

CompressionType RecognizeCompressType(std::string_view archivePkgName) {
  if (archivePkgName.ends_with(".tgz") || archivePkgName.ends_with(".tar.gz")) return CompressionType::Tgz;
  if (archivePkgName.ends_with(".zip")) return CompressionType::Zip;
  return CompressionType::None;
}

Status WrapTgzArchivePackage(std::string_view sourcePath, std::string_view archivePkgPath) {
  auto target = OpenPackTarget(sourcePath, archivePkgPath);
  if (!target.ok()) return AsArchiveError(target.error());
  GzipWriter gzip(target->fd.get(), target->archive);
  TarWriter tw(gzip);
  std::vector<char> buffer;
  Status packed = compressTgz(target->source, gostd::path::Base(target->source), tw, buffer);
  // The end marker, the gzip trailer and the file are closed in every case;
  // a failure there means the archive is incomplete and is reported too.
  Status closed = tw.Close();
  if (closed.ok()) closed = gzip.Finish();
  int closeErr = target->fd.Close();
  if (!packed.ok()) return WithKind(kCompressError, packed.error());
  if (!closed.ok()) return WithKind(kCompressError, closed.error());
  if (closeErr) return WithKind(kCompressError, files::PathError("close", target->archive, closeErr));
  return Ok();
}

Status WrapZipArchivePackage(std::string_view sourcePath, std::string_view archivePkgPath) {
  auto target = OpenPackTarget(sourcePath, archivePkgPath);
  if (!target.ok()) return AsArchiveError(target.error());
  ScopedUtf8Locale utf8;
  ZipWriter zip(target->fd.get(), target->archive);
  Status walked = zip.Open();
  if (walked.ok()) {
    // The source itself may be reached through a link; links below it are not followed.
    struct stat info;
    bool folder = ::stat(target->source.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    walked = WalkZip(target->source, folder, gostd::path::Dir(target->source), zip);
  }
  Status finished = zip.Finish();
  int closeErr = target->fd.Close();
  if (!walked.ok()) return walked.error();
  if (!finished.ok()) return finished.error();
  if (closeErr) return files::PathError("close", target->archive, closeErr);
  return Ok();
}

}  // namespace zuziradi
