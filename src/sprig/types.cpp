// sprig's type inspection functions: Go's type names and reflect kinds.
#include <string>
#include <string_view>

#include "sprig/sps_internal.hpp"

namespace zuziradi::sprig::textfn {

using tmpl::Value;

void AddTypeFunctions(tmpl::FuncMap& funcs) {
  funcs.Add("typeOf", [](Value v) { return v.TypeName(); });
  funcs.Add("typeIs", [](std::string_view target, Value v) { return target == v.TypeName(); });
  funcs.Add("typeIsLike", [](std::string_view target, Value v) {
    const std::string name = v.TypeName();
    // One leading '*' is dropped from the value's type name before the second comparison, so the
    // target "main.T" matches both main.T and *main.T, but not **main.T, which still has a star
    // left after the cut.
    return name == target || (name.starts_with('*') && std::string_view(name).substr(1) == target);
  });
  funcs.Add("kindOf", [](Value v) { return std::string(tmpl::KindName(v)); });
  funcs.Add("kindIs", [](std::string_view target, Value v) { return target == tmpl::KindName(v); });
}

}  // namespace zuziradi::sprig::textfn
