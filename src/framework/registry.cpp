/*
 * Keeps handlers by package type in one table that registration and lookup share; a later
 * registration replaces an earlier one, and a null handler removes the entry.
 */
#include "framework/framework.hpp"

namespace zuziradi {
namespace framework {

HandlerMap& handlerMaps() {
  static HandlerMap handlers;
  return handlers;
}

}  // namespace framework

void RegisterHandler(const ServiceType& type, std::shared_ptr<const ServicePackHandler> handler) {
  if (handler == nullptr) {
    framework::handlerMaps().erase(type);
    return;
  }
  framework::handlerMaps()[type] = std::move(handler);
}

// Shares ownership, so a handler stays alive for its caller even after removal.
std::shared_ptr<const ServicePackHandler> FindHandler(std::string_view type) {
  const auto& handlers = framework::handlerMaps();
  auto found = handlers.find(type);
  return found == handlers.end() ? nullptr : found->second;
}

}  // namespace zuziradi
