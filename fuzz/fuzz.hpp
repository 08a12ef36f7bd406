// What the fuzz targets share: a check that stops the run with a message,
// and a scratch folder of the process's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// Stops the run when a property does not hold; libFuzzer keeps the input.
#define FUZZ_CHECK(cond, what)                                                  \
  do {                                                                          \
    if (!(cond)) {                                                              \
      std::fprintf(stderr, "property broken: %s (%s)\n", #cond, std::string(what).c_str()); \
      std::abort();                                                             \
    }                                                                           \
  } while (false)

namespace zzfuzz {

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A folder made once per process under the system's temporary folder, for
// targets that must write their input to a file.
const std::string& ScratchFolder();

}  // namespace zzfuzz
