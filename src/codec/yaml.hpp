// YAML text <-> DOM through libyaml, resolving scalars as the Kubernetes
// ecosystem's YAML library (YAML 1.1) does.
#pragma once

#include <string>
#include <string_view>

#include "zuziradi/error.hpp"
#include "zuziradi/values.hpp"

namespace zuziradi::codec {

// Decodes the first YAML document of `text`. An empty input is an error.
Result<Json> ParseYaml(std::string_view text);

// Writes a DOM as a block-style YAML document, mapping keys in byte order.
Result<std::string> WriteYaml(const Json& value);

// Decodes the first document of a YAML or JSON text: JSON when the first
// non-blank character within the first 30 bytes is "{", else YAML.
Result<Json> ParseYamlOrJson(std::string_view text);

}  // namespace zuziradi::codec
