// What the files of sprig's string functions share: sprig's text form of a
// value, the guard against results larger than an execution may write, and
// the adders of the function areas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "template/funcs.hpp"
#include "zuziradi/error.hpp"

namespace zuziradi::sprig::textfn {

// sprig's strval: a string or []byte as its text, anything else as fmt's %v
// prints it (through its String or Error method where it has one).
std::string Strval(const tmpl::Value& v);

// The byte limit on the output of the calling execution.
std::size_t OutputLimit(const tmpl::Call& call);

// Fails when a result of this many bytes would exceed the output limit of the
// calling execution, before anything that large is built.
Status CheckResultSize(const tmpl::Call& call, double bytes);

// Go's int count clamped to the C++ int of the gostd interfaces: counts
// beyond it behave as "all" does.
inline int ClampCount(std::int64_t n) {
  if (n > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return n < 0 ? -1 : static_cast<int>(n);
}

// abbrev, wrap, case conversions, initials, random strings (goutils and
// xstrings behaviour).
void AddWordFunctions(tmpl::FuncMap& funcs);
// regexMatch, regexFind, ... and their must twins.
void AddRegexFunctions(tmpl::FuncMap& funcs);
// Slash and OS paths, URLs, host lookup.
void AddPathFunctions(tmpl::FuncMap& funcs);
// typeOf, typeIs, typeIsLike, kindOf, kindIs.
void AddTypeFunctions(tmpl::FuncMap& funcs);

}  // namespace zuziradi::sprig::textfn
