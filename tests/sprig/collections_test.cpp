// sprig's number, default, dictionary, list and semantic version functions:
// golden cases recorded from Go (tests/sprig/data/spc_*.tsv), and the
// properties of randInt and of the sequence bound.
//
// A golden row: template, data (JSON, numbers as float64; "-" for none),
// "ok" or "err", and the output or the whole error text. The template is
// parsed as "t" and executed with the data as dot.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "codec/json_text.hpp"
#include "sprig/sprig.hpp"
#include "support/support.hpp"
#include "template/set.hpp"

namespace zuziradi::sprig {
namespace {

using tmpl::Value;

Value data(const std::string& field) {
  if (field == "-") return Value();
  auto json = codec::ParseJson(field);
  EXPECT_TRUE(json.ok()) << field;
  return json.ok() ? Value::FromJson(*json) : Value();
}

// The output, or "error: " and the parse or execution error.
std::string render(std::string_view text, const Value& dot = Value()) {
  tmpl::TemplateSet set("t");
  set.Funcs(TxtFuncMap());
  if (Status st = set.Parse(text); !st.ok()) return "error: " + st.error().message();
  auto out = set.Execute("t", dot);
  return out.ok() ? *out : "error: " + out.error().message();
}

class SprigCollectionsGolden : public testing::TestWithParam<std::string> {};

TEST_P(SprigCollectionsGolden, MatchesGo) {
  const auto path = zztest::SourcePath("tests/sprig/data/spc_" + GetParam() + ".tsv");
  for (const zztest::Row& row : zztest::ReadTable(path)) {
    ASSERT_EQ(row.fields.size(), 4u) << path << ":" << row.line;
    const std::string want = (row.fields[2] == "err" ? "error: " : "") + row.fields[3];
    EXPECT_EQ(render(row.fields[0], data(row.fields[1])), want) << path << ":" << row.line << ": " << row.fields[0];
  }
}

INSTANTIATE_TEST_SUITE_P(Areas, SprigCollectionsGolden,
                         testing::Values("numbers", "defaults", "dicts", "lists", "semver"));

// randInt min max: every value in [min, max), and more than one of them.
TEST(SprigCollectionsRandom, RandIntStaysInRange) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string out = render("{{ randInt -2 3 }}");
    ASSERT_TRUE(out == "-2" || out == "-1" || out == "0" || out == "1" || out == "2") << out;
    seen.insert(out);
  }
  EXPECT_GT(seen.size(), 1u);
  EXPECT_EQ(render("{{ randInt -9223372036854775808 -9223372036854775807 }}"), "-9223372036854775808");
}

// Sequences longer than a million elements fail instead of filling memory;
// Go would build them.
TEST(SprigCollectionsSequences, RefuseHugeResults) {
  EXPECT_EQ(render("{{ len (until 1000000) }}"), "1000000");
  EXPECT_EQ(render("{{ until 1000001 }}"),
            "error: template: t:1:3: executing \"t\" at <until 1000001>: error calling until: "
            "the sequence would have more than 1000000 elements");
  EXPECT_EQ(render("{{ untilStep 0 9223372036854775807 4611686018427387904 }}").substr(0, 74),
            "error: template: t:1:3: executing \"t\" at <untilStep 0 9223372036854775807 ");
  EXPECT_EQ(render("{{ seq 1 3 100000000 }}"),
            "error: template: t:1:3: executing \"t\" at <seq 1 3 100000000>: error calling seq: "
            "the sequence would have more than 1000000 elements");
}

// A map that holds itself: Go recurses until its stack overflows and the
// process dies; here the call fails. (The map is made here, and taken apart
// afterwards: values that hold themselves are never freed.)
TEST(SprigCollectionsCycles, MergeAndDeepCopyFail) {
  Value self = Value::Map();
  self.map().Set("a", Value::Int(1));
  self.map().Set("self", self);
  EXPECT_EQ(render("{{ mustMerge . . }}", self),
            "error: template: t:1:3: executing \"t\" at <mustMerge . .>: error calling mustMerge: "
            "maps nested more than 1000 levels deep");
  EXPECT_EQ(render("{{ deepCopy (list 1 .) }}", self),
            "error: template: t:1:3: executing \"t\" at <deepCopy (list 1 .)>: error calling deepCopy: "
            "the value holds itself: it has no deep copy");
  self.map().Erase("self");
}

// Deep copies of shared maps.
TEST(SprigCollectionsCycles, DeepCopyOfSharedMaps) {
  // Shared (not cyclic) maps are copied once for every place they are in.
  EXPECT_EQ(
      render("{{ $m := dict \"k\" 1 }}{{ $c := deepCopy (list $m $m) }}{{ $_ := set (first $c) \"k\" 2 }}{{ $c }}"),
      "[map[k:2] map[k:1]]");
  // Each level doubles the copy: 2^25 maps are too many.
  std::string doubling = "{{ $l := list }}{{ range until 25 }}{{ $l = list $l $l }}{{ end }}";
  EXPECT_TRUE(render(doubling + "{{ len (deepCopy $l) }}")
                  .ends_with("a deep copy would make more than 10000000 maps and lists"));
}

}  // namespace
}  // namespace zuziradi::sprig
