// The mapping of a read Talvo package into a service package: one resource
// per manifest, the service providers, the lifecycle with the CRD texts,
// the package-type rules, and the raw folder packed again.

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "archive/archive.hpp"
#include "common/common.hpp"
#include "files/files.hpp"
#include "gostd/fmt.hpp"
#include "gostd/path.hpp"
#include "talvo/handler.hpp"
#include "zuziradi/archive.hpp"

namespace zuziradi::talvo {
namespace {
using common::kMetadataFile;
using common::kRawFolder;

constexpr std::string_view kValuesPrefix = "spec.values.";
constexpr std::size_t kMaxAppVersionLength = 64;

// The last element of a vendor path ("vendor/log_config.yaml").
std::string lastElement(std::string_view path) {
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

Result<ServicePackage> talvoLoader::ToServicePack() {
  auto resources = constructResourceFromManifests();
  if (!resources.ok()) return resources.error();
  for (Resource& r : *resources) {
    if (r.Meta.Role == kRoleServiceEntity) {
      metadata.ServiceProviders.push_back(r.Meta);
    } else {
      r.VersionDefinition.reset();
    }
  }
  if (metadata.AppVersion.size() >= kMaxAppVersionLength) {
    return Error(gostd::fmt::Sprintf("appVersion field in %v too long, length should be less than 64", kMetadataFile));
  }
  if (metadata.Type != kServiceTypeHelm && lifecycle.Install.DeploymentSpecs.isNull()) {
    return Error("lifecycle.install.deployment can't be empty");
  }
  lifecycle.Install.CustomResourceDefinitions = rawCRDs;
  lifecycle.Upgrade.Version = metadata.Version;
  ZZ_TRY(validatePackageType());
  auto raw = constructRaw(gostd::path::Join({filePath, kRawFolder}));
  if (!raw.ok()) return Wrap("error constructing raw", raw.error());

  ServicePackage pack;
  pack.Meta = metadata;
  pack.Resources = std::move(resources).value();
  pack.Lifecycle = lifecycle;
  pack.Raw = std::move(raw).value();
  return pack;
}

Status talvoLoader::validatePackageType() const {
  if (metadata.Type == kServiceTypeHelm) {
    if (manifests.size() != 1 || manifests.front().crd.Group != HelmReleaseGroup) {
      return Error(gostd::fmt::Sprintf(
          "Talvo package of %v type should have and only have one crd.yaml file with spec.group field equals to %v",
          kServiceTypeHelm, HelmReleaseGroup));
    }
    return Ok();
  }
  if (metadata.Type == kServiceTypeOperator) {
    for (const Manifest& m : manifests) {
      if (m.crd.Group == HelmReleaseGroup && metadata.Name != "helm-operator") {
        return Error(gostd::fmt::Sprintf("group %v can only be used in Talvo packages converted from Helm package",
                                         HelmReleaseGroup));
      }
    }
    return Ok();
  }
  return Error(gostd::fmt::Sprintf("wrong Type field in file %v: if Type is not empty, it can only be either %v or %v ",
                                   kMetadataFile, kServiceTypeHelm, kServiceTypeOperator));
}

Result<List<Resource>> talvoLoader::constructResourceFromManifests() const {
  List<Resource> resources = List<Resource>::Empty();
  for (const Manifest& m : manifests) {
    auto r = constructResourceFromManifest(m);
    if (!r.ok()) return r.error();
    resources.push_back(std::move(r).value());
  }
  return resources;
}

Result<Resource> talvoLoader::constructResourceFromManifest(const Manifest& manifest) const {
  Resource r = fieldConvert(manifest.crd, manifest.csd);
  // A path the writer wrote from a Helm package already carries the prefix;
  // prefixing it again would grow it on every round trip.
  if (r.VersionDefinition && metadata.Type == kServiceTypeHelm &&
      !r.VersionDefinition->Path.starts_with(kValuesPrefix)) {
    r.VersionDefinition->Path = std::string(kValuesPrefix) + r.VersionDefinition->Path;
  }
  const CustomServiceDefinitionSpec& spec = manifest.csd.Spec;
  for (const CapabilityRequirement& requirement : spec.CapabilityRequirements) {
    auto it = vendor.find(lastElement(requirement.DefaultPath));
    if (it == vendor.end()) {
      return Error(gostd::fmt::Sprintf("expected reference file %v of resource %v/%v not exist",
                                       requirement.DefaultPath, requirement.APIVersion, requirement.Kind));
    }
    ResourceMeta& capability = r.CapabilityRef.emplace_back();
    capability.Kind = requirement.Kind;
    capability.APIVersion = requirement.APIVersion;
    capability.Example = it->second;
  }
  for (const ServiceEntityDependency& dependency : spec.ServiceEntityDependencies) {
    auto it = vendor.find(lastElement(dependency.DefaultPath));
    if (it == vendor.end())
      return Error(gostd::fmt::Sprintf("expected dependency file %v not exist", dependency.DefaultPath));
    Resource entity;
    entity.Meta.Kind = dependency.Kind;
    entity.Meta.APIVersion = dependency.APIVersion;
    entity.Meta.PackageRef = PackageReference{dependency.Service, ""};
    entity.Meta.Example = it->second;
    r.ServiceEntityRef.push_back(Box<Resource>(std::move(entity)));
  }
  for (const OwnedResource& owned : spec.OwnedResources) {
    TypeMeta& t = r.OwnedResources.emplace_back();
    t.Kind = owned.Kind;
    t.APIVersion = owned.Version;
  }
  return r;
}

Resource talvoLoader::fieldConvert(const InternalCRD& crd, const CustomServiceDefinition& csd) const {
  const CustomServiceDefinitionSpec& spec = csd.Spec;
  Resource r;
  r.Meta.Kind = crd.Kind;
  r.Meta.APIVersion = crd.Group + "/" + crd.Version;
  r.Meta.ClusterScoped = crd.ClusterScoped;
  r.Meta.Role = spec.Role;
  r.Meta.Shareable = spec.Shareable;
  r.Meta.DisplayName = spec.DisplayName;
  r.Meta.Description = spec.Description;
  r.Meta.PackageRef = PackageReference{metadata.Name, metadata.Version};
  r.Meta.Example = spec.DefaultConfiguration;
  r.CapabilityRef = List<ResourceMeta>::Empty();
  r.ServiceEntityRef = List<Box<Resource>>::Empty();
  r.OwnedResources = List<TypeMeta>::Empty();
  r.ServiceEntries = spec.ServiceEntries;
  r.Validation = crd.Validation;
  r.VersionDefinition = spec.VersionDefinition;
  r.SpecDescriptors = spec.Descriptors.Spec;
  r.StatusDescriptors = spec.Descriptors.Status;
  return r;
}

Result<Bytes> talvoLoader::constructRaw(const std::string& rawPackagePath) const {
  if (rawPackagePath.empty()) return Bytes();
  struct stat st {};
  if (::stat(rawPackagePath.c_str(), &st) != 0) {
    if (errno == ENOENT) return Bytes();
    return Wrap("talvo raw path is invalid, error", files::PathError("stat", rawPackagePath, errno));
  }
  if (!S_ISDIR(st.st_mode)) return Error("talvo raw is not dir");
  auto names = files::ReadDirNames(rawPackagePath);
  if (!names.ok()) return Error("error read talvo raw path failed: " + names.error().message() + "\n", names.error());
  if (names->empty()) return Error("raw file has no content");

  // The raw folder is packed as the Helm handler packs a chart, or as the
  // Operator handler packs a bundle; the reading error names an operator
  // package either way.
  const CompressionType type = metadata.Type == kServiceTypeHelm ? CompressionType::Tgz : CompressionType::Zip;
  auto packed = archive::PackThroughTempArchive(rawPackagePath, type, "operator");
  if (!packed.ok()) return packed.error();
  return Bytes(std::move(packed).value());
}

}  // namespace zuziradi::talvo
