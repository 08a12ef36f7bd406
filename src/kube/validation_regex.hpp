// Regular expressions with Go's regexp syntax and error texts (RE2 engine).
#pragma once

#include <string>
#include <string_view>

namespace zuziradi::kube::validation {

// "" when Go's regexp.Compile accepts the pattern, else its error text
// ("error parsing regexp: <code>: `<fragment>`").
std::string GoRegexpError(std::string_view pattern);

// regexp.MatchString (unanchored) of a pattern that compiles.
bool GoRegexpMatch(std::string_view pattern, std::string_view text);

}  // namespace zuziradi::kube::validation
