// Content sniffing against cases recorded from Go's DetectContentType, and
// media types by extension against Go's built-in table.
#include <gtest/gtest.h>

#include <string>

#include "sniff/sniff.hpp"
#include "support/support.hpp"

namespace zuziradi::sniff {
namespace {

TEST(DetectContentType, MatchesGo) {
  const auto rows = zztest::ReadTable(zztest::SourcePath("tests/sniff/data/detect.tsv"));
  ASSERT_FALSE(rows.empty());
  for (const zztest::Row& row : rows) {
    const auto& f = row.fields;
    ASSERT_EQ(f.size(), 5u) << "line " << row.line;
    std::string input;
    const std::string pad = zztest::Unescape(f[1]);
    for (int i = std::stoi(f[2]); i > 0; --i) input += pad;
    input += zztest::Unescape(f[3]);
    EXPECT_EQ(DetectContentType(input), f[4]) << f[0] << " (line " << row.line << ")";
  }
}

// Go's built-in answers (mime.TypeByExtension without system files): exact
// key first, then the lower-cased key.
TEST(TypeByExtension, BuiltinTable) {
  const std::pair<std::string, std::string> cases[] = {
      {".png", "image/png"},
      {".PNG", "image/png"},
      {".Png", "image/png"},
      {".jpg", "image/jpeg"},
      {".JPG", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".JPEG", "image/jpeg"},
      {".svg", "image/svg+xml"},
      {".SVG", "image/svg+xml"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".xml", "text/xml; charset=utf-8"},
      {".txt", ""},
      {"png", ""},
      {"", ""},
      {".p\xC3\x91g", ""},  // ".pÑg"
      {".JSON", "application/json"},
  };
  for (const auto& [ext, type] : cases) EXPECT_EQ(TypeByExtension(ext), type) << ext;
}

}  // namespace
}  // namespace zuziradi::sniff
