// Raw conversion: a service package still in the old Helm form (one
// resource of a kind such as MysqlHelmRelease, the chart carried in its
// lifecycle) is brought into the HelmRelease form.
#include <utility>

#include "common/common.hpp"
#include "helm/handler.hpp"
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
  const std::size_t resourceCount = servicePackage.Resources.size();
  auto result = helm::Handler().RawConvertToServicePack(servicePackage);
  if (!result.ok()) {
    return Wrap("trans old to new helm failed for raw convert to service pack failed, err", result.error());
  }
  const ServicePackage& fresh = **result;
  if (fresh.Meta.ServiceProviders.empty()) {
    return Error("trans old to new helm failed: the rebuilt package has no service provider");
  }
  if (fresh.Resources.size() < resourceCount) {
    return Error("trans old to new helm failed: the rebuilt package has fewer resources than the package");
  }
  if (&fresh == &servicePackage) return &servicePackage;

  ResourceMeta& provider = servicePackage.Meta.ServiceProviders[0];
  provider.Example = fresh.Meta.ServiceProviders[0].Example;
  provider.Kind = std::string(common::ReleaseKind);
  provider.APIVersion = std::string(HelmReleaseGroup) + "/v1alpha1";
  InstallDependency& install = servicePackage.Lifecycle.Install;
  install.DeploymentSpecs.setNull();
  install.Permissions.setNull();
  install.ClusterPermissions.setNull();
  install.CustomResourceDefinitions = fresh.Lifecycle.Install.CustomResourceDefinitions;
  for (std::size_t i = 0; i < resourceCount; ++i) {
    Resource& resource = servicePackage.Resources[i];
    const Resource& from = fresh.Resources[i];
    resource.Validation = from.Validation;
    resource.Meta.APIVersion = from.Meta.APIVersion;
    resource.Meta.Kind = from.Meta.Kind;
    resource.Meta.ClusterScoped = from.Meta.ClusterScoped;
    resource.Meta.Example = from.Meta.Example;
  }
  return &servicePackage;
}

}  // namespace zuziradi::talvo
