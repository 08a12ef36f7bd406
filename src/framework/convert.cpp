/*
 * Turns a package folder into a service package: the recognized type selects a registered handler,
 * and what it converts is returned only if validation passes.
 */
#include "framework/framework.hpp"

namespace zuziradi {

Result<ServicePackage> ConvertToServicePack(std::string_view filePath) {
  auto type = framework::recognizeServicePackageType(filePath);
  if (!type.ok()) return type.error();
  auto handler = FindHandler(*type);
  if (handler == nullptr) return Error("unknown service type " + *type);
  auto pack = handler->ConvertToServicePack(std::string(filePath));
  if (!pack.ok()) return pack.error();
  ZZ_TRY(ValidateServicePackage(*pack));
  return pack;
}

}  // namespace zuziradi
