// Decoding a Kubernetes-style document (first YAML document, or one JSON
// value) straight into a record.
#pragma once

#include <string_view>

#include "codec/fields.hpp"
#include "codec/yaml.hpp"

namespace zuziradi::codec {

// ParseYamlOrJson, then the record's field table. From YAML, numbers and
// booleans fill text fields as their texts and field errors read "error
// unmarshaling JSON: <error>", as the Kubernetes YAML library has it; from
// JSON, field errors are Go's json texts unchanged.
template <class T>
Result<T> DecodeYamlOrJson(std::string_view text) {
  auto doc = ParseYamlOrJson(text);
  if (!doc.ok()) return doc.error();
  if (LooksLikeJson(text)) return FromJsonValue<T>(*doc);
  return FromYamlValue<T>(*doc);
}

}  // namespace zuziradi::codec
