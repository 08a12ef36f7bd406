// Lexical operations on slash-separated paths, as Go's path and (on Linux)
// path/filepath packages do them. Nothing here touches the file system.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "zuziradi/error.hpp"

namespace zuziradi::gostd::path {

// The shortest equivalent path: "//" collapsed, "." elements removed, ".."
// resolved against the element before it; "" becomes ".".
std::string Clean(std::string_view path);
// The non-empty elements joined with "/" and cleaned; "" when all are empty.
std::string Join(std::initializer_list<std::string_view> elements);
std::string Join(const std::vector<std::string>& elements);
// The last element, trailing slashes removed; "." for "", "/" for "/".
std::string Base(std::string_view path);
// All but the last element, cleaned; "." when there is no slash.
std::string Dir(std::string_view path);
// The suffix from the last "." of the last element; "" when there is none.
std::string Ext(std::string_view path);
bool IsAbs(std::string_view path);
// Splits after the last slash: dir keeps its trailing slash.
struct Parts {
  std::string dir;
  std::string file;
};
Parts Split(std::string_view path);
// A path that, joined to base, is lexically equal to target (filepath.Rel),
// or Go's "Rel: can't make T relative to B".
Result<std::string> Rel(std::string_view base, std::string_view target);
// Shell pattern matching of a whole name: * ? [class] [^class] and \ escapes;
// "*" never matches "/". A malformed pattern fails with "syntax error in
// pattern" (Go's path.ErrBadPattern).
Result<bool> Match(std::string_view pattern, std::string_view name);

}  // namespace zuziradi::gostd::path
