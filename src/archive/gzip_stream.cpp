/*
 * Compresses to and decompresses from a borrowed descriptor: neither class closes fd_, so the
 * caller keeps it open while the object is in use. Write and Finish set zlib's input and leave
 * Deflate to pass it through to the file; Finish comes last. Reading must begin with Open, which
 * sets up zlib. Read and FinishMember then both pull data through Inflate, which calls Refill once
 * zlib has used up its input. The end flags carry the position in the stream from one call to the
 * next.
 */
#include "archive/gzip_stream.hpp"

#include "archive/archive.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/files.hpp"
#include "gostd/path.hpp"

namespace zuziradi::archive {
namespace {

constexpr size_t kStreamBuffer = 64 * 1024;
constexpr int kGzipWindowBits = 15 + 16;  // gzip wrapper, 32 KiB window
constexpr size_t kFixedHeader = 10;

}  // namespace

GzipWriter::GzipWriter(int fd, std::string path) : fd_(fd), path_(std::move(path)), out_(kStreamBuffer) {}

GzipWriter::~GzipWriter() {
  if (initialised_) deflateEnd(&stream_);
}

Status GzipWriter::Deflate(int flush) {
  // Set-up waits for the first call, so Finish without any Write still produces a complete, empty
  // gzip stream.
  if (!initialised_) {
    if (deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      return Error("gzip: cannot initialise the compressor");
    }
    initialised_ = true;
    header_.os = 255;  // unknown operating system; no name, time or comment
    // zlib keeps this pointer and reads header_ when deflate emits the header, so header_ has to
    // live as long as the stream.
    deflateSetHeader(&stream_, &header_);
  }
  for (;;) {
    stream_.next_out = out_.data();
    stream_.avail_out = static_cast<uInt>(out_.size());
    int code = deflate(&stream_, flush);
    // Z_BUF_ERROR is not a failure: if the last pass filled out_ exactly, the next may have
    // nothing to do, produces 0 bytes and ends the loop.
    if (code == Z_STREAM_ERROR) return Error("gzip: compressor failed");
    size_t produced = out_.size() - stream_.avail_out;
    if (produced > 0) {
      if (int err = files::WriteAll(fd_, out_.data(), produced)) return files::PathError("write", path_, err);
    }
    // Room left in out_ means zlib has taken all the input; when finishing, only Z_STREAM_END
    // shows that the trailer is out too.
    if (flush == Z_FINISH ? code == Z_STREAM_END : stream_.avail_out != 0) return Ok();
  }
}

Status GzipWriter::Write(const void* data, size_t size) {
  stream_.next_in = static_cast<Bytef*>(const_cast<void*>(data));
  stream_.avail_in = static_cast<uInt>(size);
  ZZ_TRY(Deflate(Z_NO_FLUSH));
  return stream_.avail_in == 0 ? Ok() : Status(Error("gzip: compressor stalled"));
}

Status GzipWriter::Finish() {
  stream_.next_in = nullptr;
  stream_.avail_in = 0;
  return Deflate(Z_FINISH);
}

GzipReader::GzipReader(int fd, std::string path) : fd_(fd), path_(std::move(path)) { in_.reserve(kStreamBuffer); }

GzipReader::~GzipReader() {
  if (initialised_) inflateEnd(&stream_);
}

Status GzipReader::Refill() {
  in_.resize(kStreamBuffer);
  for (;;) {
    ssize_t n = ::read(fd_, in_.data(), in_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      in_.clear();
      return files::PathError("read", path_, errno);
    }
    in_.resize(static_cast<size_t>(n));
    if (n == 0) inputEnded_ = true;
    stream_.next_in = in_.data();
    stream_.avail_in = static_cast<uInt>(in_.size());
    return Ok();
  }
}

Status GzipReader::Open() {
  // Gather the fixed part of the header, then hand it to zlib with the rest.
  in_.resize(kStreamBuffer);
  size_t have = 0;
  while (have < kFixedHeader) {
    ssize_t n = ::read(fd_, in_.data() + have, in_.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return files::PathError("read", path_, errno);
    if (n == 0) {
      inputEnded_ = true;
      break;
    }
    have += static_cast<size_t>(n);
  }
  // zlib parses the header again itself, so every byte read so far is kept for it: reads of 4 and
  // 60 bytes leave 64 here.
  in_.resize(have);
  if (have == 0) return Error("EOF");
  if (have < kFixedHeader) return Error("unexpected EOF");
  // Magic, Deflate method, no reserved flag bits.
  if (in_[0] != 0x1f || in_[1] != 0x8b || in_[2] != 8 || (in_[3] & 0xe0) != 0) {
    return Error(kInvalidGzipHeader, "gzip: invalid header");
  }
  if (inflateInit2(&stream_, kGzipWindowBits) != Z_OK) return Error("gzip: cannot initialise the decompressor");
  initialised_ = true;
  stream_.next_in = in_.data();
  stream_.avail_in = static_cast<uInt>(in_.size());
  return Ok();
}

Error GzipReader::InflateError(int code) const {
  if (code == Z_MEM_ERROR) return Error("gzip: out of memory");
  std::string message = stream_.msg ? stream_.msg : "";
  if (message == "incorrect data check" || message == "incorrect length check") {
    return Error("gzip: invalid checksum");
  }
  if (message == "incorrect header check" || message == "unknown compression method" ||
      message == "unknown header flags set" || message == "header crc mismatch") {
    return Error(kInvalidGzipHeader, "gzip: invalid header");
  }
  // inflateReset sets total_in back to zero, so the offset counts from the start of the current
  // member, not of the file.
  return Error("flate: corrupt input before offset " + std::to_string(stream_.total_in));
}

Result<size_t> GzipReader::Inflate(void* data, size_t size, bool stopAtMemberEnd) {
  stream_.next_out = static_cast<Bytef*>(data);
  stream_.avail_out = static_cast<uInt>(size);
  // Returns as soon as there is some output. With members of 5 and 7 bytes, reads of 100 can give
  // 5, then 7, then 0.
  while (stream_.avail_out == size && !streamEnded_ && !(stopAtMemberEnd && memberEnded_)) {
    if (stream_.avail_in == 0 && !inputEnded_) ZZ_TRY(Refill());
    if (memberEnded_) {
      // Another member may follow; the stream ends at the end of the file.
      if (stream_.avail_in == 0 && inputEnded_) {
        streamEnded_ = true;
        break;
      }
      inflateReset(&stream_);
      memberEnded_ = false;
    }
    if (stream_.avail_in == 0 && inputEnded_) return Error("unexpected EOF");
    int code = inflate(&stream_, Z_NO_FLUSH);
    if (code == Z_STREAM_END) {
      memberEnded_ = true;
    } else if (code != Z_OK && code != Z_BUF_ERROR) {
      return InflateError(code);
    }
  }
  return size - stream_.avail_out;
}

Result<size_t> GzipReader::Read(void* data, size_t size) {
  // With no room for output the loop in Inflate could not see progress, so an empty read is
  // answered here.
  if (size == 0) return size_t{0};
  return Inflate(data, size, false);
}

Status GzipReader::FinishMember() {
  unsigned char scratch[4096];
  while (!memberEnded_ && !streamEnded_) {
    auto n = Inflate(scratch, sizeof scratch, true);
    if (!n.ok()) return n.error();
  }
  return Ok();
}

}  // namespace zuziradi::archive
