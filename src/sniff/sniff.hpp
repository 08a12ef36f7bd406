// Content sniffing as Go's net/http.DetectContentType does it (the WHATWG
// MIME Sniffing algorithm over the first 512 bytes), and media types by file
// extension as Go's mime.TypeByExtension gives them from its built-in table.
#pragma once

#include <string>
#include <string_view>

namespace zuziradi::sniff {

// The media type the first 512 bytes of data suggest, as Go names it
// ("application/x-gzip", "text/plain; charset=utf-8", ...).
std::string DetectContentType(std::string_view data);

// The media type of a file extension (".png", ".SVG") from Go's built-in
// table: looked up as given, then lower-cased; the empty text when the
// extension is not in it. The system's mime.types files, which Go also reads
// and which may add or change entries, are not read: the answers are the
// same on every machine.
std::string_view TypeByExtension(std::string_view ext);

}  // namespace zuziradi::sniff
