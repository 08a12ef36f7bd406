// URL parsing against Go 1.19's net/url.
#include <gtest/gtest.h>

#include "gostd/url.hpp"
#include "support/support.hpp"

namespace zuziradi::gostd::url {
namespace {

TEST(Url, ParseAndParseRequestURIMatchGo) {
  for (const zztest::Row& row : zztest::ReadTable(zztest::SourcePath("tests/gostd/data/url_parse.tsv"))) {
    const auto& f = row.fields;
    ASSERT_GE(f.size(), 3u) << "line " << row.line;
    SCOPED_TRACE("line " + std::to_string(row.line) + ": " + f[0] + " " + f[1]);
    // Any name other than ParseRequestURI is run as Parse.
    auto u = f[0] == "ParseRequestURI" ? ParseRequestURI(f[1]) : Parse(f[1]);
    if (f[2] != "ok") {
      ASSERT_FALSE(u.ok());
      EXPECT_EQ(u.error().message(), f[2]);
      continue;
    }
    ASSERT_TRUE(u.ok()) << u.error().message();
    // Error rows end after the message, so the full width is required only once parsing has
    // succeeded.
    ASSERT_EQ(f.size(), 8u);
    EXPECT_EQ(u->scheme, f[3]);
    EXPECT_EQ(u->host, f[4]);
    // "-" stands for no user part at all, which differs from one that is present but empty.
    EXPECT_EQ(u->user ? u->user->String() : "-", f[5]);
    EXPECT_EQ(u->rawQuery, f[6]);
    EXPECT_EQ(u->fragment, f[7]);
  }
}

TEST(Url, QueryEscape) {
  // A space becomes "+", and the two bytes of the accented letter are escaped one by one. The last
  // four characters stay as they are.
  EXPECT_EQ(QueryEscape("a b&c=d/\xc3\xa9~-_."), "a+b%26c%3Dd%2F%C3%A9~-_.");
}

}  // namespace
}  // namespace zuziradi::gostd::url
