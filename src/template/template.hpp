// Go 1.19's text/template in C++ (namespace zuziradi::tmpl): the engine that
// renders Helm chart templates.
//
//   value.hpp  Value: dynamic values with Go's types, typed nils, shared maps
//              and lists, objects with fields and methods; JSON conversion;
//              printing through gostd::fmt (Sprint, Sprintf, ValueArgs)
//   funcs.hpp  Function, FuncMap, Bind (C++ callables with typed parameters
//              as template functions), Call and Exec (calling back into the
//              engine from a function)
//   set.hpp    TemplateSet: parsing, define/block/template, clone, missingkey,
//              limits, execution with Go's error texts
//
// The built-in functions (and, or, not, len, index, slice, print, printf,
// println, html, js, urlquery, call, eq, ne, lt, le, gt, ge) are always
// there; a function map entry of the same name hides one.
#pragma once

#include "template/funcs.hpp"
#include "template/set.hpp"
#include "template/value.hpp"

namespace zuziradi::tmpl {

// The escapers behind html, js and urlquery (Go's HTMLEscapeString,
// JSEscapeString and url.QueryEscape of a text).
std::string HTMLEscapeString(std::string_view s);
std::string JSEscapeString(std::string_view s);

// text/template's truth of a value (Go's template.IsTrue).
inline bool IsTrue(const Value& value) { return value.IsTrue(); }

}  // namespace zuziradi::tmpl
