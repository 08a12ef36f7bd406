// The CRD intake: reading, defaulting, converting and validating a CRD
// document of either version, and flattening it.
#include "fuzz.hpp"
#include "zuziradi/zuziradi.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)zuziradi::IntakeCRD(zzfuzz::Text(data, size));
  return 0;
}
