// The records' text forms: a record read from YAML writes as JSON, and that
// JSON reads back into a record that writes the same JSON (a fixed point).
// The first byte picks the record.
#include "fuzz.hpp"
#include "zuziradi/model.hpp"

namespace {

template <class T>
void roundTrip(std::string_view text) {
  auto record = zuziradi::FromYaml<T>(text);
  if (!record.ok()) return;
  auto json = zuziradi::ToJson(*record);
  FUZZ_CHECK(json.ok(), json.error().message());
  auto back = zuziradi::FromJson<T>(*json);
  FUZZ_CHECK(back.ok(), back.error().message() + " reading " + *json);
  auto again = zuziradi::ToJson(*back);
  FUZZ_CHECK(again.ok() && *again == *json, *json);
  auto yaml = zuziradi::ToYaml(*record);
  FUZZ_CHECK(yaml.ok(), yaml.error().message());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view text = zzfuzz::Text(data + 1, size - 1);
  switch (data[0] % 6) {
    case 0: roundTrip<zuziradi::ServicePackage>(text); break;
    case 1: roundTrip<zuziradi::PackageMeta>(text); break;
    case 2: roundTrip<zuziradi::LifecycleSpec>(text); break;
    case 3: roundTrip<zuziradi::Resource>(text); break;
    case 4: roundTrip<zuziradi::Descriptor>(text); break;
    default: roundTrip<zuziradi::CustomResource>(text); break;
  }
  return 0;
}
