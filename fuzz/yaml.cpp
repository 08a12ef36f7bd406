// The YAML reader, and the property that a document's JSON form survives a
// trip through YAML unchanged: YAMLToJSON, JSONToYAML, YAMLToJSON.
#include "fuzz.hpp"
#include "zuziradi/codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto json = zuziradi::YAMLToJSON(zzfuzz::Text(data, size));
  if (!json.ok()) return 0;
  auto yaml = zuziradi::JSONToYAML(*json);
  FUZZ_CHECK(yaml.ok(), yaml.error().message());
  auto again = zuziradi::YAMLToJSON(*yaml);
  FUZZ_CHECK(again.ok(), again.error().message());
  FUZZ_CHECK(*again == *json, *json + " became " + *again);
  return 0;
}
