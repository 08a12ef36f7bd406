// The Operator package-type handler: an Operator Lifecycle Manager bundle
// folder (one ClusterServiceVersion, its CRDs and a package manifest, as
// YAML or JSON files, possibly in sub-folders) becomes a service package
// with the CSV's metadata, one resource per CRD, a lifecycle from the CSV's
// install strategy and upgrade links, and the bundle packed as a zip in Raw.
//
//   Handler          the stateless handler registered as "operator"
//   operatorLoader   the working state of one conversion: the walk
//                    (loader.cpp) and the mapping (mapping.cpp)
//   upgrade.hpp      the versions an installed version may be upgraded to
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.hpp"
#include "operator/types.hpp"
#include "zuziradi/error.hpp"
#include "zuziradi/framework.hpp"
#include "zuziradi/kube/intake.hpp"
#include "zuziradi/model.hpp"

namespace zuziradi::operator_ {

class Handler final : public ServicePackHandler {
 public:
  // Walks the bundle folder at filePath, collecting every problem on the
  // way; with none, maps what was read into a service package.
  Result<ServicePackage> ConvertToServicePack(const std::string& filePath) const override;

  // DesireAvailableVersionsToUpgrade of upgrade.hpp.
  Result<std::vector<std::string>> DesireAvailableVersionsToUpgrade(
      const std::string& curVersion, const std::map<std::string, std::string>& versions) const override;

  // An Operator service package needs no rebuilding: returned unchanged.
  Result<ServicePackage*> RawConvertToServicePack(ServicePackage& servicePackage) const override;
};

// The working state of one conversion.
struct operatorLoader {
  PackageManifest manifest;                    // the last package manifest read
  std::unique_ptr<ClusterServiceVersion> csv;  // the CSV, once read
  List<std::string> rawCRDs;                   // every CRD file's whole text, in walk order
  List<InternalCRD> crds;                      // every accepted CRD, in walk order
  std::string filePath;                        // the bundle folder, set after a clean walk

  // The per-entry step of the walk over the bundle rooted at root: folders
  // whose names begin with "." are skipped (the root itself never is),
  // hidden files ignored, every other file read and recognised.
  Result<files::WalkNext> LoadOperatorWalkFunc(const std::string& root, const std::string& path,
                                               const files::FileInfo* f, const Error* lstatErr);
  // Dispatch on a document's kind and apiVersion.
  Status loadCSVAndCRDs(const TypeMeta& meta, const std::string& raw);
  Status extractCSV(std::string_view raw);
  Status extractPackageManifest(std::string_view raw);
  // The same for a document already decoded (or the decoding's error).
  Status extractCSV(Result<ClusterServiceVersion> decoded);
  Status extractPackageManifest(Result<PackageManifest> decoded);
  Status extractV1CRD(std::string_view raw);
  Status extractV1beta1CRD(std::string_view raw);

  // The mapping of what was read into a service package.
  Result<ServicePackage> ToServicePack() const;
  Result<PackageMeta> constructPackageMeta() const;
  Result<List<Resource>> constructResources() const;
  Resource resourceFromCRD(const InternalCRD& crd) const;
  // The CSV's version as text; empty without a CSV.
  std::string version() const;
  Result<LifecycleSpec> getLifecycle() const;
  InstallDependency installDependencyFromCSV() const;
  Result<UpgradeDependency> upgradeDependencyFromCSV() const;
  Map<std::string> operationsFromCSV() const;
};

std::unique_ptr<operatorLoader> newLoader();

// Problems of one walk as one error: a single text alone, several distinct
// texts joined with ", " inside "[" and "]".
Error joinProblems(const std::vector<Error>& problems);

// Completes resource r from the CSV's description of its owned CRD.
void fillCSVRelatedInfoIntoResource(Resource& r, const CRDDescription& csvCRD);
// The examples of annotation "alm-examples", re-encoded as indented JSON,
// by apiVersion + "/" + kind.
Result<std::map<std::string, std::string>> getCSVExamples(const ClusterServiceVersion& csv);
// Group "/" Version "/" Kind.
std::string getGVK(const InternalCRD& crd);
// The text must read as a version (leniently): "invalid version format: %v".
Status validateVersion(std::string_view v);
// The bundle folder packed as a zip through a temporary archive beside it;
// no bytes for an empty path.
Result<Bytes> constructRaw(const std::string& rawPackagePath);

}  // namespace zuziradi::operator_
