// The collection group of sprig's functions: numbers, defaults and flow,
// dictionaries, lists and semantic versions, each area in its own file.
#include "sprig/spc_internal.hpp"
#include "sprig/sprig.hpp"

namespace zuziradi::sprig {

void AddCollectionFunctions(tmpl::FuncMap& funcs) {
  spc::AddNumberFunctions(funcs);
  spc::AddDefaultFunctions(funcs);
  spc::AddDictFunctions(funcs);
  spc::AddListFunctions(funcs);
  spc::AddSemverFunctions(funcs);
}

}  // namespace zuziradi::sprig
