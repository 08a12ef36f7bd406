/*
 * Fills in unset fields of a decoded definition in place and leaves given values alone, except for
 * the metadata namespace, which is always cleared. Both overloads share the helper templates, and
 * the stored versions are derived last, since v1beta1 may first have to build its version list.
 */
#include "kube/crd_defaults.hpp"

#include <string>

#include "gostd/strings.hpp"

namespace zuziradi::kube {
namespace {

constexpr std::int32_t kDefaultServicePort = 443;

template <class Names>
void defaultNames(Names& names) {
  // Kind "CronTab" gives "crontab" and "CronTabList". With an empty kind both names stay empty.
  if (names.Singular.empty()) names.Singular = gostd::strings::ToLower(names.Kind);
  if (names.ListKind.empty() && !names.Kind.empty()) names.ListKind = names.Kind + "List";
}

template <class Conversion>
Conversion& defaultConversion(std::optional<Conversion>& conversion) {
  // Only an absent conversion gets a strategy; a present one with an empty strategy is left as it
  // is.
  if (!conversion) conversion.emplace().Strategy = "None";
  return *conversion;
}

template <class ClientConfig>
void defaultServicePort(std::optional<ClientConfig>& config) {
  // A port that was given is kept, even if it is 0.
  if (config && config->Service && !config->Service->Port) config->Service->Port = kDefaultServicePort;
}

// Runs after the spec defaults, which may have created the versions.
template <class CRD>
void defaultStoredVersions(CRD& crd) {
  if (!crd.Status.StoredVersions.empty()) return;
  for (const auto& v : crd.Spec.Versions) {
    if (v.Storage) {
      crd.Status.StoredVersions = List<std::string>{v.Name};
      return;
    }
  }
}

}  // namespace

void SetDefaults(v1::CustomResourceDefinition& crd) {
  auto& spec = crd.Spec;
  defaultNames(spec.Names);
  auto& conversion = defaultConversion(spec.Conversion);
  if (conversion.Webhook) defaultServicePort(conversion.Webhook->ClientConfig);
  defaultStoredVersions(crd);
  crd.Metadata.Namespace.clear();
}

void SetDefaults(v1beta1::CustomResourceDefinition& crd) {
  auto& spec = crd.Spec;
  if (spec.Scope.empty()) spec.Scope = "Namespaced";
  defaultNames(spec.Names);
  // A lone version "v1" becomes a list with one served storage version of that name. The reverse
  // step below then has nothing to do.
  if (spec.Versions.empty() && !spec.Version.empty()) {
    v1beta1::CustomResourceDefinitionVersion version;
    version.Name = spec.Version;
    version.Served = true;
    version.Storage = true;
    spec.Versions = List<v1beta1::CustomResourceDefinitionVersion>{std::move(version)};
  }
  if (spec.Version.empty() && !spec.Versions.empty()) spec.Version = spec.Versions[0].Name;
  auto& conversion = defaultConversion(spec.Conversion);
  if (conversion.Strategy == "Webhook" && conversion.ConversionReviewVersions.empty())
    conversion.ConversionReviewVersions = List<std::string>{"v1beta1"};
  defaultServicePort(conversion.WebhookClientConfig);
  if (!spec.PreserveUnknownFields) spec.PreserveUnknownFields = true;
  defaultStoredVersions(crd);
  crd.Metadata.Namespace.clear();
}

}  // namespace zuziradi::kube
