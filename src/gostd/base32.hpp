// Go's encoding/base32 with the standard alphabet (RFC 4648) and padding.
#pragma once

#include <string>
#include <string_view>

#include "zuziradi/error.hpp"

namespace zuziradi::gostd::base32 {

// StdEncoding.EncodeToString.
std::string EncodeToString(std::string_view data);

// StdEncoding.DecodeString: line breaks are skipped; a failure reads
// "illegal base32 data at input byte N" with the offset (in the text without
// its line breaks) that Go names.
Result<std::string> DecodeString(std::string_view text);

}  // namespace zuziradi::gostd::base32
