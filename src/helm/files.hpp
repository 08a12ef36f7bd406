// .Files in chart templates: Helm's engine.files, a map from each file's
// name to its bytes with the methods Get, GetBytes, Glob, Lines, AsConfig
// and AsSecrets.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "helm/chart.hpp"
#include "template/value.hpp"
#include "zuziradi/error.hpp"

namespace zuziradi::helm {

// The type engine.files (map[string][]uint8 with Helm's methods).
const tmpl::TypeRef& FilesType();

// A chart's .Files: its other files by name.
tmpl::Value MakeFiles(const std::vector<File>& files);

}  // namespace zuziradi::helm
