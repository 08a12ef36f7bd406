// A tar stream writer: POSIX ustar headers, with PAX extension records only
// for values that do not fit the ustar fields (long or non-ASCII names,
// sizes and times out of range). Folders are named without a trailing "/";
// no owner, group or link target is recorded.
#pragma once

#include <cstdint>
#include <string>

#include "archive/gzip_stream.hpp"
#include "zuziradi/error.hpp"

namespace zuziradi::archive {

struct TarHeader {
  std::string name;
  bool folder = false;
  uint32_t mode = 0;   // permission bits (07777)
  int64_t mtime = 0;   // whole seconds since the epoch
  int64_t size = 0;    // 0 for a folder
};

class TarWriter {
 public:
  explicit TarWriter(GzipWriter& out) : out_(out) {}

  Status WriteHeader(const TarHeader& header);
  // Appends entry data; the header's size bounds the total.
  Status WriteData(const void* data, size_t size);
  // Pads the current entry's data to a whole block.
  Status FinishEntry();
  // The end marker: two zero blocks.
  Status Close();

 private:
  Status WriteBlock(const char* block);

  GzipWriter& out_;
  int64_t remaining_ = 0;
  int64_t entrySize_ = 0;
};

}  // namespace zuziradi::archive
