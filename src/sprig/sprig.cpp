/*
 * Builds the function map by passing one fresh map through three group adders.
 */
#include "sprig/sprig.hpp"

namespace zuziradi::sprig {

tmpl::FuncMap TxtFuncMap() {
  tmpl::FuncMap funcs;
  AddStringFunctions(funcs);
  AddCollectionFunctions(funcs);
  AddEncodingFunctions(funcs);
  return funcs;
}

}  // namespace zuziradi::sprig
