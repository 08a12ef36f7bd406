// The conversion framework: the interface of a package-type handler, the
// registry of handlers, and ConvertToServicePack, which recognises a package
// folder's type, reads it with the matching handler and validates the result.
//
// The registry is filled once at start-up, before any conversion, through
// RegisterDefaultHandlers() (zuziradi/handlers.hpp; the program entry calls
// it) or RegisterHandler, and is only read afterwards.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zuziradi/error.hpp"
#include "zuziradi/model.hpp"

namespace zuziradi {

// A package-type handler. Implementations are stateless: one instance serves
// any number of calls.
class ServicePackHandler {
 public:
  virtual ~ServicePackHandler() = default;

  // Reads the package folder at filePath (in the handler's own format, not an
  // archive) into a new service package whose Raw holds the package as read,
  // packed as an archive.
  virtual Result<ServicePackage> ConvertToServicePack(const std::string& filePath) const = 0;

  // The versions to which curVersion may be upgraded; versions maps each
  // available version to its upgrade configuration text.
  virtual Result<std::vector<std::string>> DesireAvailableVersionsToUpgrade(
      const std::string& curVersion, const std::map<std::string, std::string>& versions) const = 0;

  // Brings a service package produced earlier up to date from itself and
  // the archive in its Raw. Returns the package to use from now on: every
  // handler returns &servicePackage, unchanged or changed in place.
  virtual Result<ServicePackage*> RawConvertToServicePack(ServicePackage& servicePackage) const = 0;
};

// Registers handler for the package type, replacing an earlier registration;
// a null handler removes the type's registration.
void RegisterHandler(const ServiceType& type, std::shared_ptr<const ServicePackHandler> handler);

// The handler registered for a package type, or nullptr.
std::shared_ptr<const ServicePackHandler> FindHandler(std::string_view type);

// Reads the package folder at filePath with the handler for its type (told by
// the names at the top of the folder) and validates the result. Errors:
// "error reading filepath %v: %v", "can't recognize package type, please
// check if the package has a right file structure", "unknown service type
// %s", or the handler's or the validation's error unchanged.
Result<ServicePackage> ConvertToServicePack(std::string_view filePath);

}  // namespace zuziradi
