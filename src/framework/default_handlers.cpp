// The handlers that the library ships with. Each package type's handler is
// added here as it is built: RegisterHandler("helm", ...) and so on.
#include "framework/framework.hpp"

namespace zuziradi {

void RegisterDefaultHandlers() {}

}  // namespace zuziradi
