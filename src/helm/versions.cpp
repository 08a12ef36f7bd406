// Chart versions and dependency ranges, in Masterminds semantic versions.
#include "helm/chart.hpp"
#include "semver/masterminds.hpp"

namespace zuziradi::helm {

namespace mm = semver::masterminds;

bool IsValidChartVersion(std::string_view text) { return mm::NewVersion(text).ok(); }

bool IsCompatibleRange(std::string_view range, std::string_view version) {
  auto v = mm::NewVersion(version);
  if (!v.ok()) return false;
  auto constraints = mm::NewConstraint(range);
  if (!constraints.ok()) return false;
  return constraints->Check(*v);
}

}  // namespace zuziradi::helm
