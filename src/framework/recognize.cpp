/*
 * Tells a package's type from its top-level names alone, without opening the files; an unreadable
 * folder and one without a telling name give different errors.
 */
#include "files/files.hpp"
#include "framework/framework.hpp"
#include "gostd/strings.hpp"

namespace zuziradi::framework {
namespace {

bool IsHelmChartName(std::string_view name) { return gostd::strings::EqualFold(name, "Chart.yaml"); }
bool IsTalvoLifecycleName(std::string_view name) { return gostd::strings::EqualFold(name, "lifecycle.yaml"); }
bool IsOperatorPackageName(std::string_view name) { return name.ends_with(".package.yaml"); }

}  // namespace

Result<ServiceType> recognizeServicePackageType(std::string_view filePath) {
  std::string path(filePath);
  auto names = files::ReadDirNames(path);
  if (!names.ok()) return Wrap("error reading filepath " + path, names.error());
  // Name order decides, not the order of the tests: "LIFECYCLE.yaml" beside "chart.yaml" gives
  // talvo, as 'L' sorts before 'c'.
  for (const std::string& name : *names) {
    if (IsHelmChartName(name)) return ServiceType(kServiceTypeHelm);
    if (IsTalvoLifecycleName(name)) return ServiceType(kServiceTypeTalvo);
    if (IsOperatorPackageName(name)) return ServiceType(kServiceTypeOperator);
  }
  return Error("can't recognize package type, please check if the package has a right file structure");
}

}  // namespace zuziradi::framework
