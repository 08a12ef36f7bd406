// Unpacking a zip archive.
#include "fuzz.hpp"
#include "unpack.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The name's suffix picks the zip format, whatever the bytes hold.
  zzfuzz::UnpackAndCheck(zzfuzz::Text(data, size), "in.zip");
  return 0;
}
