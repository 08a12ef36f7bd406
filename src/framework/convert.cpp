#include "framework/framework.hpp"

namespace zuziradi {

Result<ServicePackage> ConvertToServicePack(std::string_view filePath) {
  auto type = framework::recognizeServicePackageType(filePath);
  if (!type.ok()) return type.error();
  auto handler = FindHandler(*type);
  if (handler == nullptr) return Error("unknown service type " + *type);
  auto pack = handler->ConvertToServicePack(std::string(filePath));
  if (!pack.ok()) return pack.error();
  // Validation works on its own copy; the handler's package is returned as is.
  ZZ_TRY(ValidateServicePackage(pack->DeepCopy()));
  return pack;
}

}  // namespace zuziradi
