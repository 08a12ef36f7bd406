// YAML text <-> DOM through libyaml, resolving scalars as the Kubernetes
// ecosystem's YAML library (YAML 1.1) does.
#pragma once

#include <string>
#include <string_view>

#include "zuziradi/error.hpp"
#include "zuziradi/values.hpp"

namespace zuziradi::codec {

// Decodes the first YAML document of `text`, as the Kubernetes document
// reader does: documents without content (a leading "---", only comments or
// white space) are passed over, and a text without any other document fails
// with "EOF". Errors read as yaml.v2's: "yaml: line 3: mapping values are not
// allowed in this context", "yaml: unknown anchor 'x' referenced", ...; keys
// without a JSON form fail as the Kubernetes YAML library does ("Unsupported
// map key of type: ..."). Mappings keep their document order; at most
// kMaxNestingDepth containers nest.
Result<Json> ParseYaml(std::string_view text);

// yaml.v2's Unmarshal into an interface{} followed by the JSON conversion:
// the first document as it stands, null for a text without documents.
Result<Json> ParseYamlValue(std::string_view text);

// Writes a DOM as a block-style YAML document the way the Kubernetes YAML
// library writes the same JSON, mapping keys in its order (YamlKeyLess):
// 2-space indentation, texts quoted where a plain scalar would read back as
// something else, multi-line texts as literal blocks, "{}" and "[]" for empty
// containers, a final line break. Fails on non-finite floats as Go does
// ("error marshaling into JSON: json: unsupported value: +Inf").
Result<std::string> WriteYaml(const Json& value);

// WriteYaml for a DOM that ParseYamlValue read, as yaml.v2 writes what it
// decoded itself: floats keep their float form even when whole (3e+10, -0)
// and non-finite ones print as .inf, -.inf and .nan.
Result<std::string> WriteYamlAsDecoded(const Json& value);

// The order in which the Go YAML library writes mapping keys: rune by rune,
// a letter after anything else, letters by code point, and runs of digits by
// their value ("item9" before "item10", "bind_password" before "bindDN").
bool YamlKeyLess(std::string_view a, std::string_view b);

// Whether the first character other than white space within the first 30
// bytes of `text` is "{".
bool LooksLikeJson(std::string_view text);

// Decodes the first document of a YAML or JSON text: one JSON value (what
// follows it is ignored) when LooksLikeJson, else ParseYaml. YAML errors
// other than "EOF" read "error converting YAML to JSON: <yaml error>".
Result<Json> ParseYamlOrJson(std::string_view text);

}  // namespace zuziradi::codec
