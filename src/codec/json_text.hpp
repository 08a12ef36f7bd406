// JSON text <-> DOM, writing exactly as Go's encoding/json does.
#pragma once

#include <string>
#include <string_view>

#include "zuziradi/error.hpp"
#include "zuziradi/values.hpp"

namespace zuziradi::codec {

// Parses one JSON value (trailing white space allowed).
Result<Json> ParseJson(std::string_view text);

// Writes a DOM as Go's json.Marshal (indent == 0) or json.MarshalIndent with
// `indent` spaces: HTML characters escaped, U+2028/U+2029 escaped, invalid
// UTF-8 replaced by U+FFFD, floats in Go's shortest form.
std::string WriteJson(const Json& value, int indent = 0);

// A float64 as encoding/json prints it ('f' form for 1e-6 <= |x| < 1e21,
// else 'e' form with a two-digit minimum exponent, e.g. 1e+21, 1e-07).
std::string FormatGoFloat(double value);

}  // namespace zuziradi::codec
