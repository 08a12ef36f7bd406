// sprig's encoding, date and cipher functions beyond the golden cases
// (golden_test.cpp): the properties of the random and time-dependent ones
// (now, ago, bcrypt, uuidv4, randBytes, encryptAES).
#include <crypt.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>

#include "codec/base64.hpp"
#include "codec/json_text.hpp"
#include "sprig/render.hpp"
#include "sprig/sprig.hpp"
#include "support/support.hpp"
#include "template/set.hpp"

namespace zuziradi::sprig {
namespace {

using tmpl::Value;
using testing::Data;
using testing::Render;

bool Matches(const std::string& text, const char* pattern) { return std::regex_match(text, std::regex(pattern)); }

// now prints as Go prints time.Now(): local wall time, then the monotonic
// reading in seconds since the process started.
TEST(SprigEncodingDates, NowAndAgo) {
  const std::string now = Render("{{ now }}");
  EXPECT_TRUE(Matches(now, R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d(\.\d{1,9})? [+-]\d{4} \S+ m=\+\d+\.\d{9})")) << now;
  // Zone changes and date arithmetic drop the reading; Add keeps it.
  EXPECT_TRUE(Matches(Render("{{ now.UTC }}"), R"(\S+ \S+ \+0000 UTC)"));
  EXPECT_TRUE(Matches(Render("{{ dateModify \"1h\" now }}"), R"(.* m=\+36\d\d\.\d{9})"));
  EXPECT_EQ(Render("{{ ago now }}|{{ ago (now.AddDate 0 0 -1) }}|{{ now | date \"2006\" | len }}"), "0s|24h0m0s|4");
  EXPECT_EQ(Render("{{ ago (dateModify \"-90m\" now) }}|{{ durationRound (dateModify \"-49h\" now) }}"), "1h30m0s|2d");
  // A year-old Unix time and an int64 one.
  const std::string ago = Render("{{ ago (sub (now.Unix) 3600 | int) }}|{{ ago (now.Unix) }}");
  EXPECT_TRUE(ago == "1h0m0s|0s" || ago == "1h0m1s|0s" || ago == "1h0m1s|1s") << ago;
  // Anything else is the current time.
  EXPECT_EQ(Render("{{ ago .x }}|{{ ago \"x\" }}", Data(R"({"x":1.5})")), "0s|0s");
  const std::string today = Render("{{ htmlDate now }}");
  EXPECT_EQ(Render("{{ htmlDate 1.5 }}|{{ htmlDate \"x\" }}"), today + "|" + today);
  const std::string epoch = Render("{{ unixEpoch now }}");
  EXPECT_NEAR(std::stoll(epoch), static_cast<long long>(std::time(nullptr)), 5);
}

// bcrypt and htpasswd: "$2a$10$" hashes that crypt() verifies.
TEST(SprigEncodingCrypto, Bcrypt) {
  const std::string hash = Render("{{ bcrypt \"s3cret\" }}");
  ASSERT_TRUE(Matches(hash, R"(\$2a\$10\$[./A-Za-z0-9]{53})")) << hash;
  crypt_data data{};
  EXPECT_EQ(std::string(crypt_rn("s3cret", hash.c_str(), &data, sizeof data)), hash);
  EXPECT_NE(std::string(crypt_rn("s3cret!", hash.c_str(), &data, sizeof data)), hash);
  EXPECT_NE(Render("{{ bcrypt \"s3cret\" }}"), hash);

  const std::string line = Render("{{ htpasswd \"admin\" \"pw\" }}");
  ASSERT_TRUE(line.starts_with("admin:$2a$10$")) << line;
  const std::string stored = line.substr(6);
  EXPECT_EQ(std::string(crypt_rn("pw", stored.c_str(), &data, sizeof data)), stored);
}

TEST(SprigEncodingCrypto, RandomValues) {
  const std::string uuid = Render("{{ uuidv4 }}");
  EXPECT_TRUE(Matches(uuid, "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")) << uuid;
  EXPECT_NE(Render("{{ uuidv4 }}"), uuid);

  for (int n : {1, 16, 33}) {
    const std::string b64 = Render("{{ randBytes " + std::to_string(n) + " }}");
    auto bytes = codec::base64Decode(b64);
    ASSERT_TRUE(bytes.ok()) << b64;
    EXPECT_EQ(bytes->size(), static_cast<std::size_t>(n));
  }
  EXPECT_NE(Render("{{ randBytes 16 }}"), Render("{{ randBytes 16 }}"));
}

// encryptAES: a random IV before the CBC blocks, so each run differs and
// decryptAES (recorded against Go in the golden cases) reads it back.
TEST(SprigEncodingCrypto, EncryptAES) {
  const std::string once = Render("{{ encryptAES \"key\" \"secret text\" }}");
  auto raw = codec::base64Decode(once);
  ASSERT_TRUE(raw.ok()) << once;
  EXPECT_EQ(raw->size(), 32u);
  EXPECT_NE(Render("{{ encryptAES \"key\" \"secret text\" }}"), once);
  EXPECT_EQ(Render("{{ decryptAES \"key\" .c }}", Value::Map(tmpl::Type::InterfaceMap(), {{"c", Value::String(once)}})),
            "secret text");
  const std::string full = Render("{{ encryptAES \"a key longer than thirty-two bytes!!\" \"0123456789abcdef\" }}");
  EXPECT_EQ(codec::base64Decode(full)->size(), 48u);
  EXPECT_EQ(Render("{{ encryptAES \"a key longer than thirty-two bytes!!\" \"0123456789abcdef\" | "
                   "decryptAES \"a key longer than thirty-two bytes!? (same first 32)\" }}"),
            "0123456789abcdef");
}

}  // namespace
}  // namespace zuziradi::sprig
