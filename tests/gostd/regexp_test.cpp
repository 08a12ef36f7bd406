// Regular expressions against results recorded from Go 1.19's regexp
// package: compile errors, every search and replace method, and a random
// corpus of patterns and texts.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "gostd/regexp.hpp"
#include "support/support.hpp"

namespace zuziradi::gostd::regexp {
namespace {

// A Loc as the data files write it: offsets separated by spaces, or "nil".
std::string Show(const Loc& loc) {
  // A match holds at least two offsets, so an empty Loc can only mean no match. An empty match at
  // the start shows as "0 0" and stays distinct from "nil".
  if (loc.empty()) return "nil";
  std::string out;
  for (std::size_t i = 0; i < loc.size(); ++i) {
    if (i > 0) out += ' ';
    out += std::to_string(loc[i]);
  }
  return out;
}

// Joins the matches with semicolons, so {0, 0} and {1, 1} become "0 0;1 1". No matches at all
// reads "nil", as for a single Loc.
std::string Show(const std::vector<Loc>& locs) {
  if (locs.empty()) return "nil";
  std::string out;
  for (std::size_t i = 0; i < locs.size(); ++i) {
    if (i > 0) out += ';';
    out += Show(locs[i]);
  }
  return out;
}

// A count and the parts that follow it, from field `at` on. Go's nil and
// empty results both read as empty here.
std::vector<std::string> Parts(const std::vector<std::string>& fields, std::size_t at) {
  // at() throws when the row is too short, which fails the test instead of reading past the end.
  if (fields.at(at) == "nil") return {};
  std::vector<std::string> parts(fields.begin() + static_cast<std::ptrdiff_t>(at) + 1, fields.end());
  // The recorded count guards against a row that lost or gained a field: "2", "a", "b" gives two
  // parts. EXPECT is used because ASSERT needs a function that returns void.
  EXPECT_EQ(parts.size(), std::stoul(fields[at]));
  return parts;
}

// Unwraps a pattern that has to compile. The exception ends the calling test as a failure, so
// callers can use the Regexp without checking a Result.
Regexp Must(const std::string& pattern) {
  auto re = Regexp::Compile(pattern);
  if (!re.ok()) throw std::runtime_error("cannot compile " + pattern + ": " + re.error().message());
  return std::move(re).value();
}

TEST(Regexp, CompileAcceptsAndRejectsAsGo) {
  for (const zztest::Row& row : zztest::ReadTable(zztest::SourcePath("tests/gostd/data/regexp_errors.tsv"))) {
    ASSERT_EQ(row.fields.size(), 2u) << "line " << row.line;
    auto re = Regexp::Compile(row.fields[0]);
    // The second column is either "ok" or the full error text, so one comparison covers both
    // outcomes.
    EXPECT_EQ(re.ok() ? "ok" : re.error().message(), row.fields[1]) << "line " << row.line;
    if (re.ok()) {
      // String() has to give back the pattern exactly as it was passed in, not a normalized form.
      EXPECT_EQ(re->String(), row.fields[0]);
    }
  }
}

TEST(Regexp, MethodsMatchGo) {
  for (const zztest::Row& row : zztest::ReadTable(zztest::SourcePath("tests/gostd/data/regexp_cases.tsv"))) {
    const auto& f = row.fields;
    const std::string& method = f.at(0);
    SCOPED_TRACE("line " + std::to_string(row.line) + ": " + method + " " + f.at(1));
    // Handled before Must because the argument is plain text here, and text such as "a(" would not
    // compile as a pattern.
    if (method == "quotemeta") {
      EXPECT_EQ(QuoteMeta(f.at(1)), f.at(2));
      continue;
    }
    const Regexp re = Must(f.at(1));
    if (method == "match") {
      EXPECT_EQ(re.MatchString(f.at(2)) ? "true" : "false", f.at(3));
      // The free function compiles the pattern itself, so it is held to the same recorded answer
      // as the method.
      EXPECT_EQ(MatchString(f.at(1), f.at(2)).value() ? "true" : "false", f.at(3));
    } else if (method == "find") {
      EXPECT_EQ(Show(re.FindStringSubmatchIndex(f.at(2))), f.at(3));
      Loc whole = re.FindStringSubmatchIndex(f.at(2));
      // The first two offsets are the whole match and the rest belong to groups. Without the check
      // for empty, resize would turn "no match" into {0, 0}, which reads as an empty match at
      // offset 0.
      if (!whole.empty()) whole.resize(2);
      EXPECT_EQ(Show(re.FindStringIndex(f.at(2))), Show(whole));
    } else if (method == "findall") {
      EXPECT_EQ(Show(re.FindAllStringSubmatchIndex(f.at(2), std::stoi(f.at(3)))), f.at(4));
    } else if (method == "strings") {
      const auto all = re.FindAllString(f.at(2), std::stoi(f.at(3)));
      EXPECT_EQ(all, Parts(f, 4));
      // A limit of 0 asks for no matches even when the text has some, so the first item of the
      // list says nothing about FindString in that case.
      if (f.at(3) != "0") {
        // FindString returns an empty string both for no match and for an empty match, so the
        // empty list maps to "".
        EXPECT_EQ(re.FindString(f.at(2)), all.empty() ? "" : all.front());
      }
    } else if (method == "submatch") {
      EXPECT_EQ(re.FindStringSubmatch(f.at(2)), Parts(f, 3));
    } else if (method == "replace") {
      EXPECT_EQ(re.ReplaceAllString(f.at(2), f.at(3)), f.at(4)) << "template " << f.at(3);
    } else if (method == "literal") {
      EXPECT_EQ(re.ReplaceAllLiteralString(f.at(2), f.at(3)), f.at(4));
    } else if (method == "func") {
      EXPECT_EQ(re.ReplaceAllStringFunc(f.at(2), [](std::string_view m) { return "<" + std::string(m) + ">"; }),
                f.at(3));
    } else if (method == "split") {
      EXPECT_EQ(re.Split(f.at(2), std::stoi(f.at(3))), Parts(f, 4));
    } else if (method == "names") {
      EXPECT_EQ(re.NumSubexp(), std::stoi(f.at(2)));
      // The names run from field 3 to the end of the row. f.at(2) above has already thrown for a
      // row with fewer than three fields, so begin() + 3 is never past the end.
      EXPECT_EQ(re.SubexpNames(), std::vector<std::string>(f.begin() + 3, f.end()));
    } else if (method == "index") {
      EXPECT_EQ(re.SubexpIndex(f.at(2)), std::stoi(f.at(3)));
    } else {
      // A misspelled method name in the table fails here instead of passing unchecked.
      ADD_FAILURE() << "unknown method";
    }
  }
}

// Random patterns (including Go's own factoring quirks, invalid UTF-8 and
// Unicode classes) against whole-method summaries recorded from Go.
TEST(Regexp, RandomCorpusMatchesGo) {
  for (const zztest::Row& row : zztest::ReadTable(zztest::SourcePath("tests/gostd/data/regexp_corpus.tsv"))) {
    const auto& f = row.fields;
    // Field 0 is the pattern and field 1 the text. Rows for failed compiles need only "error" and
    // the message after them; other rows go on with the matches, the replaced text and the split
    // parts.
    ASSERT_GE(f.size(), 4u) << "line " << row.line;
    SCOPED_TRACE("line " + std::to_string(row.line));
    auto re = Regexp::Compile(f[0]);
    if (f[2] == "error") {
      ASSERT_FALSE(re.ok());
      EXPECT_EQ(re.error().message(), f[3]);
      continue;
    }
    ASSERT_TRUE(re.ok()) << re.error().message();
    EXPECT_EQ(Show(re->FindAllStringSubmatchIndex(f[1], -1)), f[2]);
    // The template covers each form of reference at once: $1, $0, a braced number and an escaped
    // dollar. For (a)(b) on "ab" it gives "<a>[ab]{bx}$". The braces in ${2}x matter, since $2x
    // would name a group called "2x".
    EXPECT_EQ(re->ReplaceAllString(f[1], "<$1>[$0]{${2}x}$$"), f[3]);
    EXPECT_EQ(re->Split(f[1], -1), Parts(f, 4));
  }
}

TEST(Regexp, CopiesShareTheCompiledForm) {
  Regexp a = Must("(?P<k>[a-z]+)=(\\d+)");
  Regexp b = a;
  Regexp c;
  // Moving from a after b was copied from it checks that b keeps working by itself, and that a
  // default Regexp can be assigned over.
  c = std::move(a);
  EXPECT_EQ(b.FindStringSubmatch("x; key=42"), (std::vector<std::string>{"key=42", "key", "42"}));
  EXPECT_EQ(c.SubexpIndex("k"), 1);
  EXPECT_EQ(c.String(), b.String());

  // The default is the empty pattern.
  Regexp empty;
  EXPECT_EQ(empty.String(), "");
  // The empty pattern matches before each character and once more at the end, so two characters
  // give three matches.
  EXPECT_EQ(Show(empty.FindAllStringIndex("ab", -1)), "0 0;1 1;2 2");
}

TEST(Regexp, ConcurrentSearchesShareOneRegexp) {
  const Regexp re = Must("(\\w+)@(\\w+)\\.com");
  std::vector<std::thread> threads;
  // The vector gets its full size before any thread starts. Each thread writes only its own
  // element, so the writes need no lock.
  std::vector<std::string> results(4);
  for (std::size_t i = 0; i < results.size(); ++i) {
    // i is captured by value because the loop changes it while earlier threads may still be
    // running; the rest is shared by reference.
    threads.emplace_back([&, i] { results[i] = re.ReplaceAllString("mail ann@example.com or bob@test.com", "$2:$1"); });
  }
  // All threads have to be joined before results is read, and before the objects they refer to go
  // out of scope.
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, "mail example:ann or test:bob");
}

// text as an extended regular expression that matches exactly it.
std::string Literally(std::string_view text) {
  std::string out;
  for (char c : text) {
    // A backslash goes before each character with a special meaning. Unescaped, the "(" in the
    // panic text would open a group and the "." would match any character.
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// GoogleTest runs suites whose names end in DeathTest before the others, so the process is forked
// before the tests that start threads.
TEST(RegexpDeathTest, MustCompileAbortsWithGosPanicText) {
  EXPECT_EQ(Regexp::MustCompile("a+").FindString("baa"), "aa");
  EXPECT_DEATH(Regexp::MustCompile("a("),
               Literally("panic: regexp: Compile(`a(`): error parsing regexp: missing closing ): `a(`\n"));
  // Go quotes the pattern with back quotes when it can, else with strconv.Quote.
  EXPECT_DEATH(Regexp::MustCompile("a`("),
               Literally("panic: regexp: Compile(\"a`(\"): error parsing regexp: missing closing ): `a`(`\n"));
  // The free function hands a bad pattern back as an error, where MustCompile ends the process.
  EXPECT_EQ(MatchString("[", "x").error().message(), "error parsing regexp: missing closing ]: `[`");
}

TEST(Regexp, ExpandStringUsesTheGivenMatch) {
  const Regexp re = Must("(?P<key>\\w+):\\s*(?P<value>\\w+)");
  const std::string src = "# comment\noption1: value1\noption2: value2\n";
  std::string out;
  // ExpandString appends to out, so the two matches build up one text. The comment line of src has
  // no colon after a word and yields no match.
  for (const Loc& m : re.FindAllStringSubmatchIndex(src, -1)) re.ExpandString(out, "$key=$value\n", src, m);
  EXPECT_EQ(out, "option1=value1\noption2=value2\n");
  // Offsets beyond the groups of the match expand to nothing.
  out.clear();
  // The offsets cover the whole match "ab" and group 1 "a". Group 3 and the group named value
  // (number 2) would need offsets from index 4 on, which this Loc lacks, so both become empty.
  re.ExpandString(out, "[$1|$3|${value}]", "ab", Loc{0, 2, 0, 1});
  EXPECT_EQ(out, "[a||]");
}

TEST(Regexp, ReplaceAllStringFuncSeesEachMatchOnce) {
  const Regexp re = Must("a*");
  std::vector<std::string> seen;
  const std::string out = re.ReplaceAllStringFunc("baaac", [&](std::string_view m) {
    seen.emplace_back(m);
    return "(" + std::string(m) + ")";
  });
  // a* matches the empty text before b, then "aaa", then the empty text at the end. The empty
  // match directly after "aaa" is not reported, so there is no "()" before c.
  EXPECT_EQ(out, "()b(aaa)c()");
  EXPECT_EQ(seen, (std::vector<std::string>{"", "aaa", ""}));
}

}  // namespace
}  // namespace zuziradi::gostd::regexp
