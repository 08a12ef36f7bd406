// Converting a package in one call (zuziradi/convert.hpp), and the two name
// helpers it uses: archive suffixes and the temporary folder's time stamp.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "zuziradi/convert.hpp"

namespace zuziradi::convert {

// input without a trailing ".tgz", then without a trailing ".tar.gz", then
// without a trailing ".zip" (each removed at most once, letter case exact).
std::string trimCompressionSuffix(std::string_view input);

// The local time as YYYYMMDDhhmmss, then, when the second has a fraction,
// "." and the fraction cut to 8 digits without trailing zeros.
std::string TempSuffix(std::chrono::system_clock::time_point now);

}  // namespace zuziradi::convert
