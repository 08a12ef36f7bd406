// sprig's string functions: trimming, case, quoting, padding, substrings,
// splitting and joining; the other areas are added from their own files.
#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "gostd/strconv.hpp"
#include "gostd/strings.hpp"
#include "sprig/sprig.hpp"
#include "sprig/sps_internal.hpp"
#include "template/set.hpp"

namespace zuziradi::sprig {
namespace textfn {

using tmpl::Call;
using tmpl::GoInt;
using tmpl::Value;
using tmpl::Variadic;

// Without the Bytes case a []byte holding "hi" would print as %v shows it, [104 105].
std::string Strval(const Value& v) {
  if (v.kind() == tmpl::Kind::String || v.kind() == tmpl::Kind::Bytes) return v.text();
  return tmpl::ToString(v);
}

std::size_t OutputLimit(const Call& call) { return call.exec().set().limits().maxOutputBytes; }

// The size comes as a double so that callers can multiply large counts without integer overflow. A
// result of exactly the limit passes.
Status CheckResultSize(const Call& call, double bytes) {
  const std::size_t limit = OutputLimit(call);
  if (bytes <= static_cast<double>(limit)) return Ok();
  return Error("the result would exceed the template output limit of " + std::to_string(limit) + " bytes");
}

namespace {

// ---------------------------------------------------------------------------
// Quoting and printing

std::string Quote(const Variadic<Value>& values) {
  // Nil values are dropped before joining, so they leave no extra blank: "a", nil and 3 give "a"
  // "3". With no values left the result is empty.
  std::vector<std::string> out;
  for (const Value& v : values) {
    if (v.valid()) out.push_back(gostd::strconv::Quote(Strval(v)));
  }
  return gostd::strings::Join(out, " ");
}

// Single quotes around fmt's %v, with nothing escaped.
std::string SingleQuote(const Variadic<Value>& values) {
  // Uses ToString where Quote uses Strval, so a []byte appears here as its list of numbers.
  std::vector<std::string> out;
  for (const Value& v : values) {
    if (v.valid()) out.push_back("'" + tmpl::ToString(v) + "'");
  }
  return gostd::strings::Join(out, " ");
}

// Skips nil like the two above: "a", nil, "b" gives "a b" with a single blank.
std::string Cat(const Variadic<Value>& values) {
  std::vector<std::string> out;
  for (const Value& v : values) {
    if (v.valid()) out.push_back(tmpl::ToString(v));
  }
  return gostd::strings::Join(out, " ");
}

// ---------------------------------------------------------------------------
// Sizes and slices

std::string Trunc(std::int64_t c, const std::string& s) {
  const auto len = static_cast<std::int64_t>(s.size());
  // A negative c keeps the last -c bytes: -3 on "abcdef" starts at 6 - 3 = 3 and gives "def". When
  // -c reaches the length or passes it, both tests fail and the text comes back whole. Lengths are
  // bytes, as in Go's slicing.
  if (c < 0 && len + c > 0) return s.substr(static_cast<std::size_t>(len + c));
  if (c >= 0 && len > c) return s.substr(0, static_cast<std::size_t>(c));
  return s;
}

// The caller supplies the bracketed part, because Go words it differently for each bound that
// fails.
Error SliceBounds(const std::string& range) { return Error("runtime error: slice bounds out of range " + range); }

// s[:end] when start < 0; s[start:] when end < 0 or past the end;
// s[start:end] otherwise, each failing as Go's slicing panics.
Result<std::string> Substr(std::int64_t start, std::int64_t end, const std::string& s) {
  using std::to_string;
  const auto len = static_cast<std::int64_t>(s.size());
  // A negative start means "from the beginning", so end alone is checked, and a negative end is an
  // error here rather than "to the end".
  if (start < 0) {
    if (end < 0) return SliceBounds("[:" + to_string(end) + "]");
    if (end > len) return SliceBounds("[:" + to_string(end) + "] with length " + to_string(len));
    return s.substr(0, static_cast<std::size_t>(end));
  }
  // The test of start keeps std::string::substr from throwing. A start equal to the length passes
  // and gives an empty string.
  if (end < 0 || end > len) {
    if (start > len) return SliceBounds("[" + to_string(start) + ":" + to_string(len) + "]");
    return s.substr(static_cast<std::size_t>(start));
  }
  // Here end is known to lie between 0 and the length, so start <= end is the one bound left to
  // check. The second argument of substr is a count: 1 and 3 on "hello" take two bytes, "el".
  if (start > end) return SliceBounds("[" + to_string(start) + ":" + to_string(end) + "]");
  return s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

Result<std::string> Repeat(const Call& call, std::int64_t count, const std::string& s) {
  // Go's own failures (negative count, overflow) come first.
  const auto len = static_cast<std::int64_t>(s.size());
  // The division tests for overflow without causing it, and len > 0 keeps it from dividing by
  // zero. Counts that fail the test go on to gostd's Repeat, which reports them.
  if (count > 0 && len > 0 && count <= std::numeric_limits<std::int64_t>::max() / len) {
    ZZ_TRY(CheckResultSize(call, static_cast<double>(count) * static_cast<double>(len)));
  }
  return gostd::strings::Repeat(s, count);
}

// spaces blanks before the text and after each of its line breaks.
Result<std::string> Indent(const Call& call, std::int64_t spaces, const std::string& v) {
  if (spaces > 0) {
    // One more than the line breaks, since the first line is padded too. For "a\nb" and 2 spaces
    // this is 3 + 2 * 2 = 7 bytes, the exact size of the result.
    const double lines = static_cast<double>(gostd::strings::Count(v, "\n")) + 1;
    ZZ_TRY(CheckResultSize(call, static_cast<double>(v.size()) + lines * static_cast<double>(spaces)));
  }
  // A negative count skips the size check above and is refused here. Empty lines get the padding
  // as well, and an empty text gives the padding alone.
  auto pad = gostd::strings::Repeat(" ", spaces);
  if (!pad.ok()) return pad.error();
  return *pad + gostd::strings::ReplaceAll(v, "\n", "\n" + *pad);
}

Result<std::string> Replace(const Call& call, const std::string& old, const std::string& repl, const std::string& src) {
  // Without growth per match the result is no longer than src, so just a longer replacement needs
  // the check. An empty old matches around each character: "ab" has 3 matches, and "-" gives 2 + 1
  // * 3 = 5 bytes, "-a-b-".
  if (repl.size() > old.size()) {
    const double grow = static_cast<double>(repl.size() - old.size());
    ZZ_TRY(CheckResultSize(
        call, static_cast<double>(src.size()) + grow * static_cast<double>(gostd::strings::Count(src, old))));
  }
  return gostd::strings::ReplaceAll(src, old, repl);
}

// ---------------------------------------------------------------------------
// Splitting and joining

// The pieces under the keys "_0", "_1", ... of a map[string]string.
Value PieceMap(const std::vector<std::string_view>& parts) {
  // The pieces are views into the argument's text, so each is copied into a string the map owns.
  tmpl::MapData::Entries entries;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    entries.emplace("_" + std::to_string(i), Value::String(std::string(parts[i])));
  }
  return Value::Map(tmpl::Type::StringMap(), std::move(entries));
}

// Copies the views into strings that no longer depend on the text that was split.
std::vector<std::string> ToStrings(const std::vector<std::string_view>& parts) { return {parts.begin(), parts.end()}; }

// sprig's strslice: the text forms of a list's non-nil items ([]byte
// counts as a list of numbers), a non-list as a list of one, nil as none.
std::vector<std::string> StringSlice(const Value& v) {
  std::vector<std::string> out;
  // The bytes are read as unsigned char so that values above 127 stay positive: 200 gives "200",
  // not "-56".
  switch (v.kind()) {
    case tmpl::Kind::Invalid: break;
    case tmpl::Kind::List:
      for (const Value& item : v.list().items()) {
        if (item.valid()) out.push_back(Strval(item));
      }
      break;
    case tmpl::Kind::Bytes:
      for (unsigned char c : v.text()) out.push_back(std::to_string(c));
      break;
    default: out.push_back(Strval(v));
  }
  return out;
}

// StringSlice as a []string; a []string given is returned as it is (the
// same list, shared).
Value StringSliceValue(const Value& v) {
  // SortAlpha depends on this sharing to sort the caller's own list. A list of another type gets a
  // new list, even when all its items are strings.
  if (v.kind() == tmpl::Kind::List && v.type()->name() == "[]string") return v;
  return Value::StringList(StringSlice(v));
}

// The text forms sorted; a []string given is sorted in place, as Go's
// sort.Strings does to the caller's slice.
Value SortAlpha(const Value& v) {
  // Anything but a list or []byte becomes a list of one. That includes nil, which StringSlice
  // would turn into an empty list.
  if (v.kind() != tmpl::Kind::List && v.kind() != tmpl::Kind::Bytes) return Value::StringList({Strval(v)});
  Value out = StringSliceValue(v);
  if (!out.list().empty()) {
    auto& items = out.list().items();
    // Each item is a string by now, so text() can be compared directly. The order is by bytes:
    // "10" comes before "9", and "Z" before "a".
    std::sort(items.begin(), items.end(), [](const Value& a, const Value& b) { return a.text() < b.text(); });
  }
  return out;
}

// The functions take the text last, so that a template can pipe it in; the lambdas swap the
// arguments into the order gostd expects.
void AddTextFunctions(tmpl::FuncMap& funcs) {
  funcs.Add("hello", [] { return std::string("Hello!"); });
  funcs.Add("trim", [](std::string_view s) { return std::string(gostd::strings::TrimSpace(s)); });
  // The first argument is a set of characters to strip from both ends, not a prefix: "$" on
  // "$5.00" gives "5.00". One lambda serves both spellings of the name.
  auto trimAll = [](std::string_view cutset, std::string_view s) {
    return std::string(gostd::strings::Trim(s, cutset));
  };
  funcs.Add("trimAll", trimAll);
  funcs.Add("trimall", trimAll);
  funcs.Add("trimPrefix", [](std::string_view prefix, std::string_view s) {
    return std::string(gostd::strings::TrimPrefix(s, prefix));
  });
  funcs.Add("trimSuffix", [](std::string_view suffix, std::string_view s) {
    return std::string(gostd::strings::TrimSuffix(s, suffix));
  });
  funcs.Add("upper", [](std::string_view s) { return gostd::strings::ToUpper(s); });
  funcs.Add("lower", [](std::string_view s) { return gostd::strings::ToLower(s); });
  funcs.Add("title", [](std::string_view s) { return gostd::strings::Title(s); });
  funcs.Add("contains", [](std::string_view sub, std::string_view s) { return gostd::strings::Contains(s, sub); });
  funcs.Add("hasPrefix", [](std::string_view p, std::string_view s) { return gostd::strings::HasPrefix(s, p); });
  funcs.Add("hasSuffix", [](std::string_view p, std::string_view s) { return gostd::strings::HasSuffix(s, p); });
  funcs.Add("quote", [](Variadic<Value> values) { return Quote(values); });
  funcs.Add("squote", [](Variadic<Value> values) { return SingleQuote(values); });
  funcs.Add("cat", [](Variadic<Value> values) { return Cat(values); });
  funcs.Add("toString", [](Value v) { return Strval(v); });
  funcs.Add("trunc", [](GoInt c, std::string s) { return Trunc(c, s); });
  funcs.Add("substr", [](GoInt start, GoInt end, std::string s) { return Substr(start, end, s); });
  funcs.Add("repeat", [](Call& call, GoInt count, std::string s) { return Repeat(call, count, s); });
  funcs.Add("indent", [](Call& call, GoInt spaces, std::string v) { return Indent(call, spaces, v); });
  // An error from Indent has to be returned before *out is read. With 2 spaces, "a" becomes a line
  // break followed by "  a".
  funcs.Add("nindent", [](Call& call, GoInt spaces, std::string v) -> Result<std::string> {
    auto out = Indent(call, spaces, v);
    if (!out.ok()) return out.error();
    return "\n" + *out;
  });
  funcs.Add("replace", [](Call& call, std::string old, std::string repl, std::string src) {
    return Replace(call, old, repl, src);
  });
  // Just a count of 1 picks the singular; 0 and negative counts take the plural.
  funcs.Add("plural", [](std::string one, std::string many, GoInt count) { return count == 1 ? one : many; });
}

void AddSplitFunctions(tmpl::FuncMap& funcs) {
  funcs.Add("split", [](std::string_view sep, std::string_view s) { return PieceMap(gostd::strings::Split(s, sep)); });
  // At most n pieces, the last holding the unsplit rest: "," with 2 on "a,b,c" gives _0 = "a" and
  // _1 = "b,c". A negative n splits everywhere.
  funcs.Add("splitn", [](std::string_view sep, GoInt n, std::string_view s) {
    return PieceMap(gostd::strings::SplitN(s, sep, n));
  });
  funcs.Add("splitList",
            [](std::string_view sep, std::string_view s) { return ToStrings(gostd::strings::Split(s, sep)); });
  // StringSlice has already dropped nil items, so they add no separator: 1, nil, 2 joined with "-"
  // gives "1-2".
  funcs.Add("join", [](std::string_view sep, Value v) { return gostd::strings::Join(StringSlice(v), sep); });
  funcs.Add("toStrings", [](Value v) { return StringSliceValue(v); });
  funcs.Add("sortAlpha", [](Value v) { return SortAlpha(v); });
}

}  // namespace
}  // namespace textfn

// The first two adders are in the unnamed namespace inside textfn, which textfn:: still reaches
// from this file; the other four are declared in sps_internal.hpp.
void AddStringFunctions(tmpl::FuncMap& funcs) {
  textfn::AddTextFunctions(funcs);
  textfn::AddSplitFunctions(funcs);
  textfn::AddWordFunctions(funcs);
  textfn::AddRegexFunctions(funcs);
  textfn::AddPathFunctions(funcs);
  textfn::AddTypeFunctions(funcs);
}

}  // namespace zuziradi::sprig
