// Conversion between YAML and JSON texts as the Kubernetes YAML library
// (sigs.k8s.io/yaml) does it.
#pragma once

#include <string>
#include <string_view>

#include "zuziradi/error.hpp"

namespace zuziradi {

// The first YAML document of `yaml` as compact JSON: YAML 1.1 scalars
// (yes/no/on/off are booleans), keys converted to texts and written in byte
// order, <, > and & escaped. An empty text gives "null". Fails on YAML errors
// and on values JSON cannot hold ("json: unsupported value: +Inf").
Result<std::string> YAMLToJSON(std::string_view yaml);

// A JSON (or YAML) text as a block-style YAML document with the keys of every
// mapping in the Go YAML library's order (digit runs by value, letters last). An empty text gives "null\n".
Result<std::string> JSONToYAML(std::string_view json);

}  // namespace zuziradi
