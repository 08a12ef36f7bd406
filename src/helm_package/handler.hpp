// The Helm package-type handler: a chart folder becomes a service package
// with the chart's metadata, README and logo, one HelmRelease resource whose
// schema comes from values.yaml, a lifecycle holding the HelmRelease
// definition, and the chart packed as a gzip-compressed tar in Raw.
//
//   Handler                the stateless handler registered as "helm"
//   helmLoader             the working state of one conversion
//   validateChart          the linter's verdict on a chart folder
//   constructRaw           the chart folder packed, through a temporary archive
//   release.hpp            the HelmRelease kind: definition, resource, default
//                          input and lifecycle
//   logo.hpp               the chart's logo file
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "helm/chart.hpp"
#include "zuziradi/error.hpp"
#include "zuziradi/framework.hpp"
#include "zuziradi/kube/crd_v1beta1.hpp"
#include "zuziradi/model.hpp"

namespace zuziradi::helm {

class Handler final : public ServicePackHandler {
 public:
  // Lints the chart folder at filePath, loads it and builds its service
  // package. A chart whose folder holds a symbolic link that leads outside
  // it is refused before anything is read through the link.
  Result<ServicePackage> ConvertToServicePack(const std::string& filePath) const override;

  // Every version other than curVersion, in byte order; the upgrade
  // configurations are not read.
  Result<std::vector<std::string>> DesireAvailableVersionsToUpgrade(
      const std::string& curVersion, const std::map<std::string, std::string>& versions) const override;

  // A package in the old Helm form gets its HelmRelease parts rebuilt, in
  // place, from the chart archive in its Raw (or the one its lifecycle
  // carries); any other package is returned unchanged.
  Result<ServicePackage*> RawConvertToServicePack(ServicePackage& servicePackage) const override;
};

// Runs the chart linter over the chart folder; a message of severity ERROR
// fails with every message of the run listed.
Status validateChart(const std::string& chartPath);

// Refuses a chart folder holding a symbolic link that resolves outside it,
// or an entry that is neither a file, a folder nor a link (a pipe or a
// device, which reading would block on or read without end).
Status checkChartFolder(const std::string& chartPath);

// The working state of one conversion.
struct helmLoader {
  std::optional<Chart> cht;  // the loaded chart
  Logo logo;                 // empty until a logo file is accepted
  std::string rawPath;       // the chart folder; empty for a chart read from bytes

  // Loads the chart folder at path and looks for its logo.
  Status LoadCharts(const std::string& path);
  // Loads a chart from the bytes of a gzip-compressed tar.
  Status LoadArchive(std::string_view rawByte);
  // Looks for logo.{jpg,jpeg,png,svg} (all lower or all upper case) at the
  // top of the folder path and takes the first whose content is an image of
  // the type its name says.
  Status getLogoData(const std::string& path);

  Result<ServicePackage> ToServicePack();
  Result<PackageMeta> constructPackageMeta() const;

  // Defined in release.cpp.
  Result<kube::v1beta1::CustomResourceDefinition> constructHelmReleaseCRD() const;
  // Takes the CRD whole: its schema is released once converted.
  Result<Resource> wrapHelmReleaseResource(kube::v1beta1::CustomResourceDefinition v1CRD) const;
  Result<LifecycleSpec> constructLifecycle(const kube::v1beta1::CustomResourceDefinition& crd) const;
  Result<std::string> constructDefaultInput() const;
};

std::unique_ptr<helmLoader> newLoader();

// The chart name as shown to people: its first character upper-cased.
std::string packageDisplayName(std::string_view name);
// input with its first character upper-cased and the rest unchanged.
std::string toUpperCase(std::string_view input);

// The chart folder rawPackagePath packed as a gzip-compressed tar, through a
// temporary archive beside the folder named from the clock ("4207.25temp-
// mysql.tgz" at 10:42:07.25), created exclusively and removed afterwards.
// An empty path gives no bytes.
Result<Bytes> constructRaw(const std::string& rawPackagePath);

}  // namespace zuziradi::helm
