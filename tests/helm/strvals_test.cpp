// --set expressions and values files, against Helm 3.9.4's behaviour
// recorded in data/strvals.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "gostd/strconv.hpp"
#include "gostd/strings.hpp"
#include "helm/strvals.hpp"
#include "support/support.hpp"

namespace zuziradi::helm {
namespace {

// Values written with Go's types, as the recording program writes them:
// maps with sorted quoted keys, lists, and "type:value" leaves.
std::string Typed(const Json& v) {
  switch (v.type()) {
    case Json::value_t::object: {
      std::vector<std::string> keys;
      // Sorting here makes the text independent of the order in which the Json object keeps its
      // keys.
      for (auto it = v.begin(); it != v.end(); ++it) keys.push_back(it.key());
      std::sort(keys.begin(), keys.end());
      std::string out = "{";
      for (const auto& k : keys) {
        // More than the opening brace in the text means an entry came before, so the first key
        // gets no comma.
        if (out.size() > 1) out += ",";
        out += gostd::strconv::Quote(k) + ":" + Typed(v.at(k));
      }
      return out + "}";
    }
    case Json::value_t::array: {
      std::string out = "[";
      for (const auto& e : v) {
        if (out.size() > 1) out += ",";
        out += Typed(e);
      }
      return out + "]";
    }
    case Json::value_t::null: return "nil";
    case Json::value_t::string: return "string:" + gostd::strconv::Quote(v.get<std::string>());
    case Json::value_t::boolean: return v.get<bool>() ? "bool:true" : "bool:false";
    case Json::value_t::number_float: {
      // Precision -1 gives the shortest digits that read back as the same double, so 1.0 becomes
      // "float64:1".
      std::string f = gostd::strconv::FormatFloat(v.get<double>(), 'g', -1, 64);
      return "float64:" + f;
    }
    // Signed and unsigned integers both end up here.
    default: return "int64:" + std::to_string(v.get<std::int64_t>());
  }
}

// A case is two lines: tab-separated input, then the expected result. The input holds the text of
// a base values file, the mode, and from the third field on one expression each.
TEST(Strvals, MatchesHelm) {
  std::ifstream in(zztest::SourcePath("tests/helm/data/strvals.txt"));
  ASSERT_TRUE(in) << "no data file";
  std::string input, expected;
  int cases = 0;
  while (std::getline(in, input)) {
    // Comments are recognised only where an input line is due; an expected line may start with
    // "#".
    if (input.starts_with("#")) continue;
    ASSERT_TRUE(std::getline(in, expected)) << input;
    ++cases;
    auto fields = gostd::strings::Split(input, "\t");
    ValueSources sources;
    // Line breaks of the base file are written as a backslash and an n, which keeps the case on
    // one line. An empty field means no file at all.
    if (!fields[0].empty()) sources.files.emplace_back("base.yaml", gostd::strings::ReplaceAll(fields[0], "\\n", "\n"));
    for (std::size_t i = 2; i < fields.size(); ++i) {
      (fields[1] == "string" ? sources.setString : sources.set).emplace_back(fields[i]);
    }
    auto merged = MergeValueSources(sources);
    const std::string prefix = fields[1] == "string" ? "failed parsing --set-string data: " : "failed parsing --set data: ";
    // The recorded errors lack the flag prefix, so it is cut off where present. Other errors, such
    // as those of the base file, are compared whole.
    const std::string got = merged.ok() ? "ok\t" + Typed(*merged)
                                        : "error\t" + merged.error().message().substr(
                                                          merged.error().message().starts_with(prefix) ? prefix.size() : 0);
    EXPECT_EQ(got, expected) << input;
  }
  EXPECT_GT(cases, 0);
}

TEST(Strvals, ValuesFilesMergeInOrderThenSetThenSetString) {
  ValueSources sources;
  sources.files = {{"a.yaml", "image:\n  repo: web\n  tag: \"1\"\nkeep: 1\nlist: [1]\n"},
                   {"b.yaml", "image:\n  tag: \"2\"\nlist: [2, 3]\nnothing: null\n"}};
  // Both lists set n, and the string "5" must win because setString is applied last. image.tag
  // goes from "1" to "2" to the integer 3, while repo survives since maps merge. Lists are
  // replaced whole, and numbers from files stay float64.
  sources.set = {"image.tag=3", "n=5"};
  sources.setString = {"n=5"};
  auto merged = MergeValueSources(sources);
  ASSERT_TRUE(merged.ok()) << merged.error().message();
  EXPECT_EQ(Typed(*merged),
            R"({"image":{"repo":string:"web","tag":int64:3},"keep":float64:1,"list":[float64:2,float64:3],)"
            R"("n":string:"5","nothing":nil})");

  // The two good files remain in front, so the error has to name the file that failed. A values
  // file must hold a map at its top level.
  sources.files.emplace_back("bad.yaml", "- a list\n");
  auto bad = MergeValueSources(sources);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(),
            "failed to parse bad.yaml: error unmarshaling JSON: while decoding JSON: json: cannot unmarshal array into "
            "Go value of type map[string]interface {}");
}

}  // namespace
}  // namespace zuziradi::helm
