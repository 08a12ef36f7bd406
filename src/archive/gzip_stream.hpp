// gzip streams over a file descriptor, through zlib: a writer with an empty
// header (no name, no time) at the default level, and a reader that checks
// the header, the data and the trailer's CRC-32 and length.
#pragma once

#include <zlib.h>

#include <string>
#include <vector>

#include "zuziradi/error.hpp"

namespace zuziradi::archive {

class GzipWriter {
 public:
  // path names the file in error texts.
  GzipWriter(int fd, std::string path);
  ~GzipWriter();
  GzipWriter(const GzipWriter&) = delete;
  GzipWriter& operator=(const GzipWriter&) = delete;

  Status Write(const void* data, size_t size);
  // Ends the stream and writes the trailer.
  Status Finish();

 private:
  Status Deflate(int flush);

  int fd_;
  std::string path_;
  z_stream stream_{};
  gz_header header_{};
  bool initialised_ = false;
  std::vector<unsigned char> out_;
};

class GzipReader {
 public:
  GzipReader(int fd, std::string path);
  ~GzipReader();
  GzipReader(const GzipReader&) = delete;
  GzipReader& operator=(const GzipReader&) = delete;

  // Reads and checks the fixed header: "EOF" for an empty file,
  // "unexpected EOF" for a short one, "gzip: invalid header" otherwise.
  Status Open();
  // Up to size decompressed bytes; 0 at the end of the stream. Concatenated
  // members are read as one stream.
  Result<size_t> Read(void* data, size_t size);
  // Reads on to the end of the current member, so that its trailer is checked.
  Status FinishMember();

 private:
  Result<size_t> Inflate(void* data, size_t size, bool stopAtMemberEnd);
  Status Refill();
  Error InflateError(int code) const;

  int fd_;
  std::string path_;
  z_stream stream_{};
  bool initialised_ = false;
  bool inputEnded_ = false;
  bool streamEnded_ = false;
  bool memberEnded_ = false;
  std::vector<unsigned char> in_;
};

}  // namespace zuziradi::archive
