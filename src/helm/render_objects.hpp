// The Go structs of Helm's render context (tmpl::StructObject values):
// .Chart from the chart's metadata.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "helm/chart.hpp"
#include "template/struct_object.hpp"
#include "template/value.hpp"

namespace zuziradi::helm {

using tmpl::StructObject;

// .Chart: struct { chart.Metadata; IsRoot bool }.
tmpl::Value MakeChartObject(const Metadata& metadata, bool isRoot);

}  // namespace zuziradi::helm
