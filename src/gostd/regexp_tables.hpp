// Go 1.19's Unicode range tables as regexp.cpp's \p classes use them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zuziradi::gostd::regexp::tables {

struct Table {
  std::string_view name;
  std::uint32_t start;  // first lo of the table in kRanges, as an index of pairs
  std::uint32_t count;  // its number of ranges
};

// Inclusive (lo, hi) pairs, flattened.
extern const std::span<const char32_t> kRanges;
// The two-letter general categories and the scripts, sorted by name.
extern const std::span<const Table> kTables;

}  // namespace zuziradi::gostd::regexp::tables
