// Dependency processing: which loaded sub-charts a chart keeps (aliases,
// tags, conditions) and the values its sub-charts export to it.
#include <set>

#include "codec/json_text.hpp"
#include "gostd/strings.hpp"
#include "helm/shared_table.hpp"
#include "helm/values.hpp"

namespace zuziradi::helm {
namespace {

bool Declares(const Dependency& dep, const Chart& chart) {
  return chart.Name() == dep.Name && IsCompatibleRange(dep.Version, chart.metadata.Version);
}

void ApplyTags(List<Box<Dependency>>& deps, const Json& values, Warnings* warnings) {
  auto tags = Table(values, "tags");
  if (!tags.ok()) return;
  for (Box<Dependency>& dep : deps) {
    if (!dep) continue;
    bool anyTrue = false, anyFalse = false;
    for (const std::string& tag : dep->Tags) {
      auto it = (*tags)->find(tag);
      if (it == (*tags)->end()) continue;
      if (!it->is_boolean()) {
        Warn(warnings, "Warning: Tag '" + tag + "' for chart " + dep->Name + " returned non-bool value");
        continue;
      }
      (it->get<bool>() ? anyTrue : anyFalse) = true;
    }
    if (!anyTrue && anyFalse) {
      dep->Enabled = false;
    } else {
      dep->Enabled = true;
    }
  }
}

void ApplyConditions(List<Box<Dependency>>& deps, const Json& values, std::string_view path, Warnings* warnings) {
  for (Box<Dependency>& dep : deps) {
    if (!dep) continue;
    // The paths are not trimmed one by one: "a, b" tries " b".
    for (std::string_view condition : gostd::strings::Split(gostd::strings::TrimSpace(dep->Condition), ",")) {
      if (condition.empty()) continue;
      auto value = PathValue(values, std::string(path) + std::string(condition));
      if (!value.ok()) continue;
      if ((*value)->is_boolean()) {
        dep->Enabled = (*value)->get<bool>();
        break;
      }
      Warn(warnings, "Warning: Condition path '" + std::string(condition) + "' for chart " + dep->Name +
                         " returned non-bool value");
    }
  }
}

Status ProcessEnabled(Chart& chart, const TableRef& overrides, const std::string& path, Warnings* warnings) {
  List<Box<Dependency>>& deps = chart.metadata.Dependencies;
  if (deps.isNull()) return Ok();

  // Sub-charts that no dependency declares stay; each declaring dependency
  // takes a copy of the first sub-chart it declares, renamed to its alias.
  std::vector<Chart> kept;
  for (const Chart& existing : chart.Dependencies()) {
    bool declared = false;
    for (const Box<Dependency>& dep : deps) {
      if (dep && Declares(*dep, existing)) declared = true;
    }
    if (!declared) kept.push_back(existing);
  }
  for (Box<Dependency>& dep : deps) {
    if (!dep) continue;
    for (const Chart& existing : chart.Dependencies()) {
      if (!Declares(*dep, existing)) continue;
      Chart copy = existing;
      if (!dep->Alias.empty()) copy.RenameForAlias(dep->Alias);
      kept.push_back(std::move(copy));
      break;
    }
    if (!dep->Alias.empty()) dep->Name = dep->Alias;
  }
  chart.SetDependencies(std::move(kept));

  for (Box<Dependency>& dep : deps) {
    if (dep) dep->Enabled = true;
  }
  auto values = CoalesceShared(chart, overrides, warnings);
  if (!values.ok()) return values.error();
  const Json view = (*values)->ToJson();
  ApplyTags(deps, view, warnings);
  ApplyConditions(deps, view, path, warnings);

  std::set<std::string, std::less<>> disabled;
  for (const Box<Dependency>& dep : deps) {
    if (dep && !dep->Enabled) disabled.insert(dep->Name);
  }
  std::vector<Chart> enabled;
  for (Chart& sub : chart.Dependencies()) {
    if (!disabled.contains(sub.Name())) enabled.push_back(std::move(sub));
  }
  List<Box<Dependency>> enabledDeps;
  for (Box<Dependency>& dep : deps) {
    if (dep && !disabled.contains(dep->Name)) enabledDeps.push_back(std::move(dep));
  }
  // An empty list is no list, as appending nothing to a nil slice leaves it nil.
  chart.metadata.Dependencies = std::move(enabledDeps);
  chart.SetDependencies(std::move(enabled));
  for (Chart& sub : chart.Dependencies()) {
    ZZ_TRY(ProcessEnabled(sub, *values, path + sub.Name() + ".", warnings));
  }
  return Ok();
}

// {path[0]: {path[1]: ... data}}, or data itself for ".".
TableRef PathToMap(std::string_view path, TableRef data) {
  if (path == ".") return data;
  auto keys = gostd::strings::Split(path, ".");
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    TableRef wrapped = SharedTable::New();
    wrapped->Set(std::string(*it), TableValue::Of(std::move(data)));
    data = std::move(wrapped);
  }
  return data;
}

// Helm's processImportValues, tables shared as there: a map entry merges
// the child table into the chart's coalesced values themselves (which then
// stand for everything imported so far), a text entry merges the export
// into what was imported so far; the chart's values become the result.
Status ImportValues(Chart& chart, Warnings* warnings) {
  List<Box<Dependency>>& deps = chart.metadata.Dependencies;
  if (deps.isNull()) return Ok();
  auto coalesced = CoalesceShared(chart, nullptr, warnings);
  if (!coalesced.ok()) return coalesced.error();
  TableRef values = *coalesced;
  TableRef imported = SharedTable::New();
  for (Box<Dependency>& dep : deps) {
    if (!dep) continue;
    List<Json> normalised;
    for (const Json& item : dep->ImportValues) {
      if (item.is_object()) {
        auto child = item.find("child");
        auto parent = item.find("parent");
        if (child == item.end() || !child->is_string() || parent == item.end() || !parent->is_string()) {
          return Error("import-values of dependency " + dep->Name + ": child and parent must be texts");
        }
        const std::string& childPath = child->get_ref<const std::string&>();
        const std::string& parentPath = parent->get_ref<const std::string&>();
        normalised.push_back(Json{{"child", childPath}, {"parent", parentPath}});
        auto table = LookupTable(values, dep->Name + "." + childPath);
        if (!table.ok()) {
          Warn(warnings,
               "Warning: ImportValues missing table from chart " + dep->Name + ": " + table.error().message());
          continue;
        }
        imported = CoalesceTables(values, PathToMap(parentPath, *table), "", warnings);
      } else if (item.is_string()) {
        std::string childPath = "exports." + item.get<std::string>();
        normalised.push_back(Json{{"child", childPath}, {"parent", "."}});
        auto table = LookupTable(values, dep->Name + "." + childPath);
        if (!table.ok()) {
          Warn(warnings, "Warning: ImportValues missing table: " + table.error().message());
          continue;
        }
        imported = CoalesceTables(imported, *table, "", warnings);
      }
    }
    dep->ImportValues = std::move(normalised);
  }
  // Values the chart already has win over imported ones.
  chart.sharedValues = CoalesceTables(values, imported, "", warnings);
  BreakLoops(chart.sharedValues);
  return Ok();
}

Status ImportValuesBottomUp(Chart& chart, Warnings* warnings) {
  for (Chart& sub : chart.Dependencies()) ZZ_TRY(ImportValuesBottomUp(sub, warnings));
  return ImportValues(chart, warnings);
}

// Every chart's shared table made before any chart is copied for an alias,
// so that the copies share it with the chart they copy.
void shareTree(const Chart& chart) {
  SharedValues(chart);
  for (const Chart& sub : chart.Dependencies()) shareTree(sub);
}

Status processDependencies(Chart& chart, const TableRef& overrides, Warnings* warnings) {
  shareTree(chart);
  ZZ_TRY(ProcessEnabled(chart, overrides, "", warnings));
  return ImportValuesBottomUp(chart, warnings);
}

TableRef tableOf(const Json& overrides) { return overrides.is_object() ? SharedTable::FromJson(overrides) : nullptr; }

}  // namespace

Status ProcessDependencies(Chart& chart, const Json& overrides, Warnings* warnings) {
  Status st = processDependencies(chart, tableOf(overrides), warnings);
  SyncValues(chart);
  return st;
}

namespace {

// Dependency processing, then the values coalesced `passes` times, each
// pass over the result of the one before (the first over the overrides).
Result<Json> computeValues(Chart& chart, const Json& overrides, int passes, Warnings* warnings) {
  Result<TableRef> values = tableOf(overrides);
  if (Status st = processDependencies(chart, *values, warnings); !st.ok()) values = st.error();
  for (int i = 0; i < passes && values.ok(); ++i) values = CoalesceShared(chart, *values, warnings);
  SyncValues(chart);
  if (!values.ok()) return values.error();
  return (*values)->ToJson();
}

}  // namespace

Result<Json> ComputeValues(Chart& chart, const Json& overrides, Warnings* warnings) {
  return computeValues(chart, overrides, 2, warnings);
}

Result<Json> ComputeInstallValues(Chart& chart, const Json& overrides, Warnings* warnings) {
  return computeValues(chart, overrides, 1, warnings);
}

}  // namespace zuziradi::helm
