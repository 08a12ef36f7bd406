// Checks of a service package before it is handed on: name length, package
// type, and each resource's kind, API version and role.

#include "zuziradi/model.hpp"

namespace zuziradi {

Status ValidatePackageMeta(const PackageMeta& meta) {
  if (meta.Name.size() > kMaxPackageNameLength) {
    return Error("package name too long(" + std::to_string(meta.Name.size()) +
                 "), allowed max length: " + std::to_string(kMaxPackageNameLength));
  }
  const std::string& type = meta.Type;
  if (type.empty() || type == kServiceTypeHelm || type == kServiceTypeOperator || type == kServiceTypeTalvo) {
    return Ok();
  }
  return Error("unknown service type " + type);
}

Status ValidateResource(const Resource& r) {
  if (r.Meta.Kind.empty() || r.Meta.APIVersion.empty()) {
    return Error("invalid resource, resource api version or kind not specified");
  }
  const std::string& role = r.Meta.Role;
  if (role.empty() || role == kRoleServiceEntity || role == kRoleOperation || role == kRoleAttributes) {
    return Ok();
  }
  return Error("unknown resource role " + role);
}

Status ValidateServicePackage(const ServicePackage& pack) {
  ZZ_TRY(ValidatePackageMeta(pack.Meta));
  for (const auto& resource : pack.Resources) ZZ_TRY(ValidateResource(resource));
  return Ok();
}

}  // namespace zuziradi
