// Raw conversion: a service package still in the old Helm form (one
// resource of a kind such as MysqlHelmRelease, the chart carried in its
// lifecycle) is brought into the HelmRelease form.
#include <utility>

#include "common/common.hpp"
#include "helm_package/handler.hpp"
#include "talvo/handler.hpp"

namespace zuziradi::talvo {

Result<ServicePackage*> Handler::RawConvertToServicePack(ServicePackage& servicePackage) const {
  if (!common::IsOldHelmType(servicePackage)) return &servicePackage;
  return transOld2NewHelm(servicePackage);
}

Result<ServicePackage*> transOld2NewHelm(ServicePackage& servicePackage) {
  auto raw = common::ConstructRawFromLifecycle(servicePackage.Lifecycle);
  if (!raw.ok()) {
    servicePackage.Raw = Bytes();
    return Wrap("contruct raw from lifecycle.yaml failed, err:", raw.error(), "");
  }
  servicePackage.Raw = std::move(raw).value();

  // The Helm handler updates the package in place; its needs are checked
  // here first so that a package lacking them fails with a message.
  if (servicePackage.Meta.ServiceProviders.empty()) {
    return Error("trans old to new helm failed: the package has no service provider to turn into a HelmRelease");
  }
  auto result = helm::Handler().RawConvertToServicePack(servicePackage);
  if (!result.ok()) {
    return Wrap("trans old to new helm failed for raw convert to service pack failed, err", result.error());
  }
  // The Helm handler rebuilt the package in place: its first provider is the
  // HelmRelease kind, deployments and permissions are gone and the
  // HelmRelease definition is in the lifecycle.
  return *result;
}

}  // namespace zuziradi::talvo
