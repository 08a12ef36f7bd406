#include "sprig/sprig.hpp"

namespace zuziradi::sprig {

void AddEncodingFunctions(tmpl::FuncMap& funcs) { (void)funcs; }

}  // namespace zuziradi::sprig
