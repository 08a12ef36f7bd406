/*
 * Gives tests their file access and turns data files into rows or named sections. ReadTable and
 * ReadSections both load the whole file through ReadFile and then split it in memory; ReadCases
 * groups the sections further, and Find looks one up by name. Table fields pass through
 * unescapeField, which Unescape shares. Unreadable files and malformed escapes throw, so that a
 * broken data file cannot pass for an empty one.
 */
#include "support/support.hpp"

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zztest {

TempDir::TempDir() {
  // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string,
  // and it holds the real path afterwards.
  std::string pattern = (fs::temp_directory_path() / "zuziradi-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The overloads that take an error code report failures there instead of throwing, which a
  // destructor must not do.
  std::error_code ignored;
  // Tests may leave folders without permissions behind; restore them first.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // The permissions are added before increment tries to enter the folder. Links are left out
    // because permissions() follows them and would change a target that may lie outside this tree.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, std::string_view content) {
  // A bare file name has an empty parent path, which create_directories would not accept.
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> ListTree(const fs::path& root) {
  std::vector<std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(item.path(), root).generic_string();
    // is_directory follows links, hence the second test: a link to a folder is listed without the
    // slash.
    if (item.is_directory() && !item.is_symlink()) rel += "/";
    out.push_back(std::move(rel));
  }
  // Directory iteration has no fixed order. The slash takes part in the sorting, so "a-b" comes
  // before "a/".
  std::sort(out.begin(), out.end());
  return out;
}

fs::path SourcePath(std::string_view relative) { return fs::path(ZUZIRADI_SOURCE_DIR) / relative; }

// The ".." is resolved on the text alone, so this works even when the folder does not exist:
// "/x/src/../shared/corpus" becomes "/x/shared/corpus".
fs::path CorpusPath() { return (fs::path(ZUZIRADI_SOURCE_DIR) / ".." / "shared" / "corpus").lexically_normal(); }

// Unset, empty and "0" mean no; every other value means yes, even "false".
bool CorpusRequired() {
  const char* value = std::getenv("ZUZIRADI_REQUIRE_CORPUS");
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

std::string Fnv64(std::string_view data) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  // Reading bytes as unsigned keeps values from 0x80 up from being sign-extended, which would flip
  // the upper bits of the hash.
  for (unsigned char byte : data) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string unescapeField(std::string_view field, const fs::path& path, int line) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    // A backslash at the end of the field yields '\0' here and so ends in the default branch,
    // which throws.
    char c = i + 1 < field.size() ? field[i + 1] : '\0';
    ++i;
    switch (c) {
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      case 'x': {
        // At this point i is on the 'x'. For \x41 the digits are 4 and 1, giving 4 * 16 + 1 = 65;
        // the later i += 2 leaves i on the last digit, and the loop steps past it.
        int hi = i + 1 < field.size() ? hexDigit(field[i + 1]) : -1;
        int lo = i + 2 < field.size() ? hexDigit(field[i + 2]) : -1;
        if (hi < 0 || lo < 0) throw std::runtime_error(path.string() + ":" + std::to_string(line) + ": bad \\x escape");
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default: throw std::runtime_error(path.string() + ":" + std::to_string(line) + ": unknown escape \\" + c);
    }
  }
  return out;
}

}  // namespace

std::string Unescape(std::string_view text) { return unescapeField(text, "text", 0); }

std::vector<Row> ReadTable(const fs::path& path) {
  std::istringstream in(ReadFile(path));
  std::vector<Row> rows;
  std::string text;
  // Skipped lines are counted too, so the number in a message is the line's place in the file.
  for (int line = 1; std::getline(in, text); ++line) {
    // The test sees the raw text, so a first field that begins with "#" can be written as \x23.
    if (text.empty() || text[0] == '#') continue;
    Row row{line, {}};
    std::size_t start = 0;
    while (true) {
      std::size_t tab = text.find('\t', start);
      // Splitting comes before unescaping, so a \t escape never separates fields. After the last
      // tab the length wraps to a huge number, which substr cuts to the rest of the line. Two tabs
      // in a row give an empty field.
      row.fields.push_back(unescapeField(std::string_view(text).substr(start, tab - start), path, line));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

namespace {

// "-- NAME --" gives NAME; anything else gives an empty text.
std::string sectionName(std::string_view line) {
  // Seven characters are the least for a one-letter name, "-- a --". Without this check "-- --"
  // would match with overlapping ends and the length below would underflow.
  if (line.size() < 7 || line.substr(0, 3) != "-- " || line.substr(line.size() - 3) != " --") return "";
  return std::string(line.substr(3, line.size() - 6));
}

}  // namespace

std::vector<Section> ReadSections(const fs::path& path) {
  std::string content = ReadFile(path);
  std::vector<Section> sections;
  std::size_t pos = 0;
  while (pos < content.size()) {
    std::size_t end = content.find('\n', pos);
    std::size_t next = end == std::string::npos ? content.size() : end + 1;
    std::string_view line(content.data() + pos, (end == std::string::npos ? content.size() : end) - pos);
    if (std::string name = sectionName(line); !name.empty()) {
      sections.push_back({name, ""});
    } else if (!sections.empty()) {
      // Appending up to next keeps the line break; a last line without one is taken as it is.
      sections.back().body.append(content, pos, next - pos);
    }
    pos = next;
  }
  return sections;
}

std::vector<std::vector<Section>> ReadCases(const fs::path& path, std::string_view first) {
  std::vector<std::vector<Section>> cases;
  for (Section& section : ReadSections(path)) {
    // The first section opens a case whatever its name is, so back() below always has a case to
    // return.
    if (section.name == first || cases.empty()) cases.emplace_back();
    cases.back().push_back(std::move(section));
  }
  return cases;
}

// With duplicate names the first one wins. The pointer refers into the vector and is valid only
// while that is alive and unchanged.
const std::string* Find(const std::vector<Section>& sections, std::string_view name) {
  for (const Section& section : sections) {
    if (section.name == name) return &section.body;
  }
  return nullptr;
}

}  // namespace zztest
