// JSON text <-> DOM, writing exactly as Go's encoding/json does.
#pragma once

#include <string>
#include <string_view>

#include "zuziradi/error.hpp"
#include "zuziradi/values.hpp"

namespace zuziradi::codec {

// Containers may nest this deep in JSON and YAML texts (Go's limit); one more
// level is a decoding error.
inline constexpr int kMaxNestingDepth = 10000;

// An input with no document at all ("EOF", Go's io.EOF), and a JSON text
// that ends inside its value ("unexpected end of JSON input").
inline constexpr ErrorKind kEndOfInput{"EOF"};
inline constexpr ErrorKind kCutShort{"unexpected end of JSON input"};

// Parses one JSON value (trailing white space allowed), as Go's json.Unmarshal
// into an interface{} does, with Go's error texts ("unexpected end of JSON
// input", "invalid character 'x' looking for beginning of value", ...).
// Integers keep their exact int64/uint64 value; other numbers are doubles.
// Duplicate keys: the last value wins, at the place of the first.
Result<Json> ParseJson(std::string_view text);

// Parses the first JSON value of `text` and ignores what follows, as Go's
// json.Decoder does: an input cut short fails with "unexpected EOF", an empty
// one with "EOF".
Result<Json> ParseFirstJsonValue(std::string_view text);

// Writes a DOM as Go's json.Marshal (indent == 0) or json.MarshalIndent with
// `indent` spaces: HTML characters escaped, U+2028/U+2029 escaped, invalid
// UTF-8 replaced by U+FFFD, floats in Go's shortest form.
// Non-finite floats must not occur (see EncodeJson).
std::string WriteJson(const Json& value, int indent = 0);

// WriteJson that fails as Go does on a non-finite float:
// "json: unsupported value: +Inf" (-Inf, NaN).
Result<std::string> EncodeJson(const Json& value, int indent = 0);

// Appends a text as a JSON string literal written the way WriteJson does.
void AppendJsonString(std::string& out, std::string_view text);

// Orders the members of every object in `value` by key, in byte order, as Go
// writes a map[string]interface{} (the DOM of a decoded text keeps document
// order).
void SortKeys(Json& value);

// A deep copy that uses heap instead of stack for nesting (nlohmann's copy
// recurses once per level).
Json CopyJson(const Json& value);

// How deep containers nest in `value`: 0 for a scalar, 1 for a flat array or
// object. Measured without recursion, so any depth can be asked about.
int NestingDepth(const Json& value);

// A float64 as encoding/json prints it: 'f' form for 1e-6 <= |x| < 1e21,
// else 'e' form as 1e+21, 1.5e-7 (Go trims "e-07" to "e-7").
std::string FormatGoFloat(double value);

}  // namespace zuziradi::codec
