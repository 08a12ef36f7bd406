// sprig's number, dictionary and list functions beyond the golden cases
// (golden_test.cpp): the properties of randInt, the sequence bound, cycles.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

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

// randInt min max: every value in [min, max), and more than one of them.
TEST(SprigCollectionsRandom, RandIntStaysInRange) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string out = Render("{{ randInt -2 3 }}");
    ASSERT_TRUE(out == "-2" || out == "-1" || out == "0" || out == "1" || out == "2") << out;
    seen.insert(out);
  }
  EXPECT_GT(seen.size(), 1u);
  EXPECT_EQ(Render("{{ randInt -9223372036854775808 -9223372036854775807 }}"), "-9223372036854775808");
}

// Sequences longer than a million elements fail instead of filling memory;
// Go would build them.
TEST(SprigCollectionsSequences, RefuseHugeResults) {
  EXPECT_EQ(Render("{{ len (until 1000000) }}"), "1000000");
  EXPECT_EQ(Render("{{ until 1000001 }}"),
            "error: template: t:1:3: executing \"t\" at <until 1000001>: error calling until: "
            "the sequence would have more than 1000000 elements");
  EXPECT_EQ(Render("{{ untilStep 0 9223372036854775807 4611686018427387904 }}").substr(0, 74),
            "error: template: t:1:3: executing \"t\" at <untilStep 0 9223372036854775807 ");
  EXPECT_EQ(Render("{{ seq 1 3 100000000 }}"),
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
  EXPECT_EQ(Render("{{ mustMerge . . }}", self),
            "error: template: t:1:3: executing \"t\" at <mustMerge . .>: error calling mustMerge: "
            "maps nested more than 1000 levels deep");
  EXPECT_EQ(Render("{{ deepCopy (list 1 .) }}", self),
            "error: template: t:1:3: executing \"t\" at <deepCopy (list 1 .)>: error calling deepCopy: "
            "the value holds itself: it has no deep copy");
  self.map().Erase("self");
}

// Maps that a template makes hold themselves are freed with the template
// set; maps still held from outside keep what the template wrote. The probe
// map counts who holds it: the test alone once a cycle holding it is freed.
TEST(SprigCollectionsCycles, FreedWithTheTemplateSet) {
  struct Case {
    const char* text;
    bool keepsData;  // the cycle runs through the data, held by the test
  };
  const Case cases[] = {
      {R"({{ $d := dict "p" .probe }}{{ $_ := set $d "self" $d }})", false},
      {R"({{ $d := dict "p" .probe }}{{ $_ := set $d "l" (list 1 (list $d)) }})", false},
      {R"({{ $d := dict "p" .probe }}{{ $_ := merge $d (dict "self" $d) }})", false},
      {R"({{ $d := dict "p" .probe }}{{ $_ := set $d "self" $d }}{{ $o := dict "d" $d }}{{ $_ := unset $o "d" }})",
       false},
      {R"({{ range until 100 }}{{ $d := dict "p" $.probe }}{{ $_ := set $d "self" $d }}{{ end }})", false},
      {R"({{ $_ := set . "self" . }})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Value probe = Value::Map();
    Value data = Value::Map();
    data.map().Set("probe", probe);
    {
      tmpl::TemplateSet set("t");
      set.Funcs(TxtFuncMap());
      ASSERT_TRUE(set.Parse(c.text).ok());
      ASSERT_TRUE(set.Execute("t", data).ok());
    }
    if (c.keepsData) {
      EXPECT_TRUE(data.map().Contains("self"));
      EXPECT_TRUE(data.map().Contains("probe"));
      data.map().Erase("self");
    } else {
      data.map().Erase("probe");
      EXPECT_EQ(probe.ShareCount(), 1);
    }
  }
}

// Deep copies of shared maps.
TEST(SprigCollectionsCycles, DeepCopyOfSharedMaps) {
  // Shared (not cyclic) maps are copied once for every place they are in.
  EXPECT_EQ(
      Render("{{ $m := dict \"k\" 1 }}{{ $c := deepCopy (list $m $m) }}{{ $_ := set (first $c) \"k\" 2 }}{{ $c }}"),
      "[map[k:2] map[k:1]]");
  // Each level doubles the copy: 2^25 maps are too many.
  std::string doubling = "{{ $l := list }}{{ range until 25 }}{{ $l = list $l $l }}{{ end }}";
  EXPECT_TRUE(Render(doubling + "{{ len (deepCopy $l) }}")
                  .ends_with("a deep copy would make more than 10000000 maps and lists"));
}

}  // namespace
}  // namespace zuziradi::sprig
