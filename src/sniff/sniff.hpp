// Content sniffing as Go's net/http.DetectContentType does it (the WHATWG
// MIME Sniffing algorithm over the first 512 bytes).
#pragma once

#include <string>
#include <string_view>

namespace zuziradi::sniff {

// The media type the first 512 bytes of data suggest, as Go names it
// ("application/x-gzip", "text/plain; charset=utf-8", ...).
std::string DetectContentType(std::string_view data);

}  // namespace zuziradi::sniff
