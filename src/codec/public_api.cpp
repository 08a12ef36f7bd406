#include "zuziradi/codec.hpp"

#include "codec/json_text.hpp"
#include "codec/yaml.hpp"

namespace zuziradi {

Result<std::string> YAMLToJSON(std::string_view yaml) {
  auto doc = codec::ParseYamlValue(yaml);
  if (!doc.ok()) return doc.error();
  // Go writes the decoded maps with sorted keys.
  codec::SortKeys(*doc);
  return codec::EncodeJson(*doc);
}

Result<std::string> JSONToYAML(std::string_view json) {
  // Like the Go library, read the JSON text with the YAML reader so that
  // numbers keep their integer or float kind.
  auto doc = codec::ParseYamlValue(json);
  if (!doc.ok()) return doc.error();
  return codec::WriteYamlAsDecoded(*doc);
}

}  // namespace zuziradi
