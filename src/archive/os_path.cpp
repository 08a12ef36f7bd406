/*
 * Path functions that work on the text alone, apart from AbsPath, which asks the system for the
 * working folder. JoinPath, AbsPath and DirName send their results through CleanPath, so they
 * share its rules for "." and "..". Close and WriteAll report a plain errno number, which
 * PathErrorText can turn into a message with the operation and path.
 */
#include "archive/os_path.hpp"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

namespace zuziradi::archive {

std::string ErrnoText(int err) {
  char buffer[256];
  // GNU strerror_r returns a pointer that may or may not be buffer.
  std::string text = strerror_r(err, buffer, sizeof buffer);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

std::string PathErrorText(std::string_view op, std::string_view path, int err) {
  std::string text(op);
  text += ' ';
  text += path;
  text += ": ";
  text += ErrnoText(err);
  return text;
}

std::string CleanPath(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path.front() == '/';
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == ".") {
      // nothing
    } else if (part == "..") {
      // A ".." cancels a named element but not an earlier "..": "a/../../b" becomes "../b", while
      // "/a/../../b" becomes "/b" because nothing lies above the root.
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
    } else {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out = rooted ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out.empty() ? "." : out;
}

std::string JoinPath(std::string_view a, std::string_view b) {
  if (a.empty() && b.empty()) return "";
  if (a.empty()) return CleanPath(b);
  if (b.empty()) return CleanPath(a);
  std::string joined(a);
  joined += '/';
  joined += b;
  return CleanPath(joined);
}

Result<std::string> AbsPath(std::string_view path) {
  if (!path.empty() && path.front() == '/') return CleanPath(path);
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return Error("getwd: " + ErrnoText(errno));
    // ERANGE means the folder's path did not fit, so the buffer doubles, from 4096 to 8192 and on;
    // other errors end the call.
    buffer.resize(buffer.size() * 2);
  }
  return JoinPath(buffer.data(), path);
}

std::string BaseName(std::string_view path) {
  if (path.empty()) return ".";
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path == "/") return "/";
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string DirName(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // A trailing slash counts as an empty last element: "/a/b" gives "/a", but "a/b/" gives "a/b".
  return CleanPath(path.substr(0, slash + 1));
}

int UniqueFd::Close() {
  if (fd_ < 0) return 0;
  int result = ::close(fd_);
  // Forgotten even if close failed, so a second Close or the destructor cannot close a number that
  // has since been reused.
  fd_ = -1;
  return result == 0 ? 0 : errno;
}

int WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // After a short write of 60 out of 100 bytes, the next pass writes the remaining 40.
    p += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace zuziradi::archive
