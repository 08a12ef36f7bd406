// The HelmRelease kind that stands for a release of a chart: its
// CustomResourceDefinition (from a template held in the program, with the
// chart's values.yaml as the schema of spec.values), the instance that
// serves as default input, and their records.
#pragma once

#include <string>
#include <string_view>

#include "codec/fields.hpp"
#include "helm/chart.hpp"
#include "kube/meta_fields.hpp"
#include "zuziradi/error.hpp"
#include "zuziradi/kube/json_schema.hpp"
#include "zuziradi/model.hpp"
#include "zuziradi/talvo_types.hpp"

namespace zuziradi::helm {

inline constexpr std::string_view kHelmReleaseKind = "HelmRelease";
inline constexpr std::string_view kHelmReleaseVersion = "v1alpha1";

// HelmReleaseGroup + "/v1alpha1".
std::string helmReleaseAPIVersion();

struct HelmReleaseSpec {
  std::string Name;     // chart name
  std::string Version;  // chart version
  std::string Source;   // where the chart comes from
  Json Values;          // the values to install the chart with

  friend bool operator==(const HelmReleaseSpec&, const HelmReleaseSpec&) = default;
};

struct HelmRelease : TypeMeta {
  kube::ObjectMeta Metadata;
  HelmReleaseSpec Spec;

  friend bool operator==(const HelmRelease&, const HelmRelease&) = default;
};

// How deep values may nest, counting the maps and lists of values.yaml
// (the top map included) and, for a sub-chart, the maps its values are
// merged under. Each level adds two to the nesting of the definition's
// schema, and the readers of the written definition and the conversions of
// its schema stop (or run out of stack) well before ten thousand.
inline constexpr int kMaxValuesDepth = 1000;

// Fails when the values of the chart, or of any sub-chart below the maps it
// is merged under, nest deeper than kMaxValuesDepth.
Status checkValuesDepth(const Chart& cht);

// The definition template, YAML.
std::string helmCRDTemplate();

// The schema of each entry of a values map (an object, or null for none).
Result<Map<kube::JSONSchemaProps>> convertValuesToJSONSchemaProps(const Json& chartValues);

// The schema type of one value read from values.yaml: "string" (also for
// null), "number", "boolean", "array" or "object".
Result<std::string> getCRDSupportedType(const Json& chartValue);

// Merges the values of cht's sub-charts, recursively, into values (an
// object): each sub-chart's own values, with the entries of the map under
// its name in values laid over them one level deep, replace that entry.
void constructValues(const Chart& cht, Json& values);

}  // namespace zuziradi::helm

namespace zuziradi::codec {

template <>
struct Record<helm::HelmReleaseSpec> {
  using T = helm::HelmReleaseSpec;
  static constexpr std::string_view name = "HelmReleaseSpec", package = "v1alpha1";
  static constexpr auto fields = std::make_tuple(always("name", &T::Name), always("version", &T::Version),
                                                 always("source", &T::Source), always("values", &T::Values));
};
ZZ_EXTERN_RECORD_TABLE(helm::HelmReleaseSpec)

template <>
struct Record<helm::HelmRelease> {
  using T = helm::HelmRelease;
  static constexpr std::string_view name = "HelmRelease", package = "v1alpha1";
  static constexpr auto fields = std::make_tuple(field("kind", &T::Kind), field("apiVersion", &T::APIVersion),
                                                 always("metadata", &T::Metadata), always("spec", &T::Spec));
};
ZZ_EXTERN_RECORD_TABLE(helm::HelmRelease)

}  // namespace zuziradi::codec
