// Character classes, case mappings, SimpleFold and the named tables against
// Go 1.19's unicode package: digests of every result over all code points,
// a table of probes that names what differs, and digests of every table of
// unicode.Categories and unicode.Scripts.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "gostd/unicode.hpp"
#include "gostd/unicode_tables.hpp"
#include "support/support.hpp"

namespace zuziradi::gostd::unicode {
namespace {

using Class = bool (*)(char32_t);
using Mapping = char32_t (*)(char32_t);

// In the order the recorded tables list them.
const std::pair<const char*, Class> kClasses[] = {
    {"Letter", IsLetter}, {"Digit", IsDigit},   {"Number", IsNumber},   {"Upper", IsUpper},   {"Lower", IsLower},
    {"Title", IsTitle},   {"Mark", IsMark},     {"Punct", IsPunct},     {"Symbol", IsSymbol}, {"Control", IsControl},
    {"Space", IsSpace},   {"Graphic", IsGraphic}, {"Print", IsPrint},
};
// ProbesMatchGo matches these by position with columns 2 to 5 of its table, so their order must
// not change.
const std::pair<const char*, Mapping> kMappings[] = {
    {"ToUpper", ToUpper}, {"ToLower", ToLower}, {"ToTitle", ToTitle}, {"SimpleFold", SimpleFold}};

// Pads to at least four digits, as in "0041", while longer values keep all of theirs, as in
// "1F600". Eight digits and the terminator are the most that can be written, which fits the
// buffer.
std::string Hex(char32_t r) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(r));
  return text;
}

TEST(Unicode, EveryCodePointMatchesGo) {
  // The whole table is read first, so its rows may come in any order and are looked up by name
  // below.
  std::map<std::string, std::pair<std::string, std::string>> want;  // name -> (count, digest)
  for (const zztest::Row& row : zztest::ReadTable(zztest::SourcePath("tests/gostd/data/unicode_all.tsv"))) {
    ASSERT_EQ(row.fields.size(), 3u) << "line " << row.line;
    want[row.fields[0]] = {row.fields[1], row.fields[2]};
  }
  for (const auto& [name, is] : kClasses) {
    std::string bytes;
    // One byte for each code point from 0 to MaxRune inclusive, hence the + 1.
    bytes.reserve(MaxRune + 1);
    std::size_t count = 0;
    for (char32_t r = 0; r <= MaxRune; ++r) {
      bool in = is(r);
      // A bool adds 0 or 1, so count ends as the size of the class.
      count += in;
      bytes += static_cast<char>(in);
    }
    std::string key = std::string("Is") + name;
    // Looked up before want[key] is used, because operator[] would quietly add an empty entry for
    // a missing name.
    ASSERT_TRUE(want.count(key)) << key;
    EXPECT_EQ(std::to_string(count), want[key].first) << key;
    // The count alone would miss two errors that cancel out. The digest depends on which code
    // points are in the class.
    EXPECT_EQ(zztest::Fnv64(bytes), want[key].second) << key;
  }
  for (const auto& [name, map] : kMappings) {
    std::string bytes;
    bytes.reserve(4 * (MaxRune + 1));
    std::size_t count = 0;
    for (char32_t r = 0; r <= MaxRune; ++r) {
      char32_t m = map(r);
      // Counts only the code points that the mapping changes.
      count += m != r;
      // Writes four bytes, lowest first, whatever the byte order of the machine, so the digest is
      // the same everywhere. U+0130 becomes 30 01 00 00.
      for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((m >> shift) & 0xFF);
    }
    ASSERT_TRUE(want.count(name)) << name;
    EXPECT_EQ(std::to_string(count), want[name].first) << name;
    EXPECT_EQ(zztest::Fnv64(bytes), want[name].second) << name;
  }
}

TEST(Unicode, ProbesMatchGo) {
  for (const zztest::Row& row : zztest::ReadTable(zztest::SourcePath("tests/gostd/data/unicode_probe.tsv"))) {
    const auto& f = row.fields;
    ASSERT_EQ(f.size(), 6u) << "line " << row.line;
    char32_t r = static_cast<char32_t>(std::stoul(f[0], nullptr, 16));
    SCOPED_TRACE("line " + std::to_string(row.line) + ": U+" + f[0]);
    std::string in;
    for (const auto& [name, is] : kClasses) {
      // Builds the names in the order of kClasses, separated by spaces. For U+0041 that is "Letter
      // Upper Graphic Print".
      if (!is(r)) continue;
      if (!in.empty()) in += ' ';
      in += name;
    }
    EXPECT_EQ(in, f[1]);
    // The four mappings pair with columns 2 to 5, which the check for six fields above makes sure
    // exist.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Hex(kMappings[k].second(r)), f[2 + k]) << kMappings[k].first;
  }
}

// Each of Go's tables, range for range; and no script beyond Go's, so one
// that Unicode added after 13.0 stays unknown.
TEST(Unicode, NamedTablesMatchGo) {
  // Collects the script names of the table for the reverse check after the loop; categories are
  // left out.
  std::set<std::string> scripts;
  for (const zztest::Row& row : zztest::ReadTable(zztest::SourcePath("tests/gostd/data/unicode_tables.tsv"))) {
    const auto& f = row.fields;
    ASSERT_EQ(f.size(), 5u) << "line " << row.line;
    const std::string& name = f[1];
    if (f[0] == "script") scripts.insert(name);
    const auto table = NamedTable(name);
    ASSERT_TRUE(table.has_value()) << name;
    std::string bytes;
    std::size_t count = 0;
    for (const Range& range : *table) {
      // Hashing both ends of each range compares the ranges themselves. One range split into two
      // neighbours covers the same code points but changes the digest.
      for (char32_t r : {range.lo, range.hi}) {
        for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((r >> shift) & 0xFF);
      }
      // Both ends belong to the range, so 0041 to 005A counts 26.
      count += range.hi - range.lo + 1;
    }
    EXPECT_EQ(std::to_string(table->size()), f[2]) << name;
    EXPECT_EQ(std::to_string(count), f[3]) << name;
    EXPECT_EQ(zztest::Fnv64(bytes), f[4]) << name;
  }
  // The loop above finds scripts that are absent from the library. The equal size and the lookups
  // below find those the library has in excess.
  EXPECT_EQ(scripts.size(), tables::kScripts.size());
  for (const tables::Script& script : tables::kScripts) {
    EXPECT_TRUE(scripts.count(std::string(script.name))) << script.name;
  }
}

}  // namespace
}  // namespace zuziradi::gostd::unicode
