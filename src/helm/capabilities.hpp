// .Capabilities as `helm lint` sets it: Kubernetes v1.24.0, the API
// versions a Helm build for that release knows, in Helm's order, and the
// Helm build information.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "template/value.hpp"
#include "zuziradi/error.hpp"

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

// .Capabilities.KubeVersion: "v1.28.0", "1", "28".
struct KubeVersion {
  std::string version{kKubeVersion}, major{kKubeVersionMajor}, minor{kKubeVersionMinor};
};
// Helm's chartutil.ParseKubeVersion: a Masterminds version, written back
// normalised with a "v" ("1.28" gives "v1.28.0").
Result<KubeVersion> ParseKubeVersion(std::string_view version);

struct CapabilitiesOptions {
  KubeVersion kube;
  std::vector<std::string> extraAPIVersions;  // after the default ones
};

// A *chartutil.Capabilities: the defaults above unless options say otherwise.
tmpl::Value MakeCapabilities(const CapabilitiesOptions& options = {});

}  // namespace zuziradi::helm
