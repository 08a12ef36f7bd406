// Subsystem framework: the handler interface and registry, recognition of a
// package folder's type and dispatch (public part: zuziradi/framework.hpp).
//
//   recognizeServicePackageType  the type told by a folder's top-level names
//   handlerMaps                  the registry itself
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "zuziradi/framework.hpp"

namespace zuziradi::framework {

using HandlerMap = std::map<ServiceType, std::shared_ptr<const ServicePackHandler>, std::less<>>;

// The registry: the one process-wide table, made on first use.
HandlerMap& handlerMaps();

// The package type told by the entries directly inside the folder filePath,
// taken in byte order of their names: "Chart.yaml" (any letter case) is
// "helm", "lifecycle.yaml" (any letter case) is "talvo", a name ending in
// ".package.yaml" (exact case) is "operator"; the first entry that passes
// decides.
Result<ServiceType> recognizeServicePackageType(std::string_view filePath);

}  // namespace zuziradi::framework
