// The Talvo package writer: lays a service package out as a Talvo package
// folder (metadata.yaml, lifecycle.yaml, manifests with CRD, CSD and vendor
// files, and the unpacked original package under raw).
#pragma once

#include <string>

#include "zuziradi/error.hpp"
#include "zuziradi/model.hpp"
#include "zuziradi/talvo_types.hpp"  // PackageApiGroup, HelmReleaseGroup, CSD records

namespace zuziradi {

// Writes the Talvo package of servicePackage into the folder dir (created as
// needed; entries already there stay, files of the same names are replaced).
// The service package is taken by value: the caller's record never changes.
Status ConvertServicePackToTalvoPackage(ServicePackage servicePackage, std::string dir);

}  // namespace zuziradi
