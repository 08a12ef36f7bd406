// The strings functions against results recorded from Go 1.19's strings
// package: one table row per call, with the function's name, its arguments
// and its result.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gostd/strings.hpp"
#include "support/support.hpp"

namespace zuziradi::gostd::strings {
namespace {

using Fields = std::vector<std::string>;

// One, Bool, Number and List bring each kind of result into the same shape, a list of strings. A
// single comparison in OperationsMatchGo can then serve all functions.
Fields One(std::string value) { return {std::move(value)}; }
Fields Bool(bool value) { return {value ? "true" : "false"}; }
Fields Number(std::int64_t value) { return {std::to_string(value)}; }

// A list result as the table writes it: its length, then its items.
Fields List(const std::vector<std::string_view>& items) {
  // The leading count keeps an empty list, {"0"}, apart from a list with one empty item, {"1",
  // ""}.
  Fields out{std::to_string(items.size())};
  // The items are views into the call's arguments. Inserting them makes owned copies, so the
  // result stays valid after the arguments are gone.
  out.insert(out.end(), items.begin(), items.end());
  return out;
}

std::int64_t Int(const std::string& text) { return std::stoll(text); }
// Code points are written in hexadecimal in the table, without a prefix: "e9" is U+00E9.
char32_t Rune(const std::string& text) { return static_cast<char32_t>(std::stoul(text, nullptr, 16)); }

// One function of the table. A new function needs only an entry in Operations and rows in the data
// file.
struct Operation {
  // The number of fields after the name that are passed to the call. Whatever follows them in a
  // row is the expected result, so a wrong number here shifts the split.
  std::size_t arguments;
  // Gets exactly `arguments` fields, so the lambdas index them without checking.
  std::function<Fields(const Fields&)> call;
};

const std::map<std::string, Operation>& Operations() {
  // Built once, on the first call. Callers compare iterators from find() and end() of separate
  // calls, which is valid only because each call returns the same map.
  static const std::map<std::string, Operation> operations = {
      {"ToUpper", {1, [](const Fields& a) { return One(ToUpper(a[0])); }}},
      {"ToLower", {1, [](const Fields& a) { return One(ToLower(a[0])); }}},
      {"ToTitle", {1, [](const Fields& a) { return One(ToTitle(a[0])); }}},
      {"Title", {1, [](const Fields& a) { return One(Title(a[0])); }}},
      {"TrimSpace", {1, [](const Fields& a) { return One(std::string(TrimSpace(a[0]))); }}},
      {"Fields", {1, [](const Fields& a) { return List(strings::Fields(a[0])); }}},
      {"EqualFold", {2, [](const Fields& a) { return Bool(EqualFold(a[0], a[1])); }}},
      {"Repeat",
       {2,
        [](const Fields& a) {
          // A failed Repeat is compared by its message, written with the "error: " prefix the
          // table uses.
          Result<std::string> r = Repeat(a[0], Int(a[1]));
          return One(r.ok() ? r.value() : "error: " + r.error().message());
        }}},
      {"ToValidUTF8", {2, [](const Fields& a) { return One(ToValidUTF8(a[0], a[1])); }}},
      {"Trim", {2, [](const Fields& a) { return One(std::string(Trim(a[0], a[1]))); }}},
      {"TrimLeft", {2, [](const Fields& a) { return One(std::string(TrimLeft(a[0], a[1]))); }}},
      {"TrimRight", {2, [](const Fields& a) { return One(std::string(TrimRight(a[0], a[1]))); }}},
      {"TrimPrefix", {2, [](const Fields& a) { return One(std::string(TrimPrefix(a[0], a[1]))); }}},
      {"TrimSuffix", {2, [](const Fields& a) { return One(std::string(TrimSuffix(a[0], a[1]))); }}},
      {"HasPrefix", {2, [](const Fields& a) { return Bool(HasPrefix(a[0], a[1])); }}},
      {"HasSuffix", {2, [](const Fields& a) { return Bool(HasSuffix(a[0], a[1])); }}},
      {"Split", {2, [](const Fields& a) { return List(Split(a[0], a[1])); }}},
      {"SplitAfter", {2, [](const Fields& a) { return List(SplitAfter(a[0], a[1])); }}},
      {"SplitN", {3, [](const Fields& a) { return List(SplitN(a[0], a[1], Int(a[2]))); }}},
      {"SplitAfterN", {3, [](const Fields& a) { return List(SplitAfterN(a[0], a[1], Int(a[2]))); }}},
      {"Replace", {4, [](const Fields& a) { return One(Replace(a[0], a[1], a[2], Int(a[3]))); }}},
      {"ReplaceAll", {3, [](const Fields& a) { return One(ReplaceAll(a[0], a[1], a[2])); }}},
      {"Index", {2, [](const Fields& a) { return Number(Index(a[0], a[1])); }}},
      {"LastIndex", {2, [](const Fields& a) { return Number(LastIndex(a[0], a[1])); }}},
      {"Contains", {2, [](const Fields& a) { return Bool(Contains(a[0], a[1])); }}},
      {"Count", {2, [](const Fields& a) { return Number(static_cast<std::int64_t>(Count(a[0], a[1]))); }}},
      {"Cut",
       {2,
        [](const Fields& a) {
          CutResult c = Cut(a[0], a[1]);
          // Cut has three results and so fills three fields. Cutting "a=b" at "=" gives "a", "b"
          // and "true".
          return Fields{std::string(c.before), std::string(c.after), c.found ? "true" : "false"};
        }}},
      {"IndexRune", {2, [](const Fields& a) { return Number(IndexRune(a[0], Rune(a[1]))); }}},
      {"ContainsRune", {2, [](const Fields& a) { return Bool(ContainsRune(a[0], Rune(a[1]))); }}},
  };
  return operations;
}

TEST(Strings, OperationsMatchGo) {
  for (const zztest::Row& row : zztest::ReadTable(zztest::SourcePath("tests/gostd/data/strings_ops.tsv"))) {
    const Fields& f = row.fields;
    SCOPED_TRACE("line " + std::to_string(row.line) + ": " + f[0]);
    auto it = Operations().find(f[0]);
    // The iterator is dereferenced on the next line, so an unknown name has to stop the test here.
    ASSERT_NE(it, Operations().end()) << "unknown function";
    const Operation& op = it->second;
    // A row needs the name, all arguments and at least one result field. This also keeps the
    // iterator arithmetic below inside the row.
    ASSERT_GT(f.size(), op.arguments + 1);
    Fields arguments(f.begin() + 1, f.begin() + 1 + static_cast<std::ptrdiff_t>(op.arguments));
    // For SplitN with three arguments, a row of "SplitN", "a,b,c", ",", "2", "2", "a", "b,c"
    // passes fields 1 to 3 and expects "2", "a", "b,c".
    Fields want(f.begin() + 1 + static_cast<std::ptrdiff_t>(op.arguments), f.end());
    EXPECT_EQ(op.call(arguments), want);
  }
}

TEST(Strings, SlicingResultsViewTheArgument) {
  std::string s = "  a b  ";
  std::string_view trimmed = TrimSpace(s);
  // Comparing addresses, not text, proves that nothing was copied: the view starts after the two
  // leading spaces of s. Such a view is valid only while s lives unchanged.
  EXPECT_EQ(trimmed.data(), s.data() + 2);
  std::vector<std::string_view> parts = Split(s, " ");
  // s ends with the separator, so the last part is empty. It still has to point at the end of s
  // rather than be a default view with no address.
  EXPECT_EQ(parts.back().data(), s.data() + s.size());
}

TEST(Strings, Join) {
  std::vector<std::string> owned = {"a", "", "c"};
  // An empty item keeps its place, so two separators follow each other.
  EXPECT_EQ(Join(owned, ", "), "a, , c");
  std::vector<std::string_view> views = Split("x/y/z", "/");
  // Join takes lists of views as well as owned strings, so the output of Split can be passed
  // straight on.
  EXPECT_EQ(Join(views, "-"), "x-y-z");
  EXPECT_EQ(Join(std::vector<std::string>{}, "-"), "");
}

}  // namespace
}  // namespace zuziradi::gostd::strings
