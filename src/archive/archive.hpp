// Subsystem archives: packing folders into gzip-compressed tar and zip
// archives and unpacking them safely within fixed limits. The public
// operations are declared in zuziradi/archive.hpp; this header holds what
// packing and unpacking share.
#pragma once

#include <string>
#include <string_view>

#include "zuziradi/archive.hpp"
#include "zuziradi/error.hpp"

namespace zuziradi::archive {

// "[kind] text": archive errors name their kind ("CompressError",
// "DecompressError") in brackets before the text.
inline Error WithKind(std::string_view kind, std::string_view text) {
  return Error("[" + std::string(kind) + "] " + std::string(text));
}
inline Error WithKind(std::string_view kind, const Error& cause) {
  return Wrap("[" + std::string(kind) + "]", cause, " ");
}

// A path that could not be made absolute.
inline Error AbsPathError(std::string_view given, const Error& cause) {
  return Wrap("error occurs when converted to an absolute path [" + std::string(given) + "], error", cause);
}

}  // namespace zuziradi::archive
