// Reading a gzip-compressed tar into memory entry by entry, the way Go's
// archive/tar reads it (ustar, GNU long names, PAX records), within a read
// budget. Bytes held in memory are handed to the gzip reader through an
// anonymous in-memory file.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>

#include "archive/archive.hpp"
#include "archive/gzip_stream.hpp"
#include "gostd/strconv.hpp"

namespace zuziradi::archive {
namespace {

// The largest PAX record block or GNU long name Go accepts.
constexpr std::int64_t kMaxSpecialFile = 1 << 20;
// The folder type in the file-type bits of a Unix mode, above the permission bits 07777.
constexpr std::int64_t kFolderModeBits = 040000;
// Extension records allowed before one entry.
constexpr int kMaxExtensionRun = 8;

const char* const kBadHeader = "archive/tar: invalid tar header";
const char* const kFieldTooLong = "archive/tar: header field too long";
const char* const kUnexpectedEof = "unexpected EOF";

Error BudgetBytesError() { return Error(errors::Limit, "archive file exceed 4M"); }
Error BudgetEntriesError() { return Error(errors::Limit, "archive file holds more than " + std::to_string(kMaxEntries) + " entries"); }

// The view points into the block and copies nothing, so it must not outlive b.
std::string_view Field(const TarBlock& b, std::size_t offset, std::size_t size) {
  return std::string_view(b.data() + offset, size);
}

// The text of a NUL-terminated field.
std::string CString(std::string_view field) {
  // A field that fills its whole width has no NUL and is taken entire, such as a name of exactly
  // 100 bytes.
  auto nul = field.find('\0');
  return std::string(nul == std::string_view::npos ? field : field.substr(0, nul));
}

// Numeric header fields: octal text padded with spaces and NULs, or
// big-endian base-256 when the first byte has its high bit set.
struct NumberParser {
  // Set by a bad field and not cleared again, so one parser can read a whole header and be checked
  // once at the end.
  bool failed = false;

  std::int64_t Octal(std::string_view field) {
    std::size_t begin = field.find_first_not_of(std::string_view(" \0", 2));
    // A field of only spaces and NULs counts as zero, not as an error.
    if (begin == std::string_view::npos) return 0;
    std::size_t end = field.find_last_not_of(std::string_view(" \0", 2));
    // Padding is trimmed at both ends and the text stops at an inner NUL: "0000644" followed by a
    // NUL gives octal 644, which is 420.
    std::string text = CString(field.substr(begin, end - begin + 1));
    auto value = gostd::strconv::ParseUint(text, 8, 64);
    if (!value.ok()) {
      failed = true;
      return 0;
    }
    return static_cast<std::int64_t>(*value);
  }

  std::int64_t Numeric(std::string_view field) {
    if (field.empty() || (static_cast<unsigned char>(field[0]) & 0x80) == 0) return Octal(field);
    // Bit 0x40 of the first byte is the sign. Negative numbers are in two's complement, so their
    // bytes are inverted here and the result is inverted back at the end: twelve bytes of 0xff
    // become 0 and then -1.
    unsigned char invert = (static_cast<unsigned char>(field[0]) & 0x40) ? 0xff : 0x00;
    std::uint64_t x = 0;
    for (std::size_t i = 0; i < field.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(field[i]) ^ invert;
      if (i == 0) c &= 0x7f;
      // Tested before the shift, which would otherwise push a non-zero top byte out of x
      // unnoticed.
      if ((x >> 56) > 0) {
        failed = true;
        return 0;
      }
      x = x << 8 | c;
    }
    // The value must also leave the sign bit of the signed result free.
    if ((x >> 63) > 0) {
      failed = true;
      return 0;
    }
    return invert ? ~static_cast<std::int64_t>(x) : static_cast<std::int64_t>(x);
  }
};

bool IsZeroBlock(const TarBlock& b) {
  return std::all_of(b.begin(), b.end(), [](char c) { return c == 0; });
}

enum class Format { Unknown, V7, Ustar, Star, Gnu };

Format FormatOf(const TarBlock& b) {
  NumberParser p;
  std::int64_t stored = p.Octal(Field(b, 148, 8));
  std::int64_t unsignedSum = 0, signedSum = 0;
  for (std::size_t i = 0; i < kTarBlockSize; ++i) {
    // The checksum is defined with its own eight bytes counted as spaces.
    char c = (i >= 148 && i < 156) ? ' ' : b[i];
    unsignedSum += static_cast<unsigned char>(c);
    // Some tar writers add the bytes up as signed chars, so either sum is accepted: a byte 0xe9
    // adds 233 to one and -23 to the other.
    signedSum += static_cast<signed char>(c);
  }
  if (p.failed || (stored != unsignedSum && stored != signedSum)) return Format::Unknown;
  std::string_view magic = Field(b, 257, 6), version = Field(b, 263, 2), trailer = Field(b, 508, 4);
  // Star shares its magic with ustar and differs by the trailer, so it has to be tested first. The
  // explicit lengths keep the NULs in the compared text.
  if (magic == std::string_view("ustar\0", 6) && trailer == std::string_view("tar\0", 4)) return Format::Star;
  if (magic == std::string_view("ustar\0", 6)) return Format::Ustar;
  if (magic == "ustar " && version == std::string_view(" \0", 2)) return Format::Gnu;
  // The checksum matched but no known magic did, so only the oldest fields are used.
  return Format::V7;
}

// Links, devices, FIFOs and folders carry no data.
bool HeaderOnly(char typeflag) {
  return typeflag == '1' || typeflag == '2' || typeflag == '3' || typeflag == '4' || typeflag == '5' || typeflag == '6';
}

// One "LENGTH KEY=VALUE\n" record at the start of text.
bool NextPaxRecord(std::string_view& text, std::string& key, std::string& value) {
  auto space = text.find(' ');
  if (space == std::string_view::npos) return false;
  auto length = gostd::strconv::ParseInt(text.substr(0, space), 10, 64);
  // LENGTH counts the whole record, its own digits, the space and the newline included. In "11
  // size=42\n" it is 11, and the shortest possible record is "5 k=\n".
  if (!length.ok() || *length < 5 || static_cast<std::int64_t>(text.size()) < *length) return false;
  auto n = static_cast<std::size_t>(*length);
  // Keeps the subtraction below from wrapping when the length ends before the key starts, as in
  // "0000005 k=\n", where the space is at 7 but the record would end at 5.
  if (space + 1 >= n - 1 || text[n - 1] != '\n') return false;
  std::string_view record = text.substr(space + 1, n - 1 - (space + 1));
  // The first "=" ends the key, so a value may contain more of them.
  auto eq = record.find('=');
  if (eq == std::string_view::npos || eq == 0) return false;
  key.assign(record.substr(0, eq));
  value.assign(record.substr(eq + 1));
  bool pathLike = key == "path" || key == "linkpath" || key == "uname" || key == "gname";
  if (pathLike && value.find('\0') != std::string::npos) return false;
  if (key.find('\0') != std::string::npos) return false;
  // The text moves on only after a good record; on false the caller gives up on the whole header.
  text.remove_prefix(n);
  return true;
}

}  // namespace

// Either sign is enough: a mode of 040755 marks a folder even if the type flag does not, since
// clearing 07777 leaves 040000.
bool TarEntryHeader::IsDir() const { return typeflag == '5' || (mode & ~std::int64_t{07777}) == kFolderModeBits; }

// The budget is held by address and charged as entries are read, so it must outlive this reader
// and may be shared with others.
TgzEntryReader::TgzEntryReader(files::UniqueFd owned, std::unique_ptr<GzipReader> gzip, ReadBudget& budget)
    : owned_(std::move(owned)), gzip_(std::move(gzip)), budget_(&budget) {}
// A move hands over the pointer while the GzipReader stays where it is, which zlib needs because
// its state points back to the stream.
TgzEntryReader::TgzEntryReader(TgzEntryReader&&) noexcept = default;
TgzEntryReader& TgzEntryReader::operator=(TgzEntryReader&&) noexcept = default;
TgzEntryReader::~TgzEntryReader() {
  // The gzip reader reads from the owned descriptor: end it first.
  gzip_.reset();
}

Result<TgzEntryReader> TgzEntryReader::Open(int fd, std::string path, ReadBudget& budget) {
  auto gzip = std::make_unique<GzipReader>(fd, std::move(path));
  ZZ_TRY(gzip->Open());
  // The empty UniqueFd means that the descriptor stays the caller's, who must keep it open while
  // entries are read.
  return TgzEntryReader(files::UniqueFd(), std::move(gzip), budget);
}

Result<TgzEntryReader> TgzEntryReader::OpenBytes(std::string_view bytes, ReadBudget& budget) {
  files::UniqueFd fd(::memfd_create("tgz-entries", MFD_CLOEXEC));
  if (!fd.valid()) return files::PathError("memfd_create", "tgz-entries", errno);
  if (int err = files::WriteAll(fd.get(), bytes.data(), bytes.size())) {
    return files::PathError("write", "tgz-entries", err);
  }
  // Writing left the file offset at the end, and the gzip reader starts from the current offset.
  if (::lseek(fd.get(), 0, SEEK_SET) < 0) return files::PathError("seek", "tgz-entries", errno);
  auto gzip = std::make_unique<GzipReader>(fd.get(), "tgz-entries");
  ZZ_TRY(gzip->Open());
  return TgzEntryReader(std::move(fd), std::move(gzip), budget);
}

// One Read may return less than asked for, for example at the end of a gzip member. A count below
// size therefore means the stream has ended, and the callers decide whether that is an error.
Result<std::size_t> TgzEntryReader::ReadFull(char* data, std::size_t size) {
  std::size_t have = 0;
  while (have < size) {
    auto n = gzip_->Read(data + have, size - have);
    if (!n.ok()) return n.error();
    if (*n == 0) break;
    have += *n;
  }
  return have;
}

Status TgzEntryReader::Discard(std::int64_t size, bool charge) {
  char buffer[4096];
  while (size > 0) {
    auto want = static_cast<std::size_t>(std::min<std::int64_t>(size, sizeof buffer));
    if (charge) {
      // Charged chunk by chunk before reading: with a budget of 5000, skipping 10000 bytes reads
      // 4096, leaves 904 and then stops with the limit error.
      if (budget_->bytes < static_cast<long long>(want)) return BudgetBytesError();
      budget_->bytes -= static_cast<long long>(want);
    }
    auto n = ReadFull(buffer, want);
    if (!n.ok()) return n.error();
    if (*n < want) return Error(kUnexpectedEof);
    size -= static_cast<std::int64_t>(want);
  }
  return Ok();
}

Result<std::string> TgzEntryReader::ReadData() {
  // Checked before the string is allocated, so a header that claims a huge size costs no memory.
  if (budget_->bytes < remaining_) return BudgetBytesError();
  budget_->bytes -= remaining_;
  std::string data(static_cast<std::size_t>(remaining_), '\0');
  auto n = ReadFull(data.data(), data.size());
  if (!n.ok()) return n.error();
  // A second call returns an empty string, and Next has only the padding left to skip.
  remaining_ = 0;
  if (*n < data.size()) return Error(kUnexpectedEof);
  return data;
}

Result<std::string> TgzEntryReader::ReadSpecial(std::int64_t size) {
  // The size is only checked here; ReadData takes the length from remaining_, so Next must have
  // called setData for this header first.
  if (size > kMaxSpecialFile) return Error(kFieldTooLong);
  return ReadData();
}

// Reads one header block: false at a clean end of the archive.
Result<bool> TgzEntryReader::ReadHeaderBlock(TarEntryHeader& header) {
  TarBlock block;
  auto n = ReadFull(block.data(), kTarBlockSize);
  if (!n.ok()) return n.error();
  // A stream that stops exactly between blocks ends the archive even without the end marker.
  if (*n == 0) return false;
  if (*n < kTarBlockSize) return Error(kUnexpectedEof);
  // Two zero blocks mark the end. A single one is accepted if the stream ends right after it, but
  // anything else behind it is an error.
  if (IsZeroBlock(block)) {
    n = ReadFull(block.data(), kTarBlockSize);
    if (!n.ok()) return n.error();
    if (*n == 0) return false;
    if (*n < kTarBlockSize) return Error(kUnexpectedEof);
    if (IsZeroBlock(block)) return false;
    return Error(kBadHeader);
  }
  Format format = FormatOf(block);
  if (format == Format::Unknown) return Error(kBadHeader);
  NumberParser p;
  // Next passes the same header in again after an extension record, so the old values are cleared
  // first.
  header = TarEntryHeader();
  header.typeflag = block[156];
  header.name = CString(Field(block, 0, 100));
  header.linkname = CString(Field(block, 157, 100));
  header.size = p.Numeric(Field(block, 124, 12));
  header.mode = p.Numeric(Field(block, 100, 8));
  (void)p.Numeric(Field(block, 108, 8));   // uid
  (void)p.Numeric(Field(block, 116, 8));   // gid
  (void)p.Numeric(Field(block, 136, 12));  // modification time
  if (format != Format::V7) {
    if (header.typeflag == '3' || header.typeflag == '4') {
      (void)p.Numeric(Field(block, 329, 8));
      (void)p.Numeric(Field(block, 337, 8));
    }
    // Long names are split: a prefix "usr/share" and a name "doc" give "usr/share/doc". The star
    // prefix is shorter, and GNU headers are read without one.
    std::string prefix;
    if (format == Format::Ustar) prefix = CString(Field(block, 345, 155));
    if (format == Format::Star) prefix = CString(Field(block, 345, 131));
    if (!prefix.empty()) header.name = prefix + "/" + header.name;
  }
  if (p.failed) return Error(kBadHeader);
  return true;
}

// Each pass skips what is left of the previous entry and reads one header. Extension records are
// collected and the loop goes on; an ordinary header gets their values and is returned, with
// remaining_ and padding_ set for its data. Callers may read that data or just call Next again.
Result<bool> TgzEntryReader::Next(TarEntryHeader& header) {
  if (ended_) return false;
  std::map<std::string, std::string> pax;
  std::string longName, longLink;
  int extensions = 0;
  for (;;) {
    // Data that the caller did not read still has to be decompressed, so it is charged to the
    // budget as well.
    ZZ_TRY(Discard(remaining_, true));
    remaining_ = 0;
    if (padding_ > 0) {
      // A stream that ends inside the padding ends the archive cleanly.
      char pad[kTarBlockSize];
      auto n = ReadFull(pad, static_cast<std::size_t>(padding_));
      if (!n.ok()) return n.error();
      if (*n < static_cast<std::size_t>(padding_)) {
        ended_ = true;
        return false;
      }
      padding_ = 0;
    }
    // Extension records (PAX, GNU long names) come one or two before an
    // entry; a run of them longer than that is no archive anyone made.
    if (++extensions > kMaxExtensionRun) return Error("archive/tar: too many extension headers in a row");
    auto read = ReadHeaderBlock(header);
    if (!read.ok()) return read.error();
    if (!*read) {
      ended_ = true;
      return false;
    }
    auto setData = [&](const TarEntryHeader& h) -> Status {
      // The size field of a header-only entry is ignored, since no data follows it.
      std::int64_t size = HeaderOnly(h.typeflag) ? 0 : h.size;
      if (size < 0) return Error(kBadHeader);
      remaining_ = size;
      // Data is padded to full blocks: 700 bytes need 324 more to reach 1024. The outer remainder
      // turns 512 into 0 when the size already fits.
      padding_ = (static_cast<std::int64_t>(kTarBlockSize) - size % static_cast<std::int64_t>(kTarBlockSize)) %
                 static_cast<std::int64_t>(kTarBlockSize);
      return Ok();
    };
    ZZ_TRY(setData(header));
    if (header.IsPaxHeader()) {
      auto data = ReadSpecial(header.size);
      if (!data.ok()) return data.error();
      std::string_view text = *data;
      // A later PAX header replaces an earlier one completely; within one header the last value of
      // a repeated key wins.
      pax.clear();
      std::string key, value;
      while (!text.empty()) {
        if (!NextPaxRecord(text, key, value)) return Error(kBadHeader);
        pax[key] = value;
      }
      // A global header is handed to the caller as an entry of its own, and its records are not
      // applied to the entries after it.
      if (header.typeflag == 'g') return CountEntry();
      continue;
    }
    if (header.typeflag == 'L' || header.typeflag == 'K') {
      auto data = ReadSpecial(header.size);
      if (!data.ok()) return data.error();
      (header.typeflag == 'L' ? longName : longLink) = CString(*data);
      continue;
    }
    for (const auto& [key, value] : pax) {
      if (value.empty()) continue;
      if (key == "path") {
        header.name = value;
      } else if (key == "linkpath") {
        header.linkname = value;
      } else if (key == "size" || key == "uid" || key == "gid") {
        auto number = gostd::strconv::ParseInt(value, 10, 64);
        if (!number.ok()) return Error(kBadHeader);
        // The uid and gid are only checked to be numbers; the size replaces the one from the
        // header block.
        if (key == "size") header.size = *number;
      } else if (key.starts_with("GNU.sparse.")) {
        return Error("archive/tar: sparse files are not supported here");
      }
    }
    // GNU long names are applied after the PAX records and so win over them.
    if (!longName.empty()) header.name = longName;
    if (!longLink.empty()) header.linkname = longLink;
    // Old archives mark a folder only by a trailing slash, so this has to wait for the final name:
    // "docs/" becomes '5' and "docs" becomes '0'.
    if (header.typeflag == '\0') header.typeflag = header.name.ends_with('/') ? '5' : '0';
    if (header.typeflag == 'S') return Error("archive/tar: sparse files are not supported here");
    // Run again because the PAX size or the type may have changed: 9000000000 bytes do not fit in
    // eleven octal digits and come from a PAX record. Without this, the next header would be
    // looked for in the wrong place.
    ZZ_TRY(setData(header));
    return CountEntry();
  }
}

Result<bool> TgzEntryReader::CountEntry() {
  // Reached only once a header was found, so an archive with exactly the permitted number of
  // entries still ends normally. PAX headers for one entry and GNU long names are not counted.
  if (budget_->entries <= 0) return BudgetEntriesError();
  --budget_->entries;
  return true;
}

}  // namespace zuziradi::archive
