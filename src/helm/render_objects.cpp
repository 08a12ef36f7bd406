// .Chart built from the chart's metadata.
#include "helm/render_objects.hpp"

#include "codec/fields.hpp"

namespace zuziradi::helm {

namespace fmt = gostd::fmt;
using tmpl::Value;

namespace {

// Builds the .Chart value that templates see. MakeChartObject copies the metadata into a
// StructObject shape, which holds the fields as typed values next to a JSON form made by the
// codec, and then wraps that shape in an outer struct that adds IsRoot. Null lists and maps stay
// typed nils instead of turning into empty ones, and a null maintainer or dependency entry becomes
// a NilPointer. The type references are function-local statics, built on first use and shared
// afterwards.
const tmpl::TypeRef& maintainerPointer() {
  static const tmpl::TypeRef kType = tmpl::Type::ObjectType("*chart.Maintainer");
  return kType;
}
const tmpl::TypeRef& dependencyPointer() {
  static const tmpl::TypeRef kType = tmpl::Type::ObjectType("*chart.Dependency");
  return kType;
}

Value stringList(const List<std::string>& list) {
  if (list.isNull()) return Value::NilList(tmpl::Type::StringSlice());
  return Value::StringList(list.items());
}

Value str(const std::string& s) { return Value::String(s); }

// A nil *T: reading one of its fields fails as Go's nil dereference does.
class NilPointer final : public tmpl::Object {
 public:
  NilPointer(std::string type, std::vector<std::string> fields) : type_(std::move(type)), fields_(std::move(fields)) {}
  std::string_view GoType() const override { return type_; }
  bool IsNilPointer() const override { return true; }
  // Answers for the struct type, not for a value: on a nil maintainer "Email" gives true and
  // "Phone" gives false, which keeps a field read through nil apart from an unknown name.
  bool HasField(std::string_view name) const override {
    for (const std::string& f : fields_) {
      if (f == name) return true;
    }
    return false;
  }
  void Format(fmt::State& state, char32_t) const override {
    // In Go-syntax form a nil maintainer prints as (*chart.Maintainer)(nil); the verb itself is
    // ignored.
    state.Pad(state.SharpV() ? "(" + type_ + ")(nil)" : "<nil>");
  }
  Result<Json> ToJson() const override { return Json(nullptr); }

 private:
  std::string type_;
  std::vector<std::string> fields_;
};

Value maintainer(const Box<Maintainer>& box) {
  if (!box) {
    // These names must stay in step with the fields set below for a filled box, or HasField would
    // deny a field that the type has.
    return Value::Of(
        std::make_shared<NilPointer>("*chart.Maintainer", std::vector<std::string>{"Name", "Email", "URL"}));
  }
  const Maintainer& m = *box;
  StructObject::Shape shape;
  shape.typeName = "chart.Maintainer";
  shape.pointer = true;
  shape.fields = {{"Name", str(m.Name)}, {"Email", str(m.Email)}, {"URL", str(m.URL)}};
  shape.json = codec::ToJsonValue(m);
  return StructObject::Make(std::move(shape));
}

Value dependency(const Box<Dependency>& box) {
  if (!box) {
    return Value::Of(std::make_shared<NilPointer>(
        "*chart.Dependency", std::vector<std::string>{"Name", "Version", "Repository", "Condition", "Tags", "Enabled",
                                                      "ImportValues", "Alias"}));
  }
  const Dependency& d = *box;
  // Replaced only when the list is not null, so an empty ImportValues ends as an empty list and a
  // null one stays a nil []interface {}.
  Value imports = Value::NilList(tmpl::Type::InterfaceSlice());
  if (!d.ImportValues.isNull()) {
    std::vector<Value> items;
    for (const Json& item : d.ImportValues) items.push_back(Value::FromJson(item));
    imports = Value::List(std::move(items));
  }
  StructObject::Shape shape;
  shape.typeName = "chart.Dependency";
  shape.pointer = true;
  shape.fields = {{"Name", str(d.Name)},           {"Version", str(d.Version)}, {"Repository", str(d.Repository)},
                  {"Condition", str(d.Condition)}, {"Tags", stringList(d.Tags)},   {"Enabled", Value::Bool(d.Enabled)},
                  {"ImportValues", imports},       {"Alias", str(d.Alias)}};
  shape.json = codec::ToJsonValue(d);
  return StructObject::Make(std::move(shape));
}

template <class T>
Value pointers(const List<Box<T>>& list, const tmpl::TypeRef& elem, Value (*make)(const Box<T>&)) {
  // There is one static for each T, fixed by the elem of the first call; later calls with the same
  // T ignore their elem. This holds as long as each T is used with a single element type, as
  // Maintainer and Dependency are here.
  static const tmpl::TypeRef kSlice = tmpl::Type::SliceOf(elem);
  if (list.isNull()) return Value::NilList(kSlice);
  std::vector<Value> items;
  items.reserve(list.size());
  for (const Box<T>& item : list) items.push_back(make(item));
  return Value::List(kSlice, std::move(items));
}

Value annotations(const Map<std::string>& map) {
  if (map.isNull()) return Value::NilMap(tmpl::Type::StringMap());
  tmpl::MapData::Entries entries;
  for (const auto& [k, v] : map) entries.emplace(k, Value::String(v));
  return Value::Map(tmpl::Type::StringMap(), std::move(entries));
}

}  // namespace

Value MakeChartObject(const Metadata& m, bool isRoot) {
  StructObject::Shape meta;
  meta.typeName = "chart.Metadata";
  // Go cannot compare structs that hold slices or maps, and the metadata has both; the outer
  // struct inherits this by embedding it.
  meta.comparable = false;
  meta.fields = {{"Name", str(m.Name)},
                 {"Home", str(m.Home)},
                 {"Sources", stringList(m.Sources)},
                 {"Version", str(m.Version)},
                 {"Description", str(m.Description)},
                 {"Keywords", stringList(m.Keywords)},
                 {"Maintainers", pointers(m.Maintainers, maintainerPointer(), maintainer)},
                 {"Icon", str(m.Icon)},
                 {"APIVersion", str(m.APIVersion)},
                 {"Condition", str(m.Condition)},
                 {"Tags", str(m.Tags)},
                 {"AppVersion", str(m.AppVersion)},
                 {"Deprecated", Value::Bool(m.Deprecated)},
                 {"Annotations", annotations(m.Annotations)},
                 {"KubeVersion", str(m.KubeVersion)},
                 {"Dependencies", pointers(m.Dependencies, dependencyPointer(), dependency)},
                 {"Type", str(m.Type)}};
  meta.json = codec::ToJsonValue(m);

  StructObject::Shape chart;
  chart.typeName = "struct { chart.Metadata; IsRoot bool }";
  chart.comparable = false;
  // Copied before meta is moved from below. IsRoot then lands beside the metadata's own keys, not
  // next to a nested "Metadata" key, because Go's JSON encoding flattens an embedded struct.
  chart.json = meta.json;
  chart.json["IsRoot"] = isRoot;
  chart.fields = {{"Metadata", StructObject::Make(std::move(meta)), true}, {"IsRoot", Value::Bool(isRoot)}};
  return StructObject::Make(std::move(chart));
}

}  // namespace zuziradi::helm
