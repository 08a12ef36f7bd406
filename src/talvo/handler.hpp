// The Talvo package-type handler: a Talvo package folder (metadata.yaml,
// lifecycle.yaml, the CRD and CSD files of manifests with their vendor
// files, and the original package under raw) is read back into a service
// package, so that a package the tool wrote can be checked and rewritten.
//
//   Handler       the stateless handler registered as "talvo"
//   talvoLoader   the working state of one read: the loading (loader.cpp)
//                 and the mapping into a service package (mapping.cpp)
//   transOld2NewHelm  the rebuilding of an old-form Helm package (transform.cpp)
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "zuziradi/error.hpp"
#include "zuziradi/framework.hpp"
#include "zuziradi/kube/intake.hpp"
#include "zuziradi/model.hpp"
#include "zuziradi/talvo_types.hpp"

namespace zuziradi::talvo {

class Handler final : public ServicePackHandler {
 public:
  // Checks the package folder's top-level entries, loads its documents and
  // maps them into a service package whose Raw is the raw folder packed.
  Result<ServicePackage> ConvertToServicePack(const std::string& filePath) const override;

  // As the Operator handler answers.
  Result<std::vector<std::string>> DesireAvailableVersionsToUpgrade(
      const std::string& curVersion, const std::map<std::string, std::string>& versions) const override;

  // A package in the old Helm form is rebuilt from the chart archive that
  // its lifecycle carries; any other package is returned unchanged.
  Result<ServicePackage*> RawConvertToServicePack(ServicePackage& servicePackage) const override;
};

// One resource's pair of documents; either may be empty.
struct Manifest {
  InternalCRD crd;
  CustomServiceDefinition csd;
};

// The working state of one read.
struct talvoLoader {
  PackageMeta metadata;
  List<Manifest> manifests = List<Manifest>::Empty();
  std::map<std::string, std::string> vendor;  // vendor file name -> JSON text
  LifecycleSpec lifecycle;
  List<std::string> rawCRDs;  // every CRD file's whole text, in reading order
  std::string filePath;       // the package folder

  Status load(const std::string& path, bool isDir, const std::string& name);
  Status extractPackageMeta(std::string_view raw);
  Status extractLifecycle(std::string_view raw);
  Status loadManifestsByStructure(const std::string& manifestsFolderPath);
  Status loadManifests(const std::string& manifestsFolderPath, const std::vector<std::string>& subInfos);
  Status loadManifestsWithSubFolders(const std::string& manifestsFolderPath,
                                     const std::vector<std::string>& subInfos);
  // Reads a CRD into crd, or anything else into csd (a whole CSD document or
  // its spec alone, as the caller chooses).
  template <class CSDTarget>
  Status loadCRDorCSD(const GVKAndName& ref, const std::string& raw, const std::string& path, InternalCRD& crd,
                      CSDTarget& csd);
  Status extractV1beta1CRD(std::string_view raw, InternalCRD& internalCRD);
  Status extractV1CRD(std::string_view raw, InternalCRD& internalCRD);
  Status loadVendorFolder(const std::string& vendorFolderPath);

  // The mapping.
  Result<ServicePackage> ToServicePack();
  Result<List<Resource>> constructResourceFromManifests() const;
  Result<Resource> constructResourceFromManifest(const Manifest& manifest) const;
  Resource fieldConvert(const InternalCRD& crd, const CustomServiceDefinition& csd) const;
  Status validatePackageType() const;
  Result<Bytes> constructRaw(const std::string& rawPackagePath) const;
};

std::unique_ptr<talvoLoader> newLoader();

// The names among "lifecycle.yaml", "metadata.yaml" and "manifests" that no
// entry has: "package content [a b] missing".
Status validatePackageStructure(const std::vector<std::string>& entries);

// The old-form Helm package rebuilt in place from its lifecycle's chart.
Result<ServicePackage*> transOld2NewHelm(ServicePackage& servicePackage);

}  // namespace zuziradi::talvo
