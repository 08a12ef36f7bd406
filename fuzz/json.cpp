// The JSON reader and writer: what is read is written, and reads back to
// the same text.
#include "codec/json_text.hpp"
#include "fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto value = zuziradi::codec::ParseJson(zzfuzz::Text(data, size));
  if (!value.ok()) return 0;
  auto text = zuziradi::codec::EncodeJson(*value);
  FUZZ_CHECK(text.ok(), text.error().message());
  auto again = zuziradi::codec::ParseJson(*text);
  FUZZ_CHECK(again.ok(), again.error().message());
  FUZZ_CHECK(zuziradi::codec::WriteJson(*again) == *text, *text);
  return 0;
}
