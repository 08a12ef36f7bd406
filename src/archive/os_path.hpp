// File-system helpers shared by packing and unpacking: lexical path
// operations on "/"-separated paths, error texts in the form that
// platform engineers know from Go tools ("open /x: no such file or
// directory"), and an owning file descriptor.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "zuziradi/error.hpp"

namespace zuziradi::archive {

// The system's text for an errno value, starting in lower case.
std::string ErrnoText(int err);
// "<op> <path>: <errno text>".
std::string PathErrorText(std::string_view op, std::string_view path, int err);

// Lexical cleaning: collapses "//", removes "." elements and resolves ".."
// against the preceding element; "" becomes ".".
std::string CleanPath(std::string_view path);
// Joins two elements with "/" and cleans the result; empty elements are ignored.
std::string JoinPath(std::string_view a, std::string_view b);
// The cleaned absolute form of path, relative to the current working folder.
Result<std::string> AbsPath(std::string_view path);
// The last element of a path (trailing slashes removed); "." for "".
std::string BaseName(std::string_view path);
// All but the last element of a path, cleaned.
std::string DirName(std::string_view path);

// An owned file descriptor, closed on destruction.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes the descriptor; returns the errno of a failed close, else 0.
  int Close();
  void Reset() { (void)Close(); }

 private:
  int fd_ = -1;
};

// Writes all of data to fd, retrying short writes; returns errno or 0.
int WriteAll(int fd, const void* data, size_t size);

}  // namespace zuziradi::archive
