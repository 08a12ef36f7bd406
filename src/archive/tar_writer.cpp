/*
 * Turns headers and data into 512-byte tar blocks and hands them straight to a gzip writer that it
 * borrows. For an entry the caller runs WriteHeader, then WriteData until the announced size is
 * reached, then FinishEntry; Close comes after the last entry. remaining_ holds the bytes still
 * owed and entrySize_ determines the padding. Extension records pass through the same steps as an
 * entry of their own, ahead of the real header.
 */
#include "archive/tar_writer.hpp"

#include <array>
#include <cstring>
#include <map>

#include "archive/archive.hpp"

namespace zuziradi::archive {
namespace {

constexpr size_t kNameField = 100;
constexpr size_t kPrefixField = 155;
constexpr int64_t kMaxOctal11 = 077777777777;  // largest value of a 12-byte field

bool IsAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80 || c == 0) return false;
  }
  return true;
}

std::string AsciiOnly(std::string_view text, size_t limit) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x80 && c != 0) out += static_cast<char>(c);
  }
  if (out.size() > limit) out.resize(limit);
  return out;
}

void PutText(TarBlock& block, size_t offset, size_t width, std::string_view text) {
  if (text.empty()) return;
  std::memcpy(block.data() + offset, text.data(), std::min(width, text.size()));
}

// Zero-padded octal digits filling all but the field's last byte, which stays NUL.
void PutOctal(TarBlock& block, size_t offset, size_t width, int64_t value) {
  // Digits are laid from the right, so mode 0644 in an 8-byte field gives 0000644. Higher bits
  // that find no place are dropped, which is why WriteHeader tests size and mtime beforehand.
  for (size_t i = width - 1; i-- > 0;) {
    block[offset + i] = static_cast<char>('0' + (value & 7));
    value >>= 3;
  }
}

// Splits an ASCII name longer than the name field at a "/" into the ustar
// prefix and name fields; false when no split fits.
bool SplitName(std::string_view name, std::string_view& prefix, std::string_view& rest) {
  if (name.size() <= kNameField || !IsAscii(name)) return false;
  size_t limit = std::min(name.size(), kPrefixField + 1);
  if (limit == name.size() && name.back() == '/') --limit;
  // The last slash in reach leaves the shortest rest, so when that rest is over 100 bytes no
  // earlier slash can help. A 120-byte name with its last slash at index 30 splits into 30 and 89
  // bytes.
  size_t slash = name.substr(0, limit).rfind('/');
  if (slash == std::string_view::npos || slash == 0) return false;
  prefix = name.substr(0, slash);
  rest = name.substr(slash + 1);
  return !rest.empty() && rest.size() <= kNameField && prefix.size() <= kPrefixField;
}

// One "length key=value\n" record; the length counts the whole record.
std::string PaxRecord(const std::string& key, const std::string& value) {
  size_t body = key.size() + value.size() + 3;
  size_t length = body + std::to_string(body).size();
  // Adding the length's own digits can make it one digit longer: a body of 98 gives 100, whose
  // three digits make the record 101 bytes. A body of 97 gives 99 and needs no correction.
  if (std::to_string(length).size() + body != length) ++length;
  return std::to_string(length) + " " + key + "=" + value + "\n";
}

TarBlock UstarBlock(std::string_view name, std::string_view prefix, char type, uint32_t mode, int64_t size,
                 int64_t mtime) {
  TarBlock block{};
  PutText(block, 0, kNameField, name);
  PutOctal(block, 100, 8, mode);
  PutOctal(block, 108, 8, 0);
  PutOctal(block, 116, 8, 0);
  PutOctal(block, 124, 12, size);
  PutOctal(block, 136, 12, mtime);
  block[156] = type;
  PutText(block, 257, 6, std::string_view("ustar\0", 6));
  PutText(block, 263, 2, "00");
  PutOctal(block, 329, 8, 0);
  PutOctal(block, 337, 8, 0);
  PutText(block, 345, kPrefixField, prefix);
  unsigned sum = 0;
  // The checksum counts its own eight bytes as spaces, so they are filled before the sum and the
  // digits go in after it.
  std::memset(block.data() + 148, ' ', 8);
  for (char c : block) sum += static_cast<unsigned char>(c);
  PutOctal(block, 148, 7, sum);  // six digits and a NUL
  block[155] = ' ';
  return block;
}

}  // namespace

Status TarWriter::WriteBlock(const char* block) { return out_.Write(block, kTarBlockSize); }

Status TarWriter::WriteHeader(const TarHeader& header) {
  std::map<std::string, std::string> pax;  // sorted by key
  std::string_view name = header.name, prefix;
  std::string fallbackName;
  if (!IsAscii(header.name) || (header.name.size() > kNameField && !SplitName(header.name, prefix, name))) {
    pax["path"] = header.name;
    fallbackName = AsciiOnly(header.name, kNameField);
    name = fallbackName;
    // SplitName may have set the prefix before it found the rest too long.
    prefix = {};
  }
  int64_t size = header.folder ? 0 : header.size;
  int64_t mtime = header.mtime;
  // The field holds at most 8589934591. One byte more moves the size to a record and leaves 0 in
  // the field, while remaining_ still takes the full header.size below.
  if (size > kMaxOctal11) {
    pax["size"] = std::to_string(size);
    size = 0;
  }
  if (mtime < 0 || mtime > kMaxOctal11) {
    pax["mtime"] = std::to_string(mtime);
    mtime = 0;
  }
  if (!pax.empty()) {
    std::string records;
    for (const auto& [key, value] : pax) records += PaxRecord(key, value);
    size_t slash = header.name.rfind('/');
    // The record entry is named after its file: "dir/a.txt" gives "dir/PaxHeaders.0/a.txt".
    std::string paxName = slash == std::string::npos
                              ? "PaxHeaders.0/" + header.name
                              : header.name.substr(0, slash + 1) + "PaxHeaders.0/" + header.name.substr(slash + 1);
    TarBlock block = UstarBlock(AsciiOnly(paxName, kNameField), {}, 'x', 0, static_cast<int64_t>(records.size()), 0);
    ZZ_TRY(WriteBlock(block.data()));
    remaining_ = entrySize_ = static_cast<int64_t>(records.size());
    ZZ_TRY(WriteData(records.data(), records.size()));
    ZZ_TRY(FinishEntry());
  }
  TarBlock block = UstarBlock(name, prefix, header.folder ? '5' : '0', header.mode & 07777, size, mtime);
  ZZ_TRY(WriteBlock(block.data()));
  remaining_ = entrySize_ = header.folder ? 0 : header.size;
  return Ok();
}

Status TarWriter::WriteData(const void* data, size_t size) {
  // An oversized write is refused whole, before any byte of it is passed on.
  if (static_cast<int64_t>(size) > remaining_) return Error("archive/tar: write too long");
  remaining_ -= static_cast<int64_t>(size);
  return out_.Write(data, size);
}

Status TarWriter::FinishEntry() {
  if (remaining_ > 0) return Error("archive/tar: missed writing " + std::to_string(remaining_) + " bytes");
  static const TarBlock zeros{};
  // An entry of 700 bytes leaves 188 in its last block and gets 324 zeros. The outer remainder
  // turns a full block of padding into none when the size is an exact multiple.
  size_t padding = (kTarBlockSize - static_cast<size_t>(entrySize_ % static_cast<int64_t>(kTarBlockSize))) % kTarBlockSize;
  entrySize_ = 0;
  return padding == 0 ? Ok() : out_.Write(zeros.data(), padding);
}

// The last entry must be finished first, or the marker would not start on a block boundary. The
// gzip writer is not closed here.
Status TarWriter::Close() {
  static const TarBlock zeros{};
  ZZ_TRY(WriteBlock(zeros.data()));
  return WriteBlock(zeros.data());
}

}  // namespace zuziradi::archive
