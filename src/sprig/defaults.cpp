// sprig's defaults and flow functions: default, empty, coalesce, all, any,
// ternary, deepEqual and fail.
#include <string>

#include "sprig/spc_internal.hpp"
#include "template/value.hpp"

namespace zuziradi::sprig::spc {

using tmpl::Value;
using tmpl::Variadic;

void AddDefaultFunctions(tmpl::FuncMap& funcs) {
  // The first given value unless it is empty (or missing).
  funcs.Add("default", [](Value d, Variadic<Value> given) -> Value {
    if (given.empty() || Empty(given[0])) return d;
    return given[0];
  });
  funcs.Add("empty", [](Value given) { return Empty(given); });
  funcs.Add("coalesce", [](Variadic<Value> v) -> Value {
    for (const Value& x : v) {
      if (!Empty(x)) return x;
    }
    return Value();
  });
  funcs.Add("all", [](Variadic<Value> v) {
    for (const Value& x : v) {
      if (Empty(x)) return false;
    }
    return true;
  });
  funcs.Add("any", [](Variadic<Value> v) {
    for (const Value& x : v) {
      if (!Empty(x)) return true;
    }
    return false;
  });
  funcs.Add("ternary", [](Value vt, Value vf, bool v) { return v ? vt : vf; });
  funcs.Add("deepEqual", [](Value x, Value y) { return tmpl::DeepEqual(x, y); });
  funcs.Add("fail", [](std::string msg) -> Result<std::string> { return Error(std::move(msg)); });
}

}  // namespace zuziradi::sprig::spc
