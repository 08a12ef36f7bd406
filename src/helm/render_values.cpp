// chartutil.Values in templates: the type of .Values and .Template, with
// the methods Helm's templates can call on it.
#include "codec/base64.hpp"
#include "codec/yaml.hpp"
#include "gostd/strconv.hpp"
#include "gostd/strings.hpp"
#include "helm/funcs.hpp"

namespace zuziradi::helm {

namespace {

using tmpl::Call;
using tmpl::Value;

// A table as Helm's lookups accept one: a map[string]interface {} or a
// chartutil.Values.
bool isTableLike(const Value& v) {
  if (v.kind() != tmpl::Kind::Map) return false;
  const tmpl::Type* t = v.type().get();
  // The plain map is matched by type name, chartutil.Values by pointer; the pointer test works
  // because ValuesType hands out the same static each time.
  return t->name() == tmpl::Type::InterfaceMap()->name() || t == ValuesType().get();
}

// A table as coalescing sees one: a map[string]interface {} only.
bool isPlainTable(const Value& v) {
  // A chartutil.Values fails this test, so ValuesPathValue returns one as a value while it refuses
  // a plain map.
  return v.kind() == tmpl::Kind::Map && v.type()->name() == tmpl::Type::InterfaceMap()->name();
}

Error noTable(std::string_view key) { return Error(gostd::strconv::Quote(key) + " is not a table"); }
Error noValue(std::string_view key) { return Error(gostd::strconv::Quote(key) + " is not a value"); }

std::shared_ptr<const tmpl::FuncMap> valuesMethods() {
  auto m = std::make_shared<tmpl::FuncMap>();
  m->Add("AsMap", [](Call& c) -> Value {
    const Value& v = c.receiver();
    // A receiver without entries gives a newly made map, not the receiver under another type.
    if (v.Len() == 0) return Value::Map();
    return v.WithType(tmpl::Type::InterfaceMap());
  });
  // The whole YAML text, final line break included.
  m->Add("YAML", [](Call& c) -> Result<std::string> {
    auto json = c.receiver().ToJson([](std::string_view bytes) { return codec::base64Encode(bytes); });
    if (!json.ok()) return Error("error marshaling into JSON: " + json.error().message(), json.error());
    return codec::WriteYaml(*json);
  });
  m->Add("Table", [](Call& c, std::string name) { return ValuesTable(c.receiver(), name); });
  m->Add("PathValue", [](Call& c, std::string path) { return ValuesPathValue(c.receiver(), path); });
  return m;
}

}  // namespace

const tmpl::TypeRef& ValuesType() {
  // valuesMethods only stores its lambdas here; they reach ValuesType when a template calls them,
  // so this initialisation never re-enters itself.
  static const tmpl::TypeRef kType = tmpl::Type::Named("chartutil.Values", tmpl::Type::InterfaceMap(), valuesMethods());
  return kType;
}

Result<Value> ValuesTable(const Value& values, std::string_view path) {
  Value table = values;
  for (std::string_view key : gostd::strings::Split(path, ".")) {
    const Value* next = table.kind() == tmpl::Kind::Map ? table.map().Find(key) : nullptr;
    // The error names the key where the walk stopped: for "a.b.c" with a string at a.b it is "b"
    // is not a table.
    if (next == nullptr || !isTableLike(*next)) return noTable(key);
    table = *next;
  }
  return table.WithType(ValuesType());
}

Result<Value> ValuesPathValue(const Value& values, std::string_view path) {
  if (path.empty()) return Error("YAML path cannot be empty");
  auto keys = gostd::strings::Split(path, ".");
  std::string_view last = keys.back();
  Value table = values;
  if (keys.size() > 1) {
    // Cuts the last key and its dot: "a.b.port" has 8 characters and "port" 4, so the first 8 - 4
    // - 1 = 3 remain, "a.b".
    auto parent = ValuesTable(values, path.substr(0, path.size() - last.size() - 1));
    // ValuesTable's own error is replaced, so a missing parent is reported under the last key,
    // just like a missing value.
    if (!parent.ok()) return noValue(last);
    table = *parent;
  }
  const Value* v = table.kind() == tmpl::Kind::Map ? table.map().Find(last) : nullptr;
  if (v == nullptr || isPlainTable(*v)) return noValue(last);
  return *v;
}

}  // namespace zuziradi::helm
