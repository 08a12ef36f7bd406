// values.yaml decoding, lookups by dotted path, and coalescing.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "codec/fields.hpp"
#include "codec/json_text.hpp"
#include "codec/yaml.hpp"
#include "gostd/fmt.hpp"
#include "gostd/strconv.hpp"
#include "gostd/strings.hpp"
#include "helm/shared_table.hpp"
#include "helm/values.hpp"

namespace zuziradi::helm {
namespace {

// NaN must be tested first: it fails d > 0 and would be named -Inf.
std::string GoNonFinite(double d) { return std::isnan(d) ? "NaN" : d > 0 ? "+Inf" : "-Inf"; }

// The first non-finite float in the order Go writes JSON (map keys sorted).
std::optional<double> FirstNonFinite(const Json& root) {
  // Children are pushed in reverse so that the first is popped first: for {b: +Inf, a: [1, NaN]}
  // the sorted members leave a on top, and NaN is returned.
  std::vector<const Json*> stack{&root};
  while (!stack.empty()) {
    const Json* v = stack.back();
    stack.pop_back();
    if (v->is_number_float()) {
      double d = v->get<double>();
      if (!std::isfinite(d)) return d;
    } else if (v->is_array()) {
      for (auto it = v->rbegin(); it != v->rend(); ++it) stack.push_back(&*it);
    } else if (v->is_object()) {
      std::vector<std::pair<std::string_view, const Json*>> members;
      for (const auto& [key, value] : v->items()) members.emplace_back(key, &value);
      std::sort(members.begin(), members.end());
      for (auto it = members.rbegin(); it != members.rend(); ++it) stack.push_back(it->second);
    }
  }
  return std::nullopt;
}

// Every number becomes a float, as JSON decoding into interface{} makes it.
void NumbersToFloat(Json& root) {
  // Numbers are replaced in place and no container changes size, so the pointers on the stack stay
  // valid. Large integers may be rounded: 9007199254740993 becomes 9007199254740992.
  std::vector<Json*> stack{&root};
  while (!stack.empty()) {
    Json* v = stack.back();
    stack.pop_back();
    // Unsigned comes first because is_number_integer also holds for unsigned numbers, and one
    // above the int64 maximum would turn negative if read as signed.
    if (v->is_number_unsigned()) {
      *v = static_cast<double>(v->get<std::uint64_t>());
    } else if (v->is_number_integer()) {
      *v = static_cast<double>(v->get<std::int64_t>());
    } else if (v->is_structured()) {
      for (Json& child : *v) stack.push_back(&child);
    }
  }
}

// ("", "db") gives "db" and ("app", "db") gives "app.db". The merges below use the result only in
// warnings, never for a lookup.
std::string ConcatPrefix(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  std::string out(a);
  out += '.';
  out += b;
  return out;
}

std::string GoValue(const Json& value) { return gostd::fmt::Sprintf("%v", gostd::fmt::Arg(value)); }

std::string GoValue(const TableValue& value) { return GoValue(value.ToJson()); }

// Helm's coalesceTablesFullKey: src merged into dst, dst winning; a nil in
// dst deletes the key. Entries src adds are shared with it. Depth first, in
// the order Go recurses (tables shared between places see the merges in that
// order), on a stack of its own: values may nest thousands of levels deep.
// A pair of tables met again inside its own merge (import-values can make a
// table that holds itself, where Go recurses until its stack runs out) is
// not merged again.
void coalesceTablesAt(const TableRef& dst, const TableRef& src, std::string prefix, Warnings* warnings) {
  // The tables are held, not pointed to: a merge further down may replace
  // the entry that held one.
  struct Frame {
    TableRef dst;
    TableRef src;
    std::string prefix;
    std::vector<SharedTable::Entry> entries;
    std::size_t next = 0;
  };
  using Pair = std::pair<const SharedTable*, const SharedTable*>;
  // Holds the pairs whose frames are on the stack. A pair leaves with its frame, so the same two
  // tables can be merged again elsewhere, only not inside their own merge.
  std::set<Pair> active;
  std::vector<Frame> stack;
  auto enter = [&](const TableRef& d, const TableRef& s, std::string p) {
    if (!active.emplace(d.get(), s.get()).second) return;
    // src is walked as a snapshot because dst may share tables with it, and a Set could otherwise
    // move the entries being read.
    stack.push_back({d, s, std::move(p), s->Snapshot(), 0});
  };
  enter(dst, src, std::move(prefix));
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.entries.size()) {
      active.erase({top.dst.get(), top.src.get()});
      stack.pop_back();
      continue;
    }
    const auto& [key, value] = top.entries[top.next++];
    std::string fullKey = ConcatPrefix(top.prefix, key);
    TableValue* existing = top.dst->Find(key);
    // With dst {a: null, b: 1, d: null} and src {a: 5, b: 2, c: 3}, dst ends as {b: 1, d: null, c:
    // 3}. Only keys of src are visited, so d keeps its null.
    if (existing != nullptr && existing->IsNil()) {
      top.dst->Erase(key);
    } else if (existing == nullptr) {
      top.dst->Set(key, value);
    } else if (value.IsTable()) {
      if (existing->IsTable()) {
        TableRef nestedDst = existing->table, nestedSrc = value.table;
        enter(nestedDst, nestedSrc, std::move(fullKey));  // may move the stack: top is not used after
      } else {
        Warn(warnings, "warning: cannot overwrite table with non table for " + fullKey + " (" + GoValue(value) + ")");
      }
    } else if (existing->IsTable() && !value.IsNil()) {
      Warn(warnings,
           "warning: destination for " + fullKey + " is a table. Ignoring non-table value (" + GoValue(value) + ")");
    }
  }
}

// Helm's coalesceValues: the chart's own values below v, shared with it.
void coalesceOwnValues(const Chart& chart, SharedTable& v, std::string_view prefix, Warnings* warnings) {
  std::string subPrefix = ConcatPrefix(prefix, chart.Name());
  for (const auto& [key, value] : SharedValues(chart)->Snapshot()) {
    // A plain value in v wins without a warning, even over a table of the chart. A null in v
    // removes the key altogether, and coalesce treats an absent key differently from a null one.
    TableValue* existing = v.Find(key);
    if (existing == nullptr) {
      v.Set(key, value);
    } else if (existing->IsNil()) {
      v.Erase(key);
    } else if (existing->IsTable()) {
      if (value.IsTable()) {
        coalesceTablesAt(existing->table, value.table, ConcatPrefix(subPrefix, key), warnings);
      } else if (!value.IsNil()) {
        Warn(warnings, "warning: skipped value for " + subPrefix + "." + key + ": Not a table.");
      }
    }
  }
}

// Helm's coalesceGlobals: the parent's "global" copied into the sub-chart's
// table, the parent winning.
void coalesceGlobals(SharedTable& dest, SharedTable& src, std::string_view prefix, Warnings* warnings) {
  const std::string kGlobal = "global";
  // An absent global on either side counts as an empty table, so dest gets a global table unless
  // one side holds something else there.
  TableRef dg = SharedTable::New();
  if (TableValue* existing = dest.Find(kGlobal)) {
    if (!existing->IsTable()) {
      Warn(warnings, "warning: skipping globals because destination global is not a table.");
      return;
    }
    dg = existing->table;
  }
  TableRef sg = SharedTable::New();
  if (TableValue* existing = src.Find(kGlobal)) {
    if (!existing->IsTable()) {
      Warn(warnings, "warning: skipping globals because source global is not a table.");
      return;
    }
    sg = existing->table;
  }
  for (const auto& [key, value] : sg->Snapshot()) {
    TableValue* destValue = dg->Find(key);
    if (value.IsTable()) {
      // The parent wins by being the dst of the merge, and the copy keeps its top level unchanged.
      // Deeper tables are still shared: with image {tag: 1, opts: {x: 1}} in the parent and {tag:
      // 2, opts: {y: 2}} in the sub-chart, tag stays 1, and y is written into the opts table that
      // the parent holds too.
      TableRef copy = value.table->ShallowCopy();
      if (destValue == nullptr) {
        dg->Set(key, TableValue::Of(std::move(copy)));
      } else if (!destValue->IsTable()) {
        Warn(warnings, gostd::fmt::Sprintf("Conflict: cannot merge map onto non-map for %q. Skipping.", key));
      } else {
        TableRef destTable = destValue->table;
        coalesceTablesAt(copy, destTable, ConcatPrefix(prefix, key), warnings);
        dg->Set(key, TableValue::Of(std::move(copy)));
      }
    } else if (destValue != nullptr && destValue->IsTable()) {
      Warn(warnings, "key " + key + " is table. Skipping");
    } else {
      // A parent's null is stored too. When the sub-chart's own global defaults are merged
      // afterwards, it deletes the default under that key.
      dg->Set(key, value);
    }
  }
  dest.Set(kGlobal, TableValue::Of(std::move(dg)));
}

// The chart's own values go in first, so what they say under a sub-chart's name or under global is
// in place before that sub-chart is merged, and wins over its defaults. A table added that way is
// the chart's own, so the sub-chart's defaults are written into the chart's values as well. The
// recursion is as deep as the chart tree, not the values.
Status coalesce(const Chart& chart, SharedTable& dest, std::string_view prefix, Warnings* warnings) {
  coalesceOwnValues(chart, dest, prefix, warnings);
  for (const Chart& sub : chart.Dependencies()) {
    const std::string& name = sub.Name();
    TableValue* existing = dest.Find(name);
    if (existing == nullptr) {
      dest.Set(name, TableValue::Of(SharedTable::New()));
    } else if (!existing->IsTable()) {
      // A null under the sub-chart's name ends here only if the chart's own values lack that key.
      // If they have it, coalesceOwnValues has erased the null, and the sub-chart starts from a
      // new table and gets its defaults back.
      return Error(gostd::fmt::Sprintf("type mismatch on %s: %t", name, gostd::fmt::Arg(existing->ToJson())));
    }
    TableRef table = dest.Find(name)->table;
    std::string subPrefix = ConcatPrefix(prefix, chart.Name());
    coalesceGlobals(*table, dest, subPrefix, warnings);
    ZZ_TRY(coalesce(sub, *table, subPrefix, warnings));
  }
  return Ok();
}

void syncTree(Chart& chart) {
  // An unchanged table would give back the JSON it was made from.
  if (chart.sharedValues && AnyChanged(*chart.sharedValues)) {
    Json values = chart.sharedValues->ToJson();
    // Null values stay null if everything written into the table was erased again; otherwise they
    // would become {}.
    if (!chart.values.is_null() || !values.empty()) chart.values = std::move(values);
  }
  for (Chart& sub : chart.Dependencies()) syncTree(sub);
}

}  // namespace

// An empty document may come back as null, so callers must accept null as well as an object. A
// non-finite float is reported before a wrong top-level type, so a list holding one gives the
// unsupported value error.
Result<Json> DecodeValues(std::string_view text, std::string_view goType) {
  auto doc = codec::ParseYamlValue(text);
  if (!doc.ok()) return Error("error converting YAML to JSON: " + doc.error().message(), doc.error());
  if (auto bad = FirstNonFinite(*doc)) {
    return Error("error converting YAML to JSON: json: unsupported value: " + GoNonFinite(*bad));
  }
  if (!doc->is_object() && !doc->is_null()) {
    return Error("error unmarshaling JSON: while decoding JSON: json: cannot unmarshal " +
                 codec::jsonKindForError(*doc, false) + " into Go value of type " + std::string(goType));
  }
  NumbersToFloat(*doc);
  return std::move(doc).value();
}

// The result points into values, which must outlive it unchanged. The error names the key that
// failed, not the path: if a.b is a string, "a.b.c" reports "b".
Result<const Json*> Table(const Json& values, std::string_view path) {
  const Json* table = &values;
  for (std::string_view key : gostd::strings::Split(path, ".")) {
    auto it = table->is_object() ? table->find(key) : table->end();
    if (it == table->end() || !it->is_object()) return Error(gostd::strconv::Quote(key) + " is not a table");
    table = &*it;
  }
  return table;
}

Result<const Json*> PathValue(const Json& values, std::string_view path) {
  if (path.empty()) return Error("YAML path cannot be empty");
  auto keys = gostd::strings::Split(path, ".");
  std::string_view last = keys.back();
  const Json* table = &values;
  if (keys.size() > 1) {
    // Cuts the last key and its dot: "a.b.c" has 5 characters and "c" has 1, so the first 3,
    // "a.b", remain. A failure in the parent is reported under the last key.
    auto parent = Table(values, path.substr(0, path.size() - last.size() - 1));
    if (!parent.ok()) return Error(gostd::strconv::Quote(last) + " is not a value");
    table = *parent;
  }
  auto it = table->is_object() ? table->find(last) : table->end();
  if (it == table->end() || it->is_object()) return Error(gostd::strconv::Quote(last) + " is not a value");
  return &*it;
}

Json ChartValues(const Json& parentValues, std::string_view chartName) {
  auto table = Table(parentValues, chartName);
  return table.ok() ? codec::CopyJson(**table) : Json::object();
}

// The JSON is read only on the first call; later edits to chart.values do not reach the table.
const TableRef& SharedValues(const Chart& chart) {
  if (!chart.sharedValues) chart.sharedValues = SharedTable::FromJson(chart.values);
  return chart.sharedValues;
}

void SyncValues(Chart& chart) { syncTree(chart); }

// When dst is nil the result is src itself, not a copy, so writes to the result change src. With
// both nil the result is nil.
TableRef CoalesceTables(const TableRef& dst, const TableRef& src, std::string_view prefix, Warnings* warnings) {
  if (!src) return dst;
  if (!dst) return src;
  coalesceTablesAt(dst, src, std::string(prefix), warnings);
  return dst;
}

Result<TableRef> CoalesceShared(const Chart& chart, const TableRef& vals, Warnings* warnings) {
  // The deep copy keeps the merge from writing into the caller's tables. The chart's tables are
  // not copied and do change.
  TableRef dest = vals ? vals->DeepCopy() : SharedTable::New();
  ZZ_TRY(coalesce(chart, *dest, "", warnings));
  return dest;
}

Result<TableRef> LookupTable(const TableRef& values, std::string_view path) {
  // values must not be null, since it is dereferenced for the first key.
  TableRef table = values;
  for (std::string_view key : gostd::strings::Split(path, ".")) {
    TableValue* next = table->Find(key);
    if (next == nullptr || !next->IsTable()) return Error(gostd::strconv::Quote(key) + " is not a table");
    table = next->table;
  }
  return table;
}

Result<Json> CoalesceValues(Chart& chart, const Json& overrides, Warnings* warnings) {
  auto values = CoalesceShared(chart, overrides.is_object() ? SharedTable::FromJson(overrides) : nullptr, warnings);
  // Runs before the error check because a failed merge may already have written into the chart's
  // tables, and Chart::values has to match them.
  SyncValues(chart);
  if (!values.ok()) return values.error();
  return (*values)->ToJson();
}

}  // namespace zuziradi::helm
