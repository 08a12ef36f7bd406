// values.yaml decoding, lookups by dotted path, and coalescing.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "codec/fields.hpp"
#include "codec/json_text.hpp"
#include "codec/yaml.hpp"
#include "gostd/fmt.hpp"
#include "gostd/strconv.hpp"
#include "gostd/strings.hpp"
#include "helm/values.hpp"

namespace zuziradi::helm {
namespace {

std::string GoNonFinite(double d) { return std::isnan(d) ? "NaN" : d > 0 ? "+Inf" : "-Inf"; }

// The first non-finite float in the order Go writes JSON (map keys sorted).
std::optional<double> FirstNonFinite(const Json& root) {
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
  std::vector<Json*> stack{&root};
  while (!stack.empty()) {
    Json* v = stack.back();
    stack.pop_back();
    if (v->is_number_unsigned()) {
      *v = static_cast<double>(v->get<std::uint64_t>());
    } else if (v->is_number_integer()) {
      *v = static_cast<double>(v->get<std::int64_t>());
    } else if (v->is_structured()) {
      for (Json& child : *v) stack.push_back(&child);
    }
  }
}

std::string ConcatPrefix(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  std::string out(a);
  out += '.';
  out += b;
  return out;
}

std::string GoValue(const Json& value) { return gostd::fmt::Sprintf("%v", gostd::fmt::Arg(value)); }

void CoalesceTablesAt(Json& dst, const Json& src, std::string prefix, Warnings* warnings) {
  // Level by level: the members of one map are settled before any of its
  // maps is entered, so that the pointers kept for later stay valid.
  struct Work {
    Json* dst;
    const Json* src;
    std::string prefix;
  };
  std::vector<Work> stack;
  stack.push_back({&dst, &src, std::move(prefix)});
  while (!stack.empty()) {
    Work work = std::move(stack.back());
    stack.pop_back();
    if (!work.src->is_object()) continue;
    if (!work.dst->is_object()) continue;
    std::vector<std::pair<std::string, const Json*>> nested;
    for (const auto& [key, value] : work.src->items()) {
      std::string fullKey = ConcatPrefix(work.prefix, key);
      auto it = work.dst->find(key);
      if (it == work.dst->end()) {
        (*work.dst)[key] = codec::CopyJson(value);
      } else if (it->is_null()) {
        work.dst->erase(key);
      } else if (value.is_object()) {
        if (it->is_object()) {
          nested.emplace_back(key, &value);
        } else {
          Warn(warnings, "warning: cannot overwrite table with non table for " + fullKey + " (" + GoValue(value) + ")");
        }
      } else if (it->is_object() && !value.is_null()) {
        Warn(warnings,
             "warning: destination for " + fullKey + " is a table. Ignoring non-table value (" + GoValue(value) + ")");
      }
    }
    for (auto& [key, value] : nested) {
      stack.push_back({&(*work.dst)[key], value, ConcatPrefix(work.prefix, key)});
    }
  }
}

// The chart's own values below v.
void CoalesceOwnValues(const Chart& chart, Json& v, std::string_view prefix, Warnings* warnings) {
  if (!chart.values.is_object()) return;
  std::string subPrefix = ConcatPrefix(prefix, chart.Name());
  for (const auto& [key, value] : chart.values.items()) {
    auto it = v.find(key);
    if (it == v.end()) {
      v[key] = codec::CopyJson(value);
    } else if (it->is_null()) {
      v.erase(key);
    } else if (it->is_object()) {
      if (!value.is_object()) {
        if (!value.is_null()) {
          Warn(warnings, "warning: skipped value for " + subPrefix + "." + key + ": Not a table.");
        }
      } else {
        CoalesceTablesAt(*it, value, ConcatPrefix(subPrefix, key), warnings);
      }
    }
  }
}

// The parent's "global" copied into the sub-chart's table, the parent winning.
void CoalesceGlobals(Json& dest, const Json& src, std::string_view prefix, Warnings* warnings) {
  constexpr std::string_view kGlobal = "global";
  Json dg = Json::object();
  if (auto it = dest.find(kGlobal); it != dest.end()) {
    if (!it->is_object()) {
      Warn(warnings, "warning: skipping globals because destination global is not a table.");
      return;
    }
    dg = std::move(*it);
  }
  Json sg = Json::object();
  if (auto it = src.find(kGlobal); it != src.end()) {
    if (!it->is_object()) {
      Warn(warnings, "warning: skipping globals because source global is not a table.");
      dest[kGlobal] = std::move(dg);
      return;
    }
    sg = codec::CopyJson(*it);
  }
  for (auto& [key, value] : sg.items()) {
    auto existing = dg.find(key);
    if (value.is_object()) {
      if (existing == dg.end()) {
        dg[key] = std::move(value);
      } else if (!existing->is_object()) {
        Warn(warnings, gostd::fmt::Sprintf("Conflict: cannot merge map onto non-map for %q. Skipping.", key));
      } else {
        Json merged = std::move(value);
        CoalesceTablesAt(merged, *existing, ConcatPrefix(prefix, key), warnings);
        *existing = std::move(merged);
      }
    } else if (existing != dg.end() && existing->is_object()) {
      Warn(warnings, "key " + std::string(key) + " is table. Skipping");
    } else {
      dg[key] = std::move(value);
    }
  }
  dest[kGlobal] = std::move(dg);
}

Status Coalesce(const Chart& chart, Json& dest, std::string_view prefix, Warnings* warnings) {
  CoalesceOwnValues(chart, dest, prefix, warnings);
  for (const Chart& sub : chart.Dependencies()) {
    const std::string& name = sub.Name();
    auto it = dest.find(name);
    if (it == dest.end()) {
      dest[name] = Json::object();
    } else if (!it->is_object()) {
      return Error(gostd::fmt::Sprintf("type mismatch on %s: %t", name, gostd::fmt::Arg(*it)));
    }
    std::string subPrefix = ConcatPrefix(prefix, chart.Name());
    Json& table = dest[name];
    CoalesceGlobals(table, dest, subPrefix, warnings);
    ZZ_TRY(Coalesce(sub, table, subPrefix, warnings));
  }
  return Ok();
}

}  // namespace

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

void CoalesceTables(Json& dst, const Json& src, Warnings* warnings) {
  if (!src.is_object()) return;
  if (!dst.is_object()) {
    dst = codec::CopyJson(src);
    return;
  }
  CoalesceTablesAt(dst, src, "", warnings);
}

Result<Json> CoalesceValues(const Chart& chart, const Json& overrides, Warnings* warnings) {
  Json dest = overrides.is_object() ? codec::CopyJson(overrides) : Json::object();
  ZZ_TRY(Coalesce(chart, dest, "", warnings));
  return dest;
}

}  // namespace zuziradi::helm
