// Standard base64 (RFC 4648 section 4, with padding) as Go's encoding/base64
// StdEncoding reads and writes it.
#pragma once

#include <string>
#include <string_view>

#include "zuziradi/error.hpp"

namespace zuziradi::codec {

std::string base64Encode(std::string_view data);

// Line breaks are skipped; a failure reads "illegal base64 data at input byte
// N" with the offset Go names.
Result<std::string> base64Decode(std::string_view text);

}  // namespace zuziradi::codec
