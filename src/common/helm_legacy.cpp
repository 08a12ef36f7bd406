// The old Helm form of a service package: one resource whose kind ends in
// "HelmRelease" and a chart archive kept in the deployment's environment.
#include <cerrno>
#include <charconv>
#include <fmt/format.h>
#include <algorithm>
#include <map>

#include "codec/base64.hpp"
#include "common/common.hpp"

namespace zuziradi::common {
namespace {

bool equalFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Go's %q of a text: double quotes, with quotes, backslashes and control
// characters escaped.
std::string quote(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7f) out += fmt::format("\\x{:02x}", c);
        else out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Go's strconv.Atoi: an optional sign and decimal digits, within 64 bits.
Result<long long> atoi(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  bool allDigits = !digits.empty();
  for (char c : digits) allDigits = allDigits && c >= '0' && c <= '9';
  if (!allDigits) return Error("strconv.Atoi: parsing " + quote(text) + ": invalid syntax");
  unsigned long long magnitude = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
  if (ec == std::errc::result_out_of_range || end != digits.data() + digits.size() || magnitude > limit) {
    return Error("strconv.Atoi: parsing " + quote(text) + ": value out of range");
  }
  if (negative) return magnitude == limit ? static_cast<long long>(-9223372036854775807LL - 1) : -static_cast<long long>(magnitude);
  return static_cast<long long>(magnitude);
}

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
    return Error("can not get old helm type: the first deployment " + quote(deployments[0].Name) +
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
    if (fmt::format("CHART-{}", index) != name) continue;  // e.g. CHART-01 is never read
    bound = std::max(bound, index + 1);
  }
  return bound;
}

}  // namespace

bool IsOldHelmType(const ServicePackage& servicePackage) {
  if (servicePackage.Resources.size() != 1) return false;
  const std::string& kind = servicePackage.Resources[0].Meta.Kind;
  if (kind.find(ReleaseKind) == std::string::npos) return false;
  return !equalFold(kind, ReleaseKind);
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
  auto count = atoi(lookup("CHART"));
  if (!count.ok()) return count.error();
  std::string raw;
  const long long last = std::min(*count, pieceBound(*env));
  for (long long i = 0; i < last; ++i) {
    auto piece = codec::base64Decode(lookup(fmt::format("CHART-{}", i)));
    if (!piece.ok()) return piece.error();
    raw += *piece;
  }
  return Bytes(std::move(raw));
}

}  // namespace zuziradi::common
