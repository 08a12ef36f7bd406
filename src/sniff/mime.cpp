// Media types by file extension: Go's built-in table (mime package, Go 1.19).
#include <array>
#include <string>
#include <utility>

#include "sniff/sniff.hpp"

namespace zuziradi::sniff {
namespace {

using namespace std::string_view_literals;

// Keys in lower case, sorted.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kBuiltinTypes = {{
    {".avif"sv, "image/avif"sv},
    {".css"sv, "text/css; charset=utf-8"sv},
    {".gif"sv, "image/gif"sv},
    {".htm"sv, "text/html; charset=utf-8"sv},
    {".html"sv, "text/html; charset=utf-8"sv},
    {".jpeg"sv, "image/jpeg"sv},
    {".jpg"sv, "image/jpeg"sv},
    {".js"sv, "text/javascript; charset=utf-8"sv},
    {".json"sv, "application/json"sv},
    {".mjs"sv, "text/javascript; charset=utf-8"sv},
    {".pdf"sv, "application/pdf"sv},
    {".png"sv, "image/png"sv},
    {".svg"sv, "image/svg+xml"sv},
    {".wasm"sv, "application/wasm"sv},
    {".webp"sv, "image/webp"sv},
    {".xml"sv, "text/xml; charset=utf-8"sv},
}};

std::string_view Lookup(std::string_view ext) {
  for (const auto& [key, type] : kBuiltinTypes) {
    if (key == ext) return type;
  }
  return {};
}

}  // namespace

std::string_view TypeByExtension(std::string_view ext) {
  if (std::string_view exact = Lookup(ext); !exact.empty()) return exact;
  // Go lower-cases through Unicode when the text is not ASCII, but no
  // non-ASCII letter lower-cases into one of the table's keys (the one that
  // becomes ASCII, U+212A KELVIN SIGN, gives "k"), so ASCII folding gives
  // the same answers.
  std::string lower(ext);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return Lookup(lower);
}

}  // namespace zuziradi::sniff
