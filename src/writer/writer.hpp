// Talvo package writer (subsystem "writer"). The entry point,
// ConvertServicePackToTalvoPackage, is declared in zuziradi/writer.hpp; the
// CSD records are in zuziradi/talvo_types.hpp with their field tables in
// model/talvo_fields.hpp. The steps below are exposed for tests.
#pragma once

#include <string>
#include <string_view>

#include "model/talvo_fields.hpp"
#include "zuziradi/writer.hpp"

namespace zuziradi::writer {

// Writes a CRD file for every CRD text of the lifecycle, and a CSD file and
// vendor files for every resource of that CRD's kind.
Status processCRDs(const ServicePackage& servicePackage, const std::string& dir);

// Builds the CSD of resource r (index i in the package, from 0) and writes
// its vendor files under path/manifests/vendor.
Result<CustomServiceDefinition> constructCSDAndVendorFolderFromResource(std::size_t i, const Resource& r,
                                                                        const GVKAndName& crdRef,
                                                                        std::string_view crdKind,
                                                                        const std::string& path);

// The CSD spec of resource r, without its capability requirements and
// service-entity dependencies.
CustomServiceDefinitionSpec constructCSDSpec(const GVKAndName& crdRef, const Resource& r);

// The vendor file name of a capability kind, or the empty text.
std::string vendorFileName(std::string_view capabilityKind);

}  // namespace zuziradi::writer
