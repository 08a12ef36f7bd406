// .Capabilities as `helm lint` sets it: Kubernetes v1.24.0, the API
// versions a Helm build for that release knows, in Helm's order, and the
// Helm build information.
#pragma once

#include <span>
#include <string_view>

#include "template/value.hpp"

namespace zuziradi::helm {

inline constexpr std::string_view kKubeVersion = "v1.24.0";
inline constexpr std::string_view kKubeVersionMajor = "1";
inline constexpr std::string_view kKubeVersionMinor = "24";
inline constexpr std::string_view kHelmVersion = "v3.15.4";
inline constexpr std::string_view kHelmGoVersion = "go1.19.8";

// The default API versions ("v1", "apps/v1", ...).
std::span<const std::string_view> DefaultAPIVersions();

// The type chartutil.VersionSet ([]string with the method Has).
const tmpl::TypeRef& VersionSetType();

// A *chartutil.Capabilities with the defaults above.
tmpl::Value MakeCapabilities();

}  // namespace zuziradi::helm
