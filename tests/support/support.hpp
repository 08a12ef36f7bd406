// What every test folder shares: temporary folders, whole-file reads and
// writes, and readers for the data files that hold golden cases.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zztest {

namespace fs = std::filesystem;

// A fresh folder under the system temporary folder, removed with its content.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// The whole content of a file; throws when it cannot be read.
std::string ReadFile(const fs::path& path);
// Writes content, creating missing parent folders; throws on failure.
void WriteFile(const fs::path& path, std::string_view content);

// Every path below root, relative to it, sorted; folders (not links to
// them) end in "/". Empty when root does not exist.
std::vector<std::string> ListTree(const fs::path& root);

// A path below the source tree ("tests/gostd/data/quote.tsv").
fs::path SourcePath(std::string_view relative);

// The shared corpus of real charts and bundles, beside the source tree.
fs::path CorpusPath();
// Whether a missing corpus fails the test instead of skipping it: the test
// script sets ZUZIRADI_REQUIRE_CORPUS, so continuous integration never
// passes without it.
bool CorpusRequired();

// FNV-1a, 64 bits, as 16 hex digits: recorded outputs too large to keep.
std::string Fnv64(std::string_view data);

// One row of a case table with its 1-based line number, for messages.
struct Row {
  int line = 0;
  std::vector<std::string> fields;
};

// A tab-separated table: one case a line, blank lines and lines starting
// with "#" skipped. Fields may hold the escapes \t \n \r \\ and \xHH, so
// that any byte sequence fits on one line.
std::vector<Row> ReadTable(const fs::path& path);

// text with the escapes of case tables (\t \n \r \\ \xHH) decoded;
// throws on a malformed escape.
std::string Unescape(std::string_view text);

// One section of a txtar-like file.
struct Section {
  std::string name;
  std::string body;
};

// A txtar-like file: sections begin with a line "-- NAME --"; the lines up
// to the next such line are the section's body (with their line breaks).
// Text before the first section is a comment and is dropped.
std::vector<Section> ReadSections(const fs::path& path);

// Groups of sections: a new case starts at each section named `first`.
// Every case holds its sections in file order.
std::vector<std::vector<Section>> ReadCases(const fs::path& path, std::string_view first);

// The body of the section with this name, or nullptr.
const std::string* Find(const std::vector<Section>& sections, std::string_view name);

}  // namespace zztest

// Ends the test (skipped, or failed when the corpus is required) when the
// shared corpus is not there.
#define ZZ_REQUIRE_CORPUS()                                                                \
  do {                                                                                     \
    if (!std::filesystem::is_directory(::zztest::CorpusPath())) {                          \
      if (::zztest::CorpusRequired()) FAIL() << "no corpus at " << ::zztest::CorpusPath(); \
      GTEST_SKIP() << "no corpus at " << ::zztest::CorpusPath();                           \
    }                                                                                      \
  } while (0)
