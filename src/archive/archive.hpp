// Subsystem archives: packing folders into gzip-compressed tar and zip
// archives and unpacking them safely within fixed limits. The public
// operations are declared in zuziradi/archive.hpp; this header holds what
// packing and unpacking share.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "files/files.hpp"
#include "zuziradi/archive.hpp"
#include "zuziradi/error.hpp"

namespace zuziradi::archive {

// Tar streams are written and read in blocks of 512 bytes.
inline constexpr std::size_t kTarBlockSize = 512;
using TarBlock = std::array<char, kTarBlockSize>;

// "[kind] text": archive errors name their kind ("CompressError",
// "DecompressError") in brackets before the text, and are of the kind
// errors::Archive.
inline Error WithKind(std::string_view kind, std::string_view text) {
  return Error(errors::Archive, "[" + std::string(kind) + "] " + std::string(text));
}
inline Error WithKind(std::string_view kind, const Error& cause) {
  return Error(errors::Archive, "[" + std::string(kind) + "] " + cause.message(), cause);
}

// A gzip stream that does not begin with gzip's header (gzip.ErrHeader).
inline constexpr ErrorKind kInvalidGzipHeader{"gzip: invalid header"};

// A failure of a public archive operation, of the kind errors::Archive.
inline Status AsArchiveError(Status status) {
  if (status.ok() || Is(status.error(), errors::Archive)) return status;
  return Mark(errors::Archive, status.error());
}

// The folder packed as an archive of `type` through a temporary file beside
// it, named from the clock: minutes, seconds and up to eight digits of the
// second's fraction, "temp-", the folder's name and ".tgz" or ".zip"
// ("4207.25temp-mysql.tgz"). The file is created exclusively, never through a
// link (a taken name waits for the next reading of the clock), read back
// through its own descriptor and removed. packageKind names the package in
// "failed to read compressed <kind> package in path[...]: ...".
Result<std::string> PackThroughTempArchive(const std::string& folder, CompressionType type,
                                           std::string_view packageKind);

// A path that could not be made absolute.
inline Error AbsPathError(std::string_view given, const Error& cause) {
  return Wrap("error occurs when converted to an absolute path [" + std::string(given) + "], error", cause);
}

// What may still be read from archives that are read into memory for one
// purpose (an archive and the archives nested in it): bytes of entry data
// (extension records and skipped data included) and entries. Every read
// charges it; running out fails the read.
struct ReadBudget {
  long long bytes = kMaxUnpackedBytes;
  long long entries = kMaxEntries;
};

// One entry header of a tar archive, as Go's archive/tar gives it: names
// from GNU long-name records and PAX records applied, an old-style entry
// whose name ends in "/" turned into a folder.
struct TarEntryHeader {
  std::string name;
  std::string linkname;
  char typeflag = '0';
  std::int64_t mode = 0;
  std::int64_t size = 0;

  // A folder by its type or by the folder bit of its mode (Go's
  // FileInfo().IsDir()).
  bool IsDir() const;
  // A PAX record entry ('x' or 'g').
  bool IsPaxHeader() const { return typeflag == 'x' || typeflag == 'g'; }
  bool IsSymlink() const { return typeflag == '2'; }
  bool IsHardLink() const { return typeflag == '1'; }
};

class GzipReader;

// Reads a gzip-compressed tar entry by entry, with the error texts of Go's
// gzip and tar readers ("gzip: invalid header", "unexpected EOF",
// "archive/tar: invalid tar header"). Links, devices and folders have no
// data, as in Go. Running out of the budget fails with "archive file exceed
// 4M" or "archive file holds more than 1024 entries"; entries count, the
// extension records before them do not (at most 8 in a row are read).
class TgzEntryReader {
 public:
  // Reads the gzip stream of the open file fd (path names it in errors);
  // the caller keeps fd open while reading.
  static Result<TgzEntryReader> Open(int fd, std::string path, ReadBudget& budget);
  // Reads gzip-compressed bytes held in memory.
  static Result<TgzEntryReader> OpenBytes(std::string_view bytes, ReadBudget& budget);

  TgzEntryReader(TgzEntryReader&&) noexcept;
  TgzEntryReader& operator=(TgzEntryReader&&) noexcept;
  ~TgzEntryReader();

  // The next entry's header; false at the end of the archive. The data of
  // the entry before, if not read, is passed over.
  Result<bool> Next(TarEntryHeader& header);
  // The whole data of the current entry.
  Result<std::string> ReadData();

 private:
  TgzEntryReader(files::UniqueFd owned, std::unique_ptr<GzipReader> gzip, ReadBudget& budget);

  Result<std::size_t> ReadFull(char* data, std::size_t size);
  Status Discard(std::int64_t size, bool charge);
  Result<std::string> ReadSpecial(std::int64_t size);
  Result<bool> ReadHeaderBlock(TarEntryHeader& header);
  Result<bool> CountEntry();

  files::UniqueFd owned_;
  std::unique_ptr<GzipReader> gzip_;
  ReadBudget* budget_;
  std::int64_t remaining_ = 0;  // data bytes of the current entry not yet read
  std::int64_t padding_ = 0;    // padding after them
  bool ended_ = false;
};

}  // namespace zuziradi::archive
