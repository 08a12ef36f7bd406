// Chart values as Helm computes them: values.yaml decoding, lookups by
// dotted path, coalescing a chart's values with its sub-charts' (nulls
// delete, maps merge deeply, "global" is pushed down), and dependency
// processing (aliases, tags, conditions, import-values).
//
// The lint pipeline is ComputeValues: dependency processing, then
// coalescing twice, as `helm lint` does, so that every key whose value is
// null at any map depth is gone. The render pipeline is
// ComputeInstallValues, with one coalescing pass. A sub-chart's .Values is
// the table under its name in its parent's .Values (ChartValues).
//
// Where Helm walks a Go map, its order is random; here maps are walked in
// their document order and sub-charts in the order of the chart tree.
#pragma once

#include <string>
#include <string_view>

#include "helm/chart.hpp"
#include "helm/loader.hpp"
#include "zuziradi/error.hpp"
#include "zuziradi/values.hpp"

namespace zuziradi::helm {

// Decodes a values text as Helm does (sigs.k8s.io/yaml into a Go map): the
// first YAML document, every number a float; an object, or null when the
// text holds no document. goType names the destination in type errors:
// "map[string]interface {}" for the chart loader, "chartutil.Values" for
// lint's own read.
Result<Json> DecodeValues(std::string_view text, std::string_view goType = "map[string]interface {}");

// Helm's check of values against one chart's schema text: the text is read
// as the first JSON value in it (an empty text fails with "EOF"), null
// values count as an empty object, and the failed checks become one line
// each, "- <field>: <description>\n", in one error.
Status ValidateAgainstSingleSchema(const Json& values, std::string_view schemaText);

// The table at a dotted path ("a.b"): fails with `"b" is not a table` when
// an element is missing or is not a map.
Result<const Json*> Table(const Json& values, std::string_view path);
// The non-table value at a dotted path: fails with `"key" is not a value`.
Result<const Json*> PathValue(const Json& values, std::string_view path);

// The .Values of a sub-chart: the table under its name in the parent's
// .Values (the name read as a dotted path, as Helm looks it up), else an
// empty object.
Json ChartValues(const Json& parentValues, std::string_view chartName);

// The chart's values below overrides (which win), each sub-chart's values
// below the table under its name, "global" copied down; a null deletes the
// key below it. A sub-chart table that is not a map fails: "type mismatch
// on <name>: %!t(string=x)". As in Helm, the chart's own tables are shared
// with the result while it is built, so what is merged into them stays in
// the chart's values (Chart::values shows it afterwards).
Result<Json> CoalesceValues(Chart& chart, const Json& overrides, Warnings* warnings = nullptr);

// Applies the chart's declared dependencies to its loaded sub-charts:
// aliases (renamed copies), tags and conditions (disabled sub-charts are
// removed), recursively, then import-values from the bottom up (which, in
// every chart that declares dependencies, replaces its values by their
// coalesced form with the imported tables below them).
Status ProcessDependencies(Chart& chart, const Json& overrides, Warnings* warnings = nullptr);

// The root chart's .Values as `helm lint` computes it: ProcessDependencies,
// then CoalesceValues twice (the second pass deletes every key whose value
// is null).
Result<Json> ComputeValues(Chart& chart, const Json& overrides, Warnings* warnings = nullptr);

// The root chart's .Values as `helm template` and `helm install` compute
// it: ProcessDependencies, then CoalesceValues once (nulls in the chart's
// own values stay).
Result<Json> ComputeInstallValues(Chart& chart, const Json& overrides, Warnings* warnings = nullptr);

}  // namespace zuziradi::helm
