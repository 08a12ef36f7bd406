// The old Helm form of a service package: one resource whose kind ends in
// "HelmRelease" and a chart archive kept in the deployment's environment.

#include <algorithm>
#include <charconv>
#include <map>

#include "codec/base64.hpp"
#include "common/common.hpp"
#include "gostd/strconv.hpp"
#include "gostd/strings.hpp"

namespace zuziradi::common {
namespace {

// The environment of the first container of the first deployment, by name.
Result<std::map<std::string, std::string>> firstContainerEnv(const LifecycleSpec& lifecycle) {
  const auto& deployments = lifecycle.Install.DeploymentSpecs;
  if (deployments.empty()) return Error("can not get old helm type: the lifecycle has no deployment");
  const Json& spec = deployments[0].Spec;
  const Json* containers = nullptr;
  if (spec.is_object() && spec.contains("template") && spec["template"].is_object() &&
      spec["template"].contains("spec") && spec["template"]["spec"].is_object() &&
      spec["template"]["spec"].contains("containers")) {
    containers = &spec["template"]["spec"]["containers"];
  }
  if (!containers || !containers->is_array() || containers->empty() || !containers->front().is_object()) {
    return Error("can not get old helm type: the first deployment " + gostd::strconv::Quote(deployments[0].Name) +
                 " has no container");
  }
  std::map<std::string, std::string> env;
  const Json& container = containers->front();
  if (auto it = container.find("env"); it != container.end() && it->is_array()) {
    for (const Json& var : *it) {
      if (!var.is_object()) continue;
      auto name = var.find("name");
      auto value = var.find("value");
      std::string nameText = name != var.end() && name->is_string() ? name->get<std::string>() : "";
      env[nameText] = value != var.end() && value->is_string() ? value->get<std::string>() : "";
    }
  }
  return env;
}

// One more than the largest i for which "CHART-i" is set (0 when none is):
// every later piece is absent, so reading stops there even when the count
// is much larger.
long long pieceBound(const std::map<std::string, std::string>& env) {
  long long bound = 0;
  for (const auto& [name, value] : env) {
    std::string_view suffix = std::string_view(name);
    if (!suffix.starts_with("CHART-")) continue;
    suffix.remove_prefix(6);
    long long index = 0;
    auto [end, ec] = std::from_chars(suffix.data(), suffix.data() + suffix.size(), index);
    if (ec != std::errc() || end != suffix.data() + suffix.size() || index < 0) continue;
    if ("CHART-" + std::to_string(index) != name) continue;  // e.g. CHART-01 is never read
    bound = std::max(bound, index + 1);
  }
  return bound;
}

}  // namespace

bool IsOldHelmType(const ServicePackage& servicePackage) {
  if (servicePackage.Resources.size() != 1) return false;
  const std::string& kind = servicePackage.Resources[0].Meta.Kind;
  if (kind.find(ReleaseKind) == std::string::npos) return false;
  return !gostd::strings::EqualFold(kind, ReleaseKind);
}

Result<Bytes> ConstructRawFromLifecycle(LifecycleSpec lifecycle) {
  auto env = firstContainerEnv(lifecycle);
  if (!env.ok()) return env.error();
  auto lookup = [&](const std::string& name) -> std::string {
    auto it = env->find(name);
    return it == env->end() ? "" : it->second;
  };
  if (!env->contains("CHART-0")) {
    auto bytes = codec::base64Decode(lookup("CHART"));
    if (!bytes.ok()) return bytes.error();
    return Bytes(std::move(*bytes));
  }
  if (!env->contains("CHART")) return Error("can not get old helm type from CHART or CHART-0");
  auto count = gostd::strconv::Atoi(lookup("CHART"));
  if (!count.ok()) return count.error();
  std::string raw;
  const long long last = std::min<long long>(*count, pieceBound(*env));
  for (long long i = 0; i < last; ++i) {
    auto piece = codec::base64Decode(lookup("CHART-" + std::to_string(i)));
    if (!piece.ok()) return piece.error();
    raw += *piece;
  }
  return Bytes(std::move(raw));
}

}  // namespace zuziradi::common
