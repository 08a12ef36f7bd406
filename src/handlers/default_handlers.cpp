// The composition root of the package-type handlers: the one place that
// knows every shipped handler. The framework itself knows none of them.
#include "zuziradi/handlers.hpp"

#include "zuziradi/framework.hpp"

namespace zuziradi {

void RegisterDefaultHandlers() {
  // Each package type's handler is registered here as it is built, e.g.
  // RegisterHandler(ServiceType("helm"), std::make_shared<helm::Handler>()).
}

}  // namespace zuziradi
