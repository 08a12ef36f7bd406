// Unpacking an archive given as bytes into a fresh folder, and checking that
// nothing landed outside it and the limits held.
#pragma once

#include <cstdint>
#include <string_view>

namespace zzfuzz {

void UnpackAndCheck(std::string_view bytes, std::string_view archiveName);

}  // namespace zzfuzz
