// .helmignore rules: which paths a rule set ignores, and which rule files
// fail to parse.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "helm/ignore.hpp"

namespace zuziradi::helm {
namespace {

struct IgnoreCase {
  const char* rules;  // the .helmignore text; the built-in rule is added
  const char* path;
  bool isDir;
  bool ignored;
};

TEST(IgnoreRulesTest, DecidesLikeHelm) {
  const IgnoreCase cases[] = {
      {"*.bak", "docs/x.bak", false, true},  // no "/" in the pattern: the base name
      {"docs/*.md", "docs/a.md", false, true},
      {"docs/*.md", "docs/sub/a.md", false, false},  // "*" stops at "/"
      {"/NOTES.md", "NOTES.md", false, true},
      {"/NOTES.md", "docs/NOTES.md", false, false},
      {"build/", "build", true, true},
      {"build/", "build", false, false},        // folders only
      {"!keep.txt", "other.txt", false, true},  // a negation ignores what it does not match
      {"!keep.txt", "keep.txt", false, false},
      {"!keep.txt", "templates", true, true},
      {"!docs/", "docs/a.md", false, true},           // a negated folder rule ignores every file
      {"*.txt\n!keep.txt", "keep.txt", false, true},  // the first rule that decides wins
      {"  # a comment\n\n  *.tmp  \r\n", "a.tmp", false, true},
      {"\xEF\xBB\xBF*.tmp", "a.tmp", false, true},  // byte-order mark before the first rule
      {"a#b", "a#b", false, true},                  // "#" inside a rule is part of it
      {"[a-c].yaml", "b.yaml", false, true},
      {"[^a-c].yaml", "b.yaml", false, false},
      {"", "templates/.gitkeep", false, true},  // the built-in rule
      {"", "templates/.x", true, true},
      {"", "templates/.", false, false},  // ".?*" needs two characters
      {"", "templates/sub/.hidden", false, false},
      {"", "charts/sub/templates/.hidden", false, false},
      {"*", "", true, false},  // the chart itself is never ignored
      {"*", ".", true, false},
  };
  for (const IgnoreCase& c : cases) {
    auto rules = IgnoreRules::Parse(c.rules);
    ASSERT_TRUE(rules.ok()) << rules.error().message();
    rules->AddDefaults();
    EXPECT_EQ(rules->Ignore(c.path, c.isDir), c.ignored) << "rules " << c.rules << ", path " << c.path;
  }
}

TEST(IgnoreRulesTest, RefusesMalformedRules) {
  const std::pair<std::string, std::string> cases[] = {
      {"ok\na/**/b", "double-star (**) syntax is not supported"},
      {"[abc", "syntax error in pattern"},
      {"!x\\", "syntax error in pattern"},
      {std::string(64 * 1024, 'a'), "bufio.Scanner: token too long"},
  };
  for (const auto& [text, error] : cases) {
    auto rules = IgnoreRules::Parse(text);
    ASSERT_FALSE(rules.ok()) << text.substr(0, 20);
    EXPECT_EQ(rules.error().message(), error);
  }
  EXPECT_TRUE(IgnoreRules::Parse(std::string(64 * 1024 - 1, 'a')).ok());
}

}  // namespace
}  // namespace zuziradi::helm
