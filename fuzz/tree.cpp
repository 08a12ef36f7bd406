/*
 * Splits the input into entries that view the text rather than copy it, then writes the acceptable
 * ones under a root emptied first, so that files left by one input cannot affect the next.
 */
#include "tree.hpp"

#include <vector>

#include "files/files.hpp"
#include "fuzz.hpp"
#include "gostd/path.hpp"

namespace zzfuzz {
namespace {

bool safePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.size() > 200) return false;
  for (char c : path) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-' || c == '/';
    if (!ok) return false;
  }
  return path.find("..") == std::string_view::npos;
}

struct Entry {
  std::string_view path;
  std::string_view content;
};

std::vector<Entry> parse(std::string_view text) {
  std::vector<Entry> entries;
  Entry* current = nullptr;
  std::size_t contentStart = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // More than 6 characters leaves a path of at least one: "-- a --" has 7 and gives "a".
    if (line.size() > 6 && line.starts_with("-- ") && line.ends_with(" --")) {
      if (current) current->content = text.substr(contentStart, pos - contentStart);
      entries.push_back({line.substr(3, line.size() - 6), {}});
      // Taken anew after each push_back, which may move the entries.
      current = &entries.back();
      // A header ending the text without a newline has end + 1 past the size, where substr would
      // throw.
      contentStart = end + 1 <= text.size() ? end + 1 : text.size();
    }
    pos = end + 1;
  }
  if (current) current->content = text.substr(contentStart);
  return entries;
}

}  // namespace

void WriteTree(std::string_view text, const std::string& root) {
  FUZZ_CHECK(zuziradi::files::RemoveAll(root).ok(), root);
  FUZZ_CHECK(zuziradi::files::MkdirAll(root, 0700).ok(), root);
  for (const Entry& e : parse(text)) {
    if (!safePath(e.path)) continue;
    std::string path = zuziradi::gostd::path::Join({root, std::string(e.path)});
    // Fails where an earlier entry made a parent a plain file, as "a" before "a/b".
    if (!zuziradi::files::MkdirAll(zuziradi::gostd::path::Dir(path), 0700).ok()) continue;
    (void)zuziradi::files::WriteFile(path, e.content);
  }
}

}  // namespace zzfuzz
