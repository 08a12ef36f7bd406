// Unpacking a gzip-compressed tar or a zip archive into a folder, within the
// limits of one unpacking: 4M written before a file begins, 4M (plus one
// chunk) per file, 1024 entries (folders included) per archive.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "archive/gzip_stream.hpp"
#include "files/files.hpp"
#include "gostd/path.hpp"
#include "archive/target_folder.hpp"
#include "archive/utf8_locale.hpp"
#include "archive/archive.hpp"

namespace zuziradi {
namespace archive {
namespace {

const char* const kExceedLimit = "archive file exceed 4M";

using ArchivePtr = std::unique_ptr<struct archive, decltype(&archive_read_free)>;

ArchivePtr NewReader() { return ArchivePtr(archive_read_new(), archive_read_free); }

std::string ReaderError(struct archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "archive read failed";
}

// Reads up to size bytes into data; 0 at the end of the entry.
using ChunkReader = std::function<Result<size_t>(char* data, size_t size)>;

// Collects small writes into larger ones; what was given is always written
// out, also when the copy ends with an error.
class WriteBehind {
 public:
  WriteBehind(int fd, const std::string& path) : fd_(fd), path_(path) { buffer_.reserve(kCapacity); }

  Status Write(const char* data, size_t size) {
    if (buffer_.size() + size > kCapacity) ZZ_TRY(Flush());
    buffer_.insert(buffer_.end(), data, data + size);
    return Ok();
  }

  Status Flush() {
    int err = files::WriteAll(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
    if (err) return files::PathError("write", path_, err);
    return Ok();
  }

 private:
  static constexpr size_t kCapacity = 64 * 1024;
  int fd_;
  const std::string& path_;
  std::vector<char> buffer_;
};

// Copies src into the file dst in chunks of at most 1024 bytes. Before each
// chunk is written, a file that already holds more than the limit fails.
Result<int64_t> copyChunks(WriteBehind& dst, const ChunkReader& src) {
  char buffer[kCopyChunkBytes];
  int64_t written = 0;
  for (;;) {
    auto n = src(buffer, sizeof buffer);
    if (!n.ok()) return n.error();
    if (*n == 0) return written;
    if (written > kMaxUnpackedBytes) return Error(errors::Limit, kExceedLimit);
    ZZ_TRY(dst.Write(buffer, *n));
    written += static_cast<int64_t>(*n);
  }
}

Result<int64_t> bufferCopy(int dst, const std::string& dstPath, const ChunkReader& src) {
  WriteBehind out(dst, dstPath);
  auto copied = copyChunks(out, src);
  Status flushed = out.Flush();
  if (!copied.ok()) return copied;
  if (!flushed.ok()) return flushed.error();
  return copied;
}

// Entry names as stored; libarchive gives the bytes of the archive.
std::string EntryName(archive_entry* entry) {
  if (const char* name = archive_entry_pathname(entry)) return name;
  if (const char* name = archive_entry_pathname_utf8(entry)) return name;
  return {};
}

// The tar stream that libarchive reads: the gzip reader's output.
struct TarSource {
  GzipReader& gzip;
  std::vector<char> buffer = std::vector<char>(64 * 1024);
  std::optional<Error> error;

  static la_ssize_t Read(struct archive* a, void* self, const void** out) {
    auto* source = static_cast<TarSource*>(self);
    auto n = source->gzip.Read(source->buffer.data(), source->buffer.size());
    if (!n.ok()) {
      source->error = n.error();
      archive_set_error(a, EIO, "%s", source->error->message().c_str());
      return -1;
    }
    *out = source->buffer.data();
    return static_cast<la_ssize_t>(*n);
  }
};

Error TarError(struct archive* a, const TarSource& source) {
  return source.error ? *source.error : Error(ReaderError(a));
}

Result<int64_t> fileCopyTgz(TargetFolder& target, const std::string& fPath, struct archive* tr,
                            const TarSource& source) {
  auto file = target.CreateFile(fPath);
  if (!file.ok()) return Error("create archive file [" + fPath + "] failed, error: " + file.error().message(), file.error());
  auto copied = bufferCopy(file->get(), fPath, [&](char* data, size_t size) -> Result<size_t> {
    la_ssize_t n = archive_read_data(tr, data, size);
    if (n < 0) return TarError(tr, source);
    return static_cast<size_t>(n);
  });
  if (!copied.ok()) {
    return Error("decompress char archive file [" + fPath + "] failed, error: " + copied.error().message(), copied.error());
  }
  return copied;
}

Status deCompressTgz(const std::string& sourceFile, const std::string& destDir) {
  files::UniqueFd fd(::open(sourceFile.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return Wrap("open archive file failed", files::PathError("open", sourceFile, errno));
  GzipReader gzip(fd.get(), sourceFile);
  if (Status opened = gzip.Open(); !opened.ok()) {
    return Error("gzip open failed, error: " + opened.error().message(), opened.error());
  }
  TarSource source{gzip, std::vector<char>(64 * 1024), std::nullopt};
  ArchivePtr tr = NewReader();
  archive_read_support_format_tar(tr.get());
  archive_read_support_format_empty(tr.get());
  if (archive_read_open(tr.get(), &source, nullptr, &TarSource::Read, nullptr) != ARCHIVE_OK) {
    return TarError(tr.get(), source);
  }
  TargetFolder target(gostd::path::Clean(destDir));
  int64_t total = 0;
  size_t entries = 0;
  for (;;) {
    archive_entry* entry = nullptr;
    int r = archive_read_next_header(tr.get(), &entry);
    if (r == ARCHIVE_EOF) {
      // The tar end marker was read; the gzip trailer must still check out.
      return gzip.FinishMember();
    }
    if (r < ARCHIVE_WARN) return TarError(tr.get(), source);
    // Folders count as zip's entries do. A stream has no directory to count
    // up front, so the limit stops the unpacking where it is passed.
    if (++entries > static_cast<size_t>(kMaxEntries)) {
      return Error(errors::Limit, "too many files will be untar. The system supports a maximum of " + std::to_string(kMaxEntries) +
                   " files, but the srcFile holds more ");
    }
    if (archive_entry_filetype(entry) == AE_IFDIR) continue;
    if (total > kMaxUnpackedBytes) return Error(errors::Limit, kExceedLimit);
    std::string path = gostd::path::Join({target.root(), EntryName(entry)});
    if (!target.Contains(path)) return Error("the file in tgzFile contains incorrect path");
    auto written = fileCopyTgz(target, path, tr.get(), source);
    if (!written.ok()) return written.error();
    total += *written;
  }
}

std::string ZipOpenError(struct archive* a) {
  // No zip structure found at all: say so as a zip reader would.
  if (ReaderError(a).starts_with("Unrecognized archive format")) {
    return "zip: not a valid zip file";
  }
  return ReaderError(a);
}

// Opens a zip reader on fd, positioned at the start of the file.
Result<ArchivePtr> OpenZip(int fd) {
  if (::lseek(fd, 0, SEEK_SET) < 0) return Error(files::ErrnoText(errno));
  ArchivePtr a = NewReader();
  archive_read_support_format_zip_seekable(a.get());
  if (archive_read_open_fd(a.get(), fd, 64 * 1024) != ARCHIVE_OK) return Error(ZipOpenError(a.get()));
  return a;
}

// The number of entries that the central directory lists.
Result<size_t> CountZipEntries(int fd) {
  auto zip = OpenZip(fd);
  if (!zip.ok()) return zip.error();
  size_t count = 0;
  for (;;) {
    archive_entry* entry = nullptr;
    int r = archive_read_next_header(zip->get(), &entry);
    if (r == ARCHIVE_EOF) return count;
    if (r < ARCHIVE_WARN) return Error(ZipOpenError(zip->get()));
    ++count;
  }
}

// Hands out an entry's data in chunks of at most the requested size, from
// the blocks in which libarchive decompresses it.
class ZipEntryData {
 public:
  explicit ZipEntryData(struct archive* zip) : zip_(zip) {}

  // Decompresses the first block: this is where an entry that cannot be
  // read at all (an unknown compression method, encryption) fails.
  Status Open() { return NextBlock(); }

  Result<size_t> Read(char* data, size_t size) {
    while (remaining_ == 0) {
      if (pending_) return *pending_;
      if (ended_) return size_t{0};
      ZZ_TRY(NextBlock());
    }
    size_t n = std::min(size, remaining_);
    std::copy(block_, block_ + n, data);
    block_ += n;
    remaining_ -= n;
    return n;
  }

 private:
  Status NextBlock() {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int r = archive_read_data_block(zip_, &block, &size, &offset);
    if (r == ARCHIVE_EOF) {
      ended_ = true;
      size = 0;
    } else if (r < ARCHIVE_WARN) {
      return Error(ReaderError(zip_));
    } else if (r == ARCHIVE_WARN) {
      // The last block comes with a failed check (CRC-32, size): its data
      // is handed out first, then the error.
      pending_ = Error(ReaderError(zip_));
      ended_ = true;
    }
    block_ = static_cast<const char*>(block);
    remaining_ = size;
    return Ok();
  }

  struct archive* zip_;
  const char* block_ = nullptr;
  size_t remaining_ = 0;
  bool ended_ = false;
  std::optional<Error> pending_;
};

Result<int64_t> fileCopyZip(TargetFolder& target, struct archive* zip, archive_entry* entry, const std::string& fPath) {
  ZipEntryData data(zip);
  if (Status opened = data.Open(); !opened.ok()) return opened.error();
  // A link's stored data is its target text, which libarchive keeps apart.
  std::string linkText;
  if (archive_entry_filetype(entry) == AE_IFLNK && archive_entry_symlink(entry) != nullptr) {
    linkText = archive_entry_symlink(entry);
  }
  auto file = target.CreateFile(fPath);
  if (!file.ok()) return Error("create archive file [" + fPath + "] failed, error: " + file.error().message(), file.error());
  size_t linkOffset = 0;
  auto copied = bufferCopy(file->get(), fPath, [&](char* out, size_t size) -> Result<size_t> {
    if (linkOffset < linkText.size()) {
      size_t n = std::min(size, linkText.size() - linkOffset);
      std::copy(linkText.data() + linkOffset, linkText.data() + linkOffset + n, out);
      linkOffset += n;
      return n;
    }
    return data.Read(out, size);
  });
  if (!copied.ok()) return Error("unzip copy reader to write failed, err: " + copied.error().message(), copied.error());
  return copied;
}

Status deCompressZip(const std::string& sourceFile, const std::string& destDir) {
  files::UniqueFd fd(::open(sourceFile.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return Wrap("open file failed, error", files::PathError("open", sourceFile, errno));
  auto count = CountZipEntries(fd.get());
  if (!count.ok()) return Error("open file failed, error: " + count.error().message(), count.error());
  if (*count > static_cast<size_t>(kMaxEntries)) {
    return Error(errors::Limit, "too many files will be unzip. The system supports a maximum of " + std::to_string(kMaxEntries) +
                 " files, but the srcFile size is " + std::to_string(*count) + " ");
  }
  auto zip = OpenZip(fd.get());
  if (!zip.ok()) return Error("open file failed, error: " + zip.error().message(), zip.error());
  TargetFolder target(gostd::path::Clean(destDir));
  int64_t total = 0;
  for (;;) {
    archive_entry* entry = nullptr;
    int r = archive_read_next_header(zip->get(), &entry);
    if (r == ARCHIVE_EOF) return Ok();
    if (r < ARCHIVE_WARN) return Error(ReaderError(zip->get()));
    std::string name = EntryName(entry);
    std::string path = gostd::path::Join({target.root(), name});
    if (!target.Contains(path)) return Error("the file in zipFile contains incorrect path");
    if (archive_entry_filetype(entry) == AE_IFDIR) {
      if (Status made = target.MakeFolders(path); !made.ok()) {
        return Error("create file [" + name + "] dir failed, error: " + made.error().message(), made.error());
      }
      continue;
    }
    if (total > kMaxUnpackedBytes) return Error(errors::Limit, kExceedLimit);
    auto written = fileCopyZip(target, zip->get(), entry, path);
    if (!written.ok()) return written.error();
    total += *written;
  }
}

Status deCompress(const std::string& sourceFile, const std::string& destDir) {
  CompressionType type = RecognizeCompressType(gostd::path::Base(sourceFile));
  ScopedUtf8Locale utf8;
  if (type == CompressionType::Tgz) return deCompressTgz(sourceFile, destDir);
  if (type == CompressionType::Zip) return deCompressZip(sourceFile, destDir);
  return Error("archive type format not supported");
}

}  // namespace
}  // namespace archive

using namespace archive;

// The size of the archive file itself is not tested before unpacking: an
// archive larger than 4M may unpack within the limits, which the running
// totals and the copy loop enforce in any case.
Status UnWrapArchivePackage(std::string_view sourceFile, std::string_view targetPath) {
  auto source = files::Abs(sourceFile);
  if (!source.ok()) return AsArchiveError(AbsPathError(sourceFile, source.error()));
  auto target = files::Abs(gostd::path::Clean(targetPath));
  if (!target.ok()) return WithKind(kDecompressError, "read target path failed");
  struct stat info;
  if (::stat(target->c_str(), &info) != 0) {
    if (errno != ENOENT) {
      return WithKind(kDecompressError,
                      Wrap("target archive path is invalid, error", files::PathError("stat", *target, errno)));
    }
  } else if (!S_ISDIR(info.st_mode)) {
    return WithKind(kDecompressError, "target path is not a directory");
  }
  return AsArchiveError(deCompress(*source, *target));
}

}  // namespace zuziradi
