// Go's net/url escaping of query components.
#pragma once

#include <string>
#include <string_view>

namespace zuziradi::gostd::url {

// url.QueryEscape: letters, digits and "-_.~" stay, a space becomes "+",
// every other byte becomes %XX (upper-case hex).
std::string QueryEscape(std::string_view s);

}  // namespace zuziradi::gostd::url
