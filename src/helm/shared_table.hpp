// Values tables as Go holds chart values (map[string]interface{}): a table
// stored in another table is shared, not copied. Helm's coalescing relies
// on it without saying so: merging a chart's defaults into the result
// stores the chart's own nested tables there, later merges write into them,
// and a chart copied for an alias shares its tables with the original. The
// values a chart tree ends with (which nulls survive, which sub-chart
// defaults come back) follow from that sharing, so the coalescing code here
// keeps it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "helm/chart.hpp"
#include "helm/loader.hpp"
#include "zuziradi/error.hpp"
#include "zuziradi/values.hpp"

namespace zuziradi::helm {

class SharedTable;
using TableRef = std::shared_ptr<SharedTable>;

// One value of a table: a nested table (shared), or any other JSON value
// (a scalar or a list, which coalescing never changes, so it is shared
// too), or nil.
struct TableValue {
  std::shared_ptr<const Json> leaf;
  TableRef table;

  static TableValue Of(TableRef t) { return {nullptr, std::move(t)}; }
  static TableValue Leaf(Json j) { return {std::make_shared<const Json>(std::move(j)), nullptr}; }
  bool IsTable() const { return table != nullptr; }
  bool IsNil() const { return table == nullptr && (leaf == nullptr || leaf->is_null()); }
  Json ToJson() const;
};

// The entries keep the order they were added in (Go's maps have none; the
// order only shows in the order of warnings). Lookups take constant time.
class SharedTable {
 public:
  using Entry = std::pair<std::string, TableValue>;

  static TableRef New() { return std::make_shared<SharedTable>(); }
  // Nested objects become tables of their own; anything but an object
  // gives an empty table.
  static TableRef FromJson(const Json& object);
  Json ToJson() const;
  // Go's copystructure: every nested table copied too.
  TableRef DeepCopy() const;
  // A new table holding the same values (nested tables shared).
  TableRef ShallowCopy() const;

  TableValue* Find(std::string_view key);
  void Set(const std::string& key, TableValue value);
  void Erase(std::string_view key);
  // The entries as they are now, to walk while the table changes.
  std::vector<Entry> Snapshot() const;
  std::size_t Size() const { return live_; }
  // Whether Set or Erase changed this table since it was made from JSON.
  bool Changed() const { return changed_; }
  // Calls f(key, value) for each entry in order; f must not change the table.
  template <class F>
  void ForEach(F&& f) const {
    for (const auto& e : entries_) {
      if (e) f(e->first, e->second);
    }
  }

 private:
  std::size_t position(std::string_view key) const;
  std::string_view keyAt(std::size_t i) const { return entries_[i] ? std::string_view(entries_[i]->first) : std::string_view(); }
  void compact();

  std::vector<std::optional<Entry>> entries_;  // erased ones are empty
  std::size_t live_ = 0;
  KeyIndex index_;  // positions in entries_, by key
  bool changed_ = false;
};

// The chart's values as a shared table, made from Chart::values when first
// asked for. Copies of the chart share it.
const TableRef& SharedValues(const Chart& chart);
// Chart::values of every chart of the tree set from its shared table (a
// chart without values keeps null while nothing was written into them).
void SyncValues(Chart& chart);

// Helm's CoalesceTables: src merged into dst, dst winning, dst returned (or
// src when dst is nil).
TableRef CoalesceTables(const TableRef& dst, const TableRef& src, std::string_view prefix, Warnings* warnings);
// Helm's CoalesceValues: a deep copy of vals (nil: an empty table) with the
// chart tree's values merged below it.
Result<TableRef> CoalesceShared(const Chart& chart, const TableRef& vals, Warnings* warnings);
// Cuts every loop in the tables reachable from root (import-values can
// make a table that holds itself): the entry that closes one becomes an
// empty table. Go would recurse through such a loop until its stack runs
// out; shared pointers would never free it.
void BreakLoops(const TableRef& root);
// Whether any table reachable from root changed since it was made from JSON.
bool AnyChanged(const SharedTable& root);
// Values.Table: the table at a dotted path, shared.
Result<TableRef> LookupTable(const TableRef& values, std::string_view path);

}  // namespace zuziradi::helm
