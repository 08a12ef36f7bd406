// Precompiled for every library, fuzz and test unit: the standard library
// headers most units use and the JSON DOM. Only outside headers belong
// here, so that touching a project header rebuilds just the units that
// include it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

// Most units hold the DOM type by value; instantiating the class here spares
// each of them doing it again.
static_assert(sizeof(nlohmann::ordered_json) > 0);
