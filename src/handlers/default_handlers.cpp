// The composition root of the package-type handlers: the one place that
// knows every shipped handler. The framework itself knows none of them.
#include "zuziradi/handlers.hpp"

#include <memory>

#include "helm_package/handler.hpp"
#include "operator/handler.hpp"
#include "talvo/handler.hpp"
#include "zuziradi/framework.hpp"

namespace zuziradi {

void RegisterDefaultHandlers() {
  RegisterHandler(ServiceType(kServiceTypeHelm), std::make_shared<helm::Handler>());
  RegisterHandler(ServiceType(kServiceTypeOperator), std::make_shared<operator_::Handler>());
  RegisterHandler(ServiceType(kServiceTypeTalvo), std::make_shared<talvo::Handler>());
}

}  // namespace zuziradi
