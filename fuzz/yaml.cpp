// The YAML reader, and the property that a document's JSON form survives a
// trip through YAML: YAMLToJSON, JSONToYAML, YAMLToJSON give the same JSON
// value. The texts may differ where invalid UTF-8 was read: Go's JSON writer
// writes such a byte as the escape \ufffd, and the same character read back
// as text is written as itself; and keys sort by their bytes, which the
// replacement changes. So the values are compared as maps. JSONToYAML reads
// the JSON with the YAML reader, as Go's does, and so refuses what YAML
// cannot hold (a control character decoded from !!binary): that is no fault.
// Nor is a NEL character (U+0085, the escape \N) in a text: JSON writes it
// as itself, and YAML reading the JSON takes it for a line break and folds
// it with the spaces around it, as Go's JSONToYAML does.
#include "codec/json_text.hpp"
#include "fuzz.hpp"
#include "zuziradi/codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto json = zuziradi::YAMLToJSON(zzfuzz::Text(data, size));
  if (!json.ok()) return 0;
  auto yaml = zuziradi::JSONToYAML(*json);
  if (!yaml.ok()) return 0;
  auto again = zuziradi::YAMLToJSON(*yaml);
  FUZZ_CHECK(again.ok(), again.error().message());
  if (*again == *json || json->find("\xC2\x85") != std::string::npos) return 0;
  auto first = zuziradi::codec::ParseJson(*json);
  auto second = zuziradi::codec::ParseJson(*again);
  FUZZ_CHECK(first.ok() && second.ok(), *json + " became " + *again);
  zuziradi::codec::SortKeys(*first);
  zuziradi::codec::SortKeys(*second);
  FUZZ_CHECK(*first == *second, *json + " became " + *again);
  return 0;
}
