/*
 * The first call has mkdtemp fill in the X's in place; later calls return that stored path without
 * touching the disk.
 */
#include <cstdlib>
#include <string>

#include "fuzz.hpp"

namespace zzfuzz {

const std::string& ScratchFolder() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zuziradi-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return folder;
}

}  // namespace zzfuzz
