// The render: contexts for every chart of the tree, the template set, and
// the execution of every template file in Helm's order.
#include "helm/render.hpp"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "gostd/fmt.hpp"
#include "gostd/path.hpp"
#include "gostd/strings.hpp"
#include "helm/capabilities.hpp"
#include "helm/files.hpp"
#include "helm/funcs.hpp"
#include "helm/render_objects.hpp"
#include "helm/values.hpp"
#include "template/stack.hpp"

namespace zuziradi::helm {

namespace {

using tmpl::Value;

// One template file with what it is rendered with.
struct Renderable {
  std::string key;
  const std::string* text;
  Value context;  // its chart's context (shared by the chart's files)
  std::string basePath;
};

bool isPartial(std::string_view key) { return gostd::strings::HasPrefix(gostd::path::Base(key), "_"); }

Value releaseValue(const ReleaseOptions& r) {
  Value m = Value::Map();
  m.map().Set("Name", Value::String(r.name));
  m.map().Set("Namespace", Value::String(r.ns));
  m.map().Set("IsUpgrade", Value::Bool(r.isUpgrade));
  m.map().Set("IsInstall", Value::Bool(r.isInstall));
  m.map().Set("Revision", Value::Int(r.revision));
  m.map().Set("Service", Value::String("Helm"));
  return m;
}

// A chart's context (and, first, its sub-charts'): the root gets the
// computed values, a sub-chart the table under its name in its parent's
// .Values, or an empty table.
Value collect(const Chart& chart, const Value& parent, const Value& rootValues, std::vector<Renderable>& out) {
  Value subcharts = Value::Map();
  Value context = Value::Map();
  tmpl::MapData& m = context.map();
  m.Set("Chart", MakeChartObject(chart.metadata, chart.IsRoot()));
  m.Set("Files", MakeFiles(chart.files));
  m.Set("Release", *parent.map().Find("Release"));
  m.Set("Capabilities", *parent.map().Find("Capabilities"));
  m.Set("Values", Value::Map(ValuesType()));
  m.Set("Subcharts", subcharts);
  if (chart.IsRoot()) {
    m.Set("Values", rootValues);
  } else if (auto table = ValuesTable(parent, "Values." + chart.Name()); table.ok()) {
    m.Set("Values", *table);
  }
  for (const Chart& sub : chart.Dependencies()) subcharts.map().Set(sub.Name(), collect(sub, context, rootValues, out));

  const std::string prefix = chart.ChartFullPath();
  const bool library = chart.IsLibrary();
  for (const File& t : chart.templates) {
    if (library && !isPartial(t.name)) continue;
    out.push_back({gostd::path::Join({prefix, t.name}), &t.data, context, gostd::path::Join({prefix, "templates"})});
  }
  return context;
}

// Runs task on a thread whose stack holds stackBytes, or on this one when
// no such thread can be made. One thread for the whole render: the
// template set's executions then run on its stack instead of starting a
// thread each.
void runOnStack(std::size_t stackBytes, const std::function<void()>& task) {
  if (stackBytes == 0 || !tmpl::RunWithStack(stackBytes, task)) task();
}

// Deeper paths first, then names in descending byte order.
bool parsedBefore(const Renderable& a, const Renderable& b) {
  auto slashes = [](const std::string& s) { return std::count(s.begin(), s.end(), '/'); };
  auto da = slashes(a.key), db = slashes(b.key);
  if (da != db) return da > db;
  return a.key > b.key;
}

}  // namespace

namespace {

// The root's .Values. Chart and file values hold float64 numbers only; the
// integers are those of --set expressions, which Helm keeps as int64.
Value valuesOf(const Json& values) {
  constexpr gostd::fmt::JsonView kValuesView{gostd::fmt::JsonView::Numbers::Int64, false};
  return Value::FromJson(values.is_null() ? Json::object() : values, kValuesView).WithType(ValuesType());
}

Result<RenderedTemplates> render(const Chart& chart, const Value& rootValues, const RenderOptions& options,
                                 RenderState& state, const std::shared_ptr<RenderState>& shared) {
  Value top = Value::Map();
  top.map().Set("Release", releaseValue(options.release));
  top.map().Set("Capabilities", MakeCapabilities(options.capabilities));

  std::vector<Renderable> files;
  collect(chart, top, rootValues, files);
  // One entry a name, the last one collected winning (as in Helm's map).
  std::reverse(files.begin(), files.end());
  std::stable_sort(files.begin(), files.end(), parsedBefore);
  files.erase(
      std::unique(files.begin(), files.end(), [](const Renderable& a, const Renderable& b) { return a.key == b.key; }),
      files.end());

  state.lintMode = options.lintMode;
  state.maxCalls = options.maxIncludeCalls;
  tmpl::Limits limits = options.limits;
  limits.stackBytes = 0;  // the render runs on a stack of that size already
  tmpl::TemplateSet set("gotpl");
  set.Funcs(HelmFuncMap(shared)).SetMissingKey(tmpl::MissingKey::Zero).SetLimits(limits);
  state.files.clear();
  for (const Renderable& r : files) {
    auto parsed = set.ParseOnly(r.key, *r.text);
    if (!parsed.ok()) return CleanupParseError(r.key, parsed.error());
    set.Add(*parsed);
    state.files.emplace_back(r.key, std::move(parsed).value());
  }

  RenderedTemplates rendered;
  for (const Renderable& r : files) {
    if (isPartial(r.key)) continue;
    tmpl::MapData::Entries info;
    info.emplace("Name", Value::String(r.key));
    info.emplace("BasePath", Value::String(r.basePath));
    r.context.map().Set("Template", Value::Map(ValuesType(), std::move(info)));
    std::string out;
    // The context reaches the template as chartutil.Values.
    if (Status st = set.Execute(out, r.key, r.context.WithType(ValuesType())); !st.ok()) {
      return CleanupExecError(r.key, st.error());
    }
    rendered.emplace(r.key, gostd::strings::ReplaceAll(out, "<no value>", ""));
  }
  return rendered;
}

}  // namespace

namespace {

Result<RenderedTemplates> renderValues(const Chart& chart, const Value& values, const RenderOptions& options,
                                       Warnings* warnings) {
  auto state = std::make_shared<RenderState>();
  std::optional<Result<RenderedTemplates>> result;
  runOnStack(options.limits.stackBytes, [&] { result.emplace(render(chart, values, options, *state, state)); });
  if (warnings) warnings->insert(warnings->end(), state->warnings.begin(), state->warnings.end());
  return std::move(*result);
}

}  // namespace

Result<RenderedTemplates> RenderTemplates(const Chart& chart, const Json& values, const RenderOptions& options,
                                          Warnings* warnings) {
  return renderValues(chart, valuesOf(values), options, warnings);
}

Result<RenderedTemplates> RenderTemplates(const Chart& chart, Json&& values, const RenderOptions& options,
                                          Warnings* warnings) {
  Value root = valuesOf(values);
  values = Json();  // the templates see their own copy; large values are not held twice
  return renderValues(chart, root, options, warnings);
}

namespace {

Result<RenderedTemplates> computeAndRender(Chart& chart, const Json& overrides, const RenderOptions& options,
                                           Warnings* warnings) {
  auto values = options.lintMode ? ComputeValues(chart, overrides, warnings)
                                 : ComputeInstallValues(chart, overrides, warnings);
  if (!values.ok()) return values.error();
  return RenderTemplates(chart, std::move(values).value(), options, warnings);
}

RenderOptions modeOptions(bool lintMode) {
  RenderOptions options;
  options.lintMode = lintMode;
  return options;
}

}  // namespace

Result<RenderedTemplates> RenderForLint(Chart& chart, Warnings* warnings) {
  return computeAndRender(chart, Json::object(), modeOptions(true), warnings);
}

Result<RenderedTemplates> RenderLoadedChart(Chart& chart, Warnings* warnings) {
  return computeAndRender(chart, Json::object(), modeOptions(false), warnings);
}

Result<RenderedTemplates> RenderLoadedChart(Chart& chart, const Json& overrides, const RenderOptions& options,
                                            Warnings* warnings) {
  return computeAndRender(chart, overrides, options, warnings);
}

}  // namespace zuziradi::helm
