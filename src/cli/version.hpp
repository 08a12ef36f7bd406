// The tool's version, printed by "zuziradi version" and "zuziradi -v". The
// only place that holds it.
#pragma once

#include <string_view>

namespace zuziradi::cli {

inline constexpr std::string_view Version = "22.6.23";

}  // namespace zuziradi::cli
