// Shared conversion utilities (subsystem "common"): small stateless helpers
// that several package handlers and the Talvo package writer use.
//
//   AttributesFromAnnotation  split a comma-separated annotation value
//   binary, IsSVG             recognise binary and SVG content
//   WriteStructToYAMLFile     write a record's JSON form as a YAML file
//   IsOldHelmType             recognise a service package in the old Helm form
//   ConstructRawFromLifecycle recover the chart archive of that form
//   kMetadataFile ...         the names of a Talvo package's layout
#pragma once

#include <string>
#include <string_view>

#include "codec/fields.hpp"
#include "codec/yaml.hpp"
#include "zuziradi/error.hpp"
#include "zuziradi/model.hpp"
#include "zuziradi/values.hpp"

namespace zuziradi::common {

// The layout of a Talvo package folder, which the writer writes and the
// Talvo handler reads.
inline constexpr std::string_view kMetadataFile = "metadata.yaml";
inline constexpr std::string_view kLifecycleFile = "lifecycle.yaml";
inline constexpr std::string_view kManifestsFolder = "manifests";
inline constexpr std::string_view kVendorFolder = "vendor";
inline constexpr std::string_view kRawFolder = "raw";

// The resource kind of a Helm release.
inline constexpr std::string_view ReleaseKind = "HelmRelease";

// The value of annotations[k] split at "," with each piece trimmed of white
// space (empty pieces kept); an empty list when the map or the key is absent.
List<std::string> AttributesFromAnnotation(const Map<std::string>& annotations, std::string_view k);

// True when buf has at least 24 bytes and one of its first 24 is in 0..8.
bool binary(std::string_view buf);

// True when buf is not binary and, with HTML comments removed, is one svg
// element, optionally after an XML declaration and an SVG doctype, with no
// "*" after the opening tag.
bool IsSVG(std::string_view buf);

namespace detail {
Status writeYamlText(const Result<std::string>& yaml, std::string_view outputFilePath);
}

// Writes the record's JSON form as a YAML document (keys sorted) to
// outputFilePath (file 0600), creating its folder with parents (0750).
template <class T>
Status WriteStructToYAMLFile(const T& inputStruct, std::string_view outputFilePath) {
  return detail::writeYamlText(codec::WriteYaml(codec::ToJsonValue(inputStruct)), outputFilePath);
}

// True when the package has at most one resource and the first resource's
// kind contains "HelmRelease" without being it (letter case ignored for the
// equality): e.g. MysqlHelmRelease. A package without resources is not.
bool IsOldHelmType(const ServicePackage& servicePackage);

// The chart archive kept, base64-encoded, in the environment of the first
// container of the first deployment: "CHART", or the count "CHART" and the
// pieces "CHART-0", "CHART-1", ...
Result<Bytes> ConstructRawFromLifecycle(LifecycleSpec lifecycle);

}  // namespace zuziradi::common
