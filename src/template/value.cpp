// Values: types, construction, truth, deep copies, JSON conversion and
// printing through gostd::fmt. Nested maps and lists are walked with stacks
// of their own, never by recursion, so that no depth of nesting (a template
// loop can build any) exhausts the C++ stack; their destructors flatten the
// nesting the same way.
#include "template/value.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>

#include "gostd/strconv.hpp"
#include "template/funcs.hpp"

namespace zuziradi::tmpl {

namespace fmt = gostd::fmt;

// ---------------------------------------------------------------------------
// Types

Type::Type(TypeKind kind, std::string name, TypeRef elem, TypeRef underlying, std::shared_ptr<const FuncMap> methods)
    : kind_(kind),
      name_(std::move(name)),
      elem_(std::move(elem)),
      underlying_(std::move(underlying)),
      methods_(std::move(methods)) {}

// A type built without a method table has no methods, so every name gives nullptr there.
const Function* Type::Method(std::string_view name) const { return methods_ ? methods_->Find(name) : nullptr; }

// Decides by kind alone, except for objects, whose kind covers both structs and pointers: there
// the name tells them apart, "*chartutil.Chart" being able to be nil and "chartutil.Chart" not.
bool Type::CanBeNil() const {
  switch (kind_) {
    case TypeKind::Interface:
    case TypeKind::ReflectValue:
    case TypeKind::Bytes:
    case TypeKind::Slice:
    case TypeKind::Map:
    case TypeKind::Func: return true;
    case TypeKind::Object: return !name_.empty() && name_[0] == '*';
    default: return false;
  }
}

// SliceOf and MapOf build a new Type on every call, so two objects may stand for one type; the
// address is only a shortcut and the name decides. Two differently named types are refused even
// when their underlying types agree, while a named map type and the plain map type it is built on
// go both ways.
bool Type::AssignableFrom(const Type& from) const {
  if (kind_ == TypeKind::Interface || this == &from) return true;
  if (kind_ != from.kind_) return false;
  if (name_ == from.name_) return true;
  // A named and an unnamed type with identical underlying types.
  return named() != from.named() && underlying().name_ == from.underlying().name_;
}

namespace {

TypeRef makeType(TypeKind kind, std::string name, TypeRef elem = nullptr) {
  return std::make_shared<const Type>(kind, std::move(name), std::move(elem), nullptr, nullptr);
}

// Scalar's table is indexed by the enum's numeric value, so this count holds only while the kinds
// that need no element type are numbered up to Bytes.
constexpr std::size_t kScalarKinds = static_cast<std::size_t>(TypeKind::Bytes) + 1;

// Gives an empty name for slices, maps, objects and functions, whose names depend on more than the
// kind. Bytes reads "[]uint8" because Go's byte is an alias of uint8.
std::string_view scalarName(TypeKind kind) {
  switch (kind) {
    case TypeKind::Interface: return "interface {}";
    case TypeKind::Bool: return "bool";
    case TypeKind::Int: return "int";
    case TypeKind::Int8: return "int8";
    case TypeKind::Int16: return "int16";
    case TypeKind::Int32: return "int32";
    case TypeKind::Int64: return "int64";
    case TypeKind::Uint: return "uint";
    case TypeKind::Uint8: return "uint8";
    case TypeKind::Uint16: return "uint16";
    case TypeKind::Uint32: return "uint32";
    case TypeKind::Uint64: return "uint64";
    case TypeKind::Uintptr: return "uintptr";
    case TypeKind::Float32: return "float32";
    case TypeKind::Float64: return "float64";
    case TypeKind::String: return "string";
    case TypeKind::Bytes: return "[]uint8";
    case TypeKind::ReflectValue: return "reflect.Value";
    default: return "";
  }
}

}  // namespace

// The table is built on the first call and then shared, so all values of one scalar kind refer to
// the same Type object and AssignableFrom can settle them by address.
const TypeRef& Type::Scalar(TypeKind kind) {
  static const std::array<TypeRef, kScalarKinds> kTypes = [] {
    std::array<TypeRef, kScalarKinds> types;
    for (std::size_t i = 0; i < kScalarKinds; ++i) {
      auto k = static_cast<TypeKind>(i);
      types[i] = makeType(k, std::string(scalarName(k)));
    }
    return types;
  }();
  auto i = static_cast<std::size_t>(kind);
  // A kind beyond the table gets entry 0 instead of a read past the end of the array.
  return kTypes[i < kScalarKinds ? i : 0];
}

const TypeRef& Type::Interface() { return Scalar(TypeKind::Interface); }
const TypeRef& Type::Bool() { return Scalar(TypeKind::Bool); }
const TypeRef& Type::Int() { return Scalar(TypeKind::Int); }
const TypeRef& Type::Int64() { return Scalar(TypeKind::Int64); }
const TypeRef& Type::Float64() { return Scalar(TypeKind::Float64); }
const TypeRef& Type::String() { return Scalar(TypeKind::String); }
const TypeRef& Type::Bytes() { return Scalar(TypeKind::Bytes); }

const TypeRef& Type::ReflectValue() {
  static const TypeRef kType = makeType(TypeKind::ReflectValue, "reflect.Value");
  return kType;
}
// The common container types are kept as statics, so that creating a list or map with the default
// type does not build a type name each time.
const TypeRef& Type::InterfaceSlice() {
  static const TypeRef kType = SliceOf(Interface());
  return kType;
}
const TypeRef& Type::StringSlice() {
  static const TypeRef kType = SliceOf(String());
  return kType;
}
const TypeRef& Type::InterfaceMap() {
  static const TypeRef kType = MapOf(Interface());
  return kType;
}
const TypeRef& Type::StringMap() {
  static const TypeRef kType = MapOf(String());
  return kType;
}

// A slice of plain uint8 becomes the Bytes type, so that byte slices have one representation; a
// named uint8 type as element still gives an ordinary slice type. The element must not be null, as
// it is dereferenced at once.
TypeRef Type::SliceOf(TypeRef elem) {
  if (elem->kind() == TypeKind::Uint8 && !elem->named()) return Bytes();
  // The name has to be put together before the next line moves elem away.
  std::string name = "[]" + elem->name();
  return makeType(TypeKind::Slice, std::move(name), std::move(elem));
}

// Only the element type varies, as the keys are strings throughout: an element of "[]interface {}"
// gives "map[string][]interface {}".
TypeRef Type::MapOf(TypeRef elem) {
  std::string name = "map[string]" + elem->name();
  return makeType(TypeKind::Map, std::move(name), std::move(elem));
}

// The new type takes kind and element from the underlying one, so code that switches on the kind
// treats a named map like any other map. Both are read before underlying is moved into the new
// object.
TypeRef Type::Named(std::string name, TypeRef underlying, std::shared_ptr<const FuncMap> methods) {
  TypeKind kind = underlying->kind();
  TypeRef elem = underlying->elem();
  return std::make_shared<const Type>(kind, std::move(name), std::move(elem), std::move(underlying),
                                      std::move(methods));
}

TypeRef Type::ObjectType(std::string name) { return makeType(TypeKind::Object, std::move(name)); }
TypeRef Type::FuncType(std::string name) { return makeType(TypeKind::Func, std::move(name)); }

// ---------------------------------------------------------------------------
// Objects

std::optional<Value> Object::Field(std::string_view) const { return std::nullopt; }
const Function* Object::Method(std::string_view) const { return nullptr; }
// Asks the virtual Field, so a class that overrides Field gets a matching answer here, at the
// price of producing the value just to drop it.
bool Object::HasField(std::string_view name) const { return Field(name).has_value(); }
// The default for objects without a JSON form is an error, which scalarToJson passes on and which
// ends the whole conversion.
Result<Json> Object::ToJson() const { return Error("json: unsupported type: " + std::string(GoType())); }

// ---------------------------------------------------------------------------
// Values

Value Value::Bool(bool b) {
  Value v;
  v.kind_ = Kind::Bool;
  v.typeKind_ = TypeKind::Bool;
  v.scalar_.b = b;
  return v;
}

// Stores the number as given and only labels it with the kind: Number(TypeKind::Int8, 300) holds
// 300. Narrowing to the kind's range is up to the caller.
Value Value::Number(TypeKind kind, std::int64_t i) {
  Value v;
  v.kind_ = Kind::Int;
  // The range test relies on Int to Int64 being numbered without a gap; a kind outside it is
  // replaced by Int64, so that the label always fits the signed member of the scalar.
  v.typeKind_ = kind >= TypeKind::Int && kind <= TypeKind::Int64 ? kind : TypeKind::Int64;
  v.scalar_.i = i;
  return v;
}

Value Value::Unsigned(TypeKind kind, std::uint64_t u) {
  Value v;
  v.kind_ = Kind::Uint;
  // As in Number, a kind outside the run from Uint to Uintptr turns into the widest one, here
  // Uint64.
  v.typeKind_ = kind >= TypeKind::Uint && kind <= TypeKind::Uintptr ? kind : TypeKind::Uint64;
  v.scalar_.u = u;
  return v;
}

Value Value::Float(TypeKind kind, double f) {
  Value v;
  v.kind_ = Kind::Float;
  v.typeKind_ = kind == TypeKind::Float32 ? TypeKind::Float32 : TypeKind::Float64;
  // A float32 is rounded to 32 bits before it is widened again, so that it compares and prints
  // with the precision it would have in Go: 0.1 is kept as about 0.100000001490116.
  v.scalar_.f = kind == TypeKind::Float32 ? static_cast<double>(static_cast<float>(f)) : f;
  return v;
}

Value Value::Int(std::int64_t i) { return Number(TypeKind::Int, i); }
Value Value::Int64(std::int64_t i) { return Number(TypeKind::Int64, i); }
Value Value::Uint64(std::uint64_t u) { return Unsigned(TypeKind::Uint64, u); }
Value Value::Float64(double f) { return Float(TypeKind::Float64, f); }

Value Value::String(std::string s) {
  Value v;
  v.kind_ = Kind::String;
  v.typeKind_ = TypeKind::String;
  // The text is immutable and reference counted, so copies of the value share it and cost no copy
  // of the characters.
  v.ref_ = std::make_shared<const std::string>(std::move(s));
  return v;
}

Value Value::Bytes(std::string b) {
  Value v;
  v.kind_ = Kind::Bytes;
  v.typeKind_ = TypeKind::Bytes;
  v.ref_ = std::make_shared<const std::string>(std::move(b));
  return v;
}

Value Value::NilBytes() {
  Value v;
  v.kind_ = Kind::Bytes;
  v.typeKind_ = TypeKind::Bytes;
  // A null string pointer marks nil, as opposed to an empty text. The variant still has to hold a
  // StringPtr, because IsNil reads that alternative without asking which one is set.
  v.ref_ = StringPtr();
  return v;
}

Value Value::List(std::vector<Value> items) { return List(Type::InterfaceSlice(), std::move(items)); }

// Copies of the returned value share one ListData, so a write through one shows in the others;
// DeepCopy separates them. The type must not be null, since TypeName dereferences it.
Value Value::List(TypeRef sliceType, std::vector<Value> items) {
  Value v;
  v.kind_ = Kind::List;
  v.typeKind_ = TypeKind::Slice;
  v.ref_ = std::make_shared<ListData>(std::move(items));
  v.type_ = std::move(sliceType);
  return v;
}

Value Value::StringList(std::vector<std::string> items) {
  std::vector<Value> values;
  values.reserve(items.size());
  for (auto& s : items) values.push_back(String(std::move(s)));
  return List(Type::StringSlice(), std::move(values));
}

Value Value::NilList(TypeRef sliceType) {
  Value v;
  v.kind_ = Kind::List;
  v.typeKind_ = TypeKind::Slice;
  // Nil is a flag on a real, empty ListData, not a null pointer, so list() and Len() work on a nil
  // list without a special case.
  v.ref_ = std::make_shared<ListData>(std::vector<Value>(), true);
  v.type_ = std::move(sliceType);
  return v;
}

Value Value::Map() { return Map(Type::InterfaceMap()); }

Value Value::Map(TypeRef mapType) { return Map(std::move(mapType), {}); }

Value Value::Map(TypeRef mapType, std::map<std::string, Value, std::less<>> entries) {
  Value v;
  v.kind_ = Kind::Map;
  v.typeKind_ = TypeKind::Map;
  v.ref_ = std::make_shared<MapData>(std::move(entries));
  v.type_ = std::move(mapType);
  return v;
}

Value Value::NilMap(TypeRef mapType) {
  Value v;
  v.kind_ = Kind::Map;
  v.typeKind_ = TypeKind::Map;
  // The nil flag lasts until the first MapData::Set, which turns the map into an ordinary one for
  // every value that shares it.
  v.ref_ = std::make_shared<MapData>(MapData::Entries(), true);
  v.type_ = std::move(mapType);
  return v;
}

Value Value::Of(std::shared_ptr<const Object> object) {
  Value v;
  // A null pointer gives the default value and not an object, so whoever finds Kind::Object here
  // may dereference object(). The overload for functions keeps the same rule.
  if (!object) return v;
  v.kind_ = Kind::Object;
  v.typeKind_ = TypeKind::Object;
  v.ref_ = std::move(object);
  return v;
}

Value Value::Of(std::shared_ptr<const Function> function) {
  Value v;
  if (!function) return v;
  v.kind_ = Kind::Func;
  v.typeKind_ = TypeKind::Func;
  v.ref_ = std::move(function);
  return v;
}

// Slices and maps become typed nils that keep the full type, named or not, whereas scalars keep
// just their kind. A null type, an object type or a function type has no zero value here and gives
// the default Value.
Value Value::Zero(const TypeRef& type) {
  if (!type) return Value();
  TypeKind k = type->kind();
  switch (k) {
    // Marked as an interface, so that a nil taken from an interface {} element still reports the
    // static type "interface {}".
    case TypeKind::Interface: return Value().AsInterface();
    case TypeKind::Bool: return Bool(false);
    case TypeKind::String: return String("");
    case TypeKind::Bytes: return NilBytes();
    case TypeKind::Slice: return NilList(type);
    case TypeKind::Map: return NilMap(type);
    default: break;
  }
  if (type->IsSigned()) return Number(k, 0);
  if (type->IsUnsigned()) return Unsigned(k, 0);
  if (type->IsFloat()) return Float(k, 0);
  return Value();
}

// Objects and functions get a new Type on each call, so their results must be compared by name or
// through AssignableFrom, not by address.
TypeRef Value::type() const {
  switch (kind_) {
    case Kind::Invalid: return nullptr;
    case Kind::List:
    case Kind::Map: return type_;
    case Kind::Object: return Type::ObjectType(std::string(object().GoType()));
    case Kind::Func: return Type::FuncType(function().goType());
    default: return Type::Scalar(typeKind_);
  }
}

// Gives the same name as type() would, without building a Type for objects and functions, and has
// "<nil>" for the invalid value, where type() returns null.
std::string Value::TypeName() const {
  switch (kind_) {
    case Kind::Invalid: return "<nil>";
    case Kind::List:
    case Kind::Map: return type_->name();
    case Kind::Object: return std::string(object().GoType());
    case Kind::Func: return function().goType();
    default: return std::string(scalarName(typeKind_));
  }
}

// The type as the place holding the value declares it: 3 read from a []interface {} gives
// "interface {}" here and "int" from TypeName.
std::string Value::StaticTypeName() const { return interface_ ? "interface {}" : TypeName(); }

// Goes through underlying(), so a named map type yields the elements of the map it is built on.
// The result is a reference, which is why the case without an element type returns a static null.
const TypeRef& Value::ElemType() const {
  static const TypeRef kNone;
  if ((kind_ == Kind::List || kind_ == Kind::Map) && type_) return type_->underlying().elem();
  return kNone;
}

// Changes the type of this handle only: the result shares the container with the original, which
// goes on showing its old type. Other kinds come back unchanged.
Value Value::WithType(TypeRef type) const {
  Value v = *this;
  if (kind_ == Kind::List || kind_ == Kind::Map) v.type_ = std::move(type);
  return v;
}

// The index is not checked, so i must be below Len(). An item of an interface {} list is marked as
// such on the way out, as the stored items need not carry the mark.
Value Value::Index(std::size_t i) const {
  const Value& item = list().items()[i];
  const TypeRef& elem = ElemType();
  if (elem && elem->kind() == TypeKind::Interface) return item.AsInterface();
  return item;
}

// An absent key gives nullopt and a key that holds nil gives a value, which lets callers tell the
// two apart; the missingkey option depends on such a distinction.
std::optional<Value> Value::MapIndex(std::string_view key) const {
  const Value* v = map().Find(key);
  if (v == nullptr) return std::nullopt;
  const TypeRef& elem = ElemType();
  if (elem && elem->kind() == TypeKind::Interface) return v->AsInterface();
  return *v;
}

Value Value::AsInterface() const {
  Value v = *this;
  v.interface_ = true;
  return v;
}

// Undoes AsInterface. The mark is a single flag and does not nest, so one call is enough however
// often the value was wrapped; the payload stays shared.
Value Value::Elem() const {
  if (!interface_) return *this;
  Value v = *this;
  v.interface_ = false;
  return v;
}

// Each kind keeps its nil elsewhere: bytes in a null pointer, lists and maps in a flag, objects in
// their own answer. An empty list or map is therefore not nil.
bool Value::IsNil() const {
  switch (kind_) {
    case Kind::Invalid: return true;
    case Kind::Bytes: return std::get<StringPtr>(ref_) == nullptr;
    case Kind::List: return list().nil();
    case Kind::Map: return map().nil();
    case Kind::Object: return object().IsNilPointer();
    default: return false;
  }
}

// Serves strings and bytes alike, since both hold a StringPtr. Nil bytes and all other kinds give
// a static empty string, so the reference is valid in either case; otherwise it lives as long as
// the text has an owner.
const std::string& Value::text() const {
  static const std::string kEmpty;
  if (const auto* p = std::get_if<StringPtr>(&ref_); p != nullptr && *p) return **p;
  return kEmpty;
}

// Counts the handles on the payload, this one included, and takes the pointer by reference so as
// not to add one itself. A value without a payload gives 0. The tests for 1 in flatten and the
// sums in WriteLog::Collect rest on this being exact.
long Value::ShareCount() const {
  return std::visit(
      [](const auto& p) -> long {
        if constexpr (std::is_same_v<std::decay_t<decltype(p)>, std::monostate>) {
          return 0;
        } else {
          return p.use_count();
        }
      },
      ref_);
}

// A const Value protects the handle and not the contents: the reference is writable, and writes
// reach all sharers. Calling this on another kind makes std::get throw, so the kind has to be
// checked first.
ListData& Value::list() const { return *std::get<ListPtr>(ref_); }
MapData& Value::map() const { return *std::get<MapPtr>(ref_); }

// Strings count bytes, not characters, as Go's len does: "é" in UTF-8 has length 2.
std::size_t Value::Len() const {
  switch (kind_) {
    case Kind::String:
    case Kind::Bytes: return text().size();
    case Kind::List: return list().size();
    case Kind::Map: return map().size();
    default: return 0;
  }
}

// Follows emptiness, not nilness, for texts and containers, so an empty list is as false as a nil
// one. A struct object is true whatever its fields hold, and NaN is true because it differs from
// 0.
bool Value::IsTrue() const {
  switch (kind_) {
    case Kind::Invalid: return false;
    case Kind::Bool: return scalar_.b;
    case Kind::Int: return scalar_.i != 0;
    case Kind::Uint: return scalar_.u != 0;
    case Kind::Float: return scalar_.f != 0;
    case Kind::String:
    case Kind::Bytes:
    case Kind::List:
    case Kind::Map: return Len() > 0;
    case Kind::Object: return !object().IsNilPointer();
    case Kind::Func: return true;
  }
  return false;
}

// Copies lists and maps only; strings, objects and functions stay shared with the original. A list
// that is reachable along two paths comes out as two separate lists.
Value Value::DeepCopy() const {
  // Each frame copies one container; children that are containers get a
  // frame of their own, filled in place.
  auto shallow = [](const Value& v) -> Value {
    // Copies one level: the new list has its own items, but these still point at the original's
    // nested containers until the loop below replaces them. The interface mark is set by hand
    // because List and NilList return values without it.
    if (v.kind_ == Kind::List) {
      const ListData& l = v.list();
      Value c = l.nil() ? NilList(v.type_) : List(v.type_, l.items());
      c.interface_ = v.interface_;
      return c;
    }
    if (v.kind_ == Kind::Map) {
      const MapData& m = v.map();
      Value c = m.nil() ? NilMap(v.type_) : Map(v.type_, m.entries());
      c.interface_ = v.interface_;
      return c;
    }
    return v;
  };
  // Nil containers have no children, so they need no visit of their own.
  auto open = [](const Value& v) { return (v.kind_ == Kind::List || v.kind_ == Kind::Map) && !v.IsNil(); };
  Value root = shallow(*this);
  std::vector<Value*> todo;
  if (open(root)) todo.push_back(&root);
  while (!todo.empty()) {
    Value* v = todo.back();
    todo.pop_back();
    if (v->kind_ == Kind::List) {
      for (Value& item : v->list().items()) {
        if (open(item)) {
          item = shallow(item);
          // The address points into the copy's own vector. It stays valid because no vector is
          // resized once it has been made, only its items are replaced.
          todo.push_back(&item);
        } else if (item.kind_ == Kind::List || item.kind_ == Kind::Map) {
          item = shallow(item);
        }
      }
    } else {
      for (auto& [key, item] : v->map().entries()) {
        if (open(item)) {
          item = shallow(item);
          todo.push_back(&item);
        } else if (item.kind_ == Kind::List || item.kind_ == Kind::Map) {
          // A nil map is copied as well: if it stayed shared, a Set through the copy would make
          // the original non-nil and fill it.
          item = shallow(item);
        }
      }
    }
  }
  return root;
}

namespace {

// Whole numbers take the form the view asks for. With Numbers::Int, 5 becomes an int and
// 9223372036854775808, one above the int64 maximum, a uint64; with the int64 view that large
// number falls through to float64. With Numbers::Float64 every number ends as a double, exact only
// up to 2^53. Null gives the default value.
Value scalarFromJson(const Json& j, fmt::JsonView view) {
  switch (j.type()) {
    case Json::value_t::boolean: return Value::Bool(j.get<bool>());
    case Json::value_t::string: return Value::String(j.get<std::string>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: {
      bool isUnsigned = j.is_number_unsigned();
      std::uint64_t u = isUnsigned ? j.get<std::uint64_t>() : 0;
      std::int64_t i = isUnsigned ? 0 : j.get<std::int64_t>();
      // Only an unsigned JSON number can be too large for int64; the signed ones are stored in 64
      // bits already.
      bool fitsInt64 = !isUnsigned || u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
      if (view.numbers != fmt::JsonView::Numbers::Float64 && fitsInt64) {
        std::int64_t n = isUnsigned ? static_cast<std::int64_t>(u) : i;
        return view.numbers == fmt::JsonView::Numbers::Int ? Value::Int(n) : Value::Int64(n);
      }
      if (view.numbers == fmt::JsonView::Numbers::Int) return Value::Uint64(u);
      return Value::Float64(isUnsigned ? static_cast<double>(u) : static_cast<double>(i));
    }
    case Json::value_t::number_float: return Value::Float64(j.get<double>());
    default: return Value();
  }
}

}  // namespace

// Places an empty container in its parent first and fills it later from the work list. That works
// because the handle in the frame and the one in the parent share the same data.
Value Value::FromJson(const Json& json, fmt::JsonView view) {
  auto shell = [&](const Json& j) -> Value {
    if (j.is_object()) return Map();
    if (j.is_array()) {
      // The list gets its full length at once, so that its children can be stored by index.
      std::vector<Value> items(j.size());
      return List(std::move(items));
    }
    return scalarFromJson(j, view);
  };
  struct Frame {
    const Json* from;
    Value to;
  };
  Value root = shell(json);
  std::vector<Frame> todo;
  if (json.is_object() || json.is_array()) todo.push_back({&json, root});
  while (!todo.empty()) {
    Frame f = std::move(todo.back());
    todo.pop_back();
    if (f.from->is_object()) {
      MapData& m = f.to.map();
      for (auto it = f.from->begin(); it != f.from->end(); ++it) {
        Value child = shell(it.value());
        // The frame must take its copy of the handle before the next line moves child into the
        // map.
        if (it.value().is_object() || it.value().is_array()) todo.push_back({&it.value(), child});
        m.Set(it.key(), std::move(child));
      }
    } else {
      auto& items = f.to.list().items();
      std::size_t i = 0;
      for (const Json& element : *f.from) {
        Value child = shell(element);
        if (element.is_object() || element.is_array()) todo.push_back({&element, child});
        items[i++] = std::move(child);
      }
    }
  }
  return root;
}

namespace {

// Handles everything but lists and maps, which ToJson builds itself. How bytes are written is left
// to encodeBytes; when it is empty, non-nil bytes are an error.
Result<Json> scalarToJson(const Value& v, const std::function<std::string(std::string_view)>& encodeBytes) {
  switch (v.kind()) {
    case Kind::Invalid: return Json(nullptr);
    case Kind::Bool: return Json(v.boolean());
    case Kind::Int: return Json(v.integer());
    case Kind::Uint: return Json(v.unsignedInteger());
    case Kind::Float: {
      double f = v.floating();
      // JSON has no notation for NaN or the infinities, so they fail as in Go's encoding/json.
      if (std::isnan(f) || std::isinf(f)) {
        int bits = v.typeKind() == TypeKind::Float32 ? 32 : 64;
        return Error("json: unsupported value: " + gostd::strconv::FormatFloat(f, 'g', -1, bits));
      }
      return Json(f);
    }
    case Kind::String: return Json(v.text());
    case Kind::Bytes:
      if (v.IsNil()) return Json(nullptr);
      if (!encodeBytes) return Error("json: unsupported type: []uint8");
      return Json(encodeBytes(v.text()));
    case Kind::Object: return v.object().ToJson();
    case Kind::Func: return Error("json: unsupported type: " + v.TypeName());
    default: return Json(nullptr);
  }
}

}  // namespace

// Builds the result top down, each frame pairing a container with the JSON slot to fill. The first
// value that cannot be encoded ends the walk, and its error is returned in place of the partial
// result.
Result<Json> Value::ToJson(const std::function<std::string(std::string_view)>& encodeBytes) const {
  auto shell = [&](const Value& v) -> Result<Json> {
    if (v.kind_ == Kind::List) return v.IsNil() ? Json(nullptr) : Json::array();
    if (v.kind_ == Kind::Map) return v.IsNil() ? Json(nullptr) : Json::object();
    return scalarToJson(v, encodeBytes);
  };
  struct Frame {
    const Value* from;
    Json* to;
  };
  Result<Json> first = shell(*this);
  if (!first.ok()) return first;
  Json root = std::move(first).value();
  std::vector<Frame> todo;
  // A nil list or map has already become null, which has nothing to fill in.
  if (!root.is_null() && (kind_ == Kind::List || kind_ == Kind::Map)) todo.push_back({this, &root});
  while (!todo.empty()) {
    Frame f = todo.back();
    todo.pop_back();
    if (f.from->kind_ == Kind::List) {
      const auto& items = f.from->list().items();
      for (const Value& item : items) {
        Result<Json> child = shell(item);
        if (!child.ok()) return child;
        f.to->push_back(std::move(child).value());
      }
      // Children are filled once the array no longer grows.
      for (std::size_t i = 0; i < items.size(); ++i) {
        const Value& item = items[i];
        if ((item.kind_ == Kind::List || item.kind_ == Kind::Map) && !item.IsNil()) {
          todo.push_back({&item, &(*f.to)[i]});
        }
      }
    } else {
      for (const auto& [key, item] : f.from->map().entries()) {
        Result<Json> child = shell(item);
        if (!child.ok()) return child;
        Json& slot = (*f.to)[key];
        slot = std::move(child).value();
      }
      // A second pass looks the slots up again after all keys are in, so the pointers in the work
      // list do not depend on where the object keeps its entries while it grows.
      for (const auto& [key, item] : f.from->map().entries()) {
        if ((item.kind_ == Kind::List || item.kind_ == Kind::Map) && !item.IsNil()) {
          todo.push_back({&item, &(*f.to)[key]});
        }
      }
    }
  }
  return root;
}

// Compares type names as well as contents, so int 1 and int64 1 differ, and so do a []string and
// an []interface {} with the same items. The interface mark plays no part, as neither kind() nor
// TypeName() looks at it. A nil container differs from an empty one.
bool DeepEqual(const Value& a, const Value& b) {
  std::vector<std::pair<Value, Value>> todo;
  // Pairs of containers already compared: as Go's DeepEqual, a pair met
  // again counts as equal, so values that contain themselves terminate.
  std::set<std::pair<const void*, const void*>> visited;
  todo.emplace_back(a.Elem(), b.Elem());
  while (!todo.empty()) {
    auto [x, y] = std::move(todo.back());
    todo.pop_back();
    if (x.kind() != y.kind()) return false;
    if (x.kind() == Kind::Invalid) continue;
    if (x.TypeName() != y.TypeName()) return false;
    switch (x.kind()) {
      case Kind::Bool:
        if (x.boolean() != y.boolean()) return false;
        break;
      case Kind::Int:
        if (x.integer() != y.integer()) return false;
        break;
      case Kind::Uint:
        if (x.unsignedInteger() != y.unsignedInteger()) return false;
        break;
      case Kind::Float:
        // Written as a negated equality so that NaN, which equals nothing, makes the values
        // differ.
        if (!(x.floating() == y.floating())) return false;
        break;
      case Kind::String:
        if (x.text() != y.text()) return false;
        break;
      case Kind::Bytes:
        if (x.IsNil() != y.IsNil() || x.text() != y.text()) return false;
        break;
      case Kind::List: {
        if (x.IsNil() != y.IsNil() || x.Len() != y.Len()) return false;
        // The same container on both sides is equal without a look inside, even if it holds a NaN.
        // Otherwise the pair is recorded before its items are queued, so a cycle that leads back
        // to it stops here. The break only leaves the switch; other pairs may still differ.
        if (&x.list() == &y.list() || !visited.emplace(&x.list(), &y.list()).second) break;
        const auto& xs = x.list().items();
        const auto& ys = y.list().items();
        for (std::size_t i = 0; i < xs.size(); ++i) todo.emplace_back(xs[i], ys[i]);
        break;
      }
      case Kind::Map: {
        if (x.IsNil() != y.IsNil() || x.Len() != y.Len()) return false;
        if (&x.map() == &y.map() || !visited.emplace(&x.map(), &y.map()).second) break;
        // The lengths are equal already, so finding each key of x in y proves that both have the
        // same keys.
        for (const auto& [key, v] : x.map().entries()) {
          const Value* w = y.map().Find(key);
          if (w == nullptr) return false;
          todo.emplace_back(v, *w);
        }
        break;
      }
      case Kind::Object:
        // Equals is asked only for two distinct objects; a StructObject that is a pointer then
        // answers false, as it goes by identity.
        if (&x.object() != &y.object() && !x.object().Equals(y.object())) return false;
        break;
      // Value::Of turns a null function into the default value, so no value of this kind is nil.
      case Kind::Func:
        // Go: func values are deeply equal only when both are nil.
        return false;
      default: break;
    }
  }
  return true;
}

std::string_view KindName(const Value& value) {
  switch (value.kind()) {
    case Kind::Invalid: return "invalid";
    case Kind::Bool: return "bool";
    case Kind::String: return "string";
    case Kind::Bytes:
    case Kind::List: return "slice";
    case Kind::Map: return "map";
    case Kind::Object: return value.object().GoType().starts_with('*') ? "ptr" : "struct";
    case Kind::Func: return "func";
    default: {
      // Numbers: the name of the underlying kind, which for these is the
      // predeclared type's name.
      static const std::array<std::string_view, 16> kNames = {
          "",      "",       "int",    "int8",   "int16",   "int32",   "int64",   "uint",
          "uint8", "uint16", "uint32", "uint64", "uintptr", "float32", "float64", ""};
      // The table is indexed by TypeKind and must follow the order of that enum, with int at 2 and
      // float64 at 14. The empty names belong to positions that are not numeric kinds.
      return kNames[static_cast<std::size_t>(value.typeKind())];
    }
  }
}

// ---------------------------------------------------------------------------
// Containers

namespace {

// Takes the containers held only by this value apart, so that the nested
// ones are destroyed one after another instead of from inside each other.
void flatten(std::vector<Value>& pending);

}  // namespace

ListData::ListData(std::vector<Value> items, bool nil) : items_(std::move(items)), nil_(nil) {}

// Without this, a list nested 100000 deep would be destroyed by as many nested destructor calls.
// Here flatten moves the inner containers out first, and each of them is already empty when its
// own destructor runs.
ListData::~ListData() {
  if (!items_.empty()) flatten(items_);
}

MapData::MapData(Entries entries, bool nil) : entries_(std::move(entries)), nil_(nil) {}

MapData::~MapData() {
  if (entries_.empty()) return;
  // flatten works on a vector, so the values are moved out of the map first; the keys and the
  // emptied handles go with the clear.
  std::vector<Value> pending;
  pending.reserve(entries_.size());
  for (auto& [key, v] : entries_) pending.push_back(std::move(v));
  entries_.clear();
  flatten(pending);
}

// ---------------------------------------------------------------------------
// Cycles

void WriteLog::Note(const Value& map) {
  if (map.kind() != Kind::Map) return;
  const auto& ptr = std::get<Value::MapPtr>(map.ref_);
  // Neither owner coming before the other means that both are the same map, so repeated writes to
  // one map add a single entry. Comparing owners needs no lock on the weak pointer.
  if (!maps_.empty() && !maps_.back().owner_before(ptr) && !ptr.owner_before(maps_.back())) return;
  // Stored as a weak pointer, so that the log neither keeps a map alive nor adds to the use counts
  // that Collect examines.
  maps_.push_back(ptr);
  // A template that writes in a loop notes the same maps again and again:
  // drop the freed and repeated ones before the list grows without end.
  if (maps_.size() < pruneAt_) return;
  std::erase_if(maps_, [](const std::weak_ptr<MapData>& w) { return w.expired(); });
  // Sorting brings the entries of one map together, which std::unique needs, as it drops only
  // neighbours.
  std::sort(maps_.begin(), maps_.end(), [](const auto& a, const auto& b) { return a.owner_before(b); });
  maps_.erase(std::unique(maps_.begin(), maps_.end(),
                          [](const auto& a, const auto& b) { return !a.owner_before(b) && !b.owner_before(a); }),
              maps_.end());
  // The threshold follows the number of survivors, so the cost of pruning stays small per note:
  // with 100 maps left the next pruning comes at 200, with 10 left at 64.
  pruneAt_ = std::max<std::size_t>(64, maps_.size() * 2);
}

// Trial deletion: among the containers reachable from the noted maps, those
// referenced more often than the containers themselves reference them are
// held from outside, and so is everything they reach; the rest is garbage
// held only by cycles, and is emptied so that reference counting frees it.
void WriteLog::Collect() {
  struct Node {
    long shares = 0;  // references to the container, from anywhere
    long inside = 0;  // references from containers of this walk
    bool held = false;
    // Exactly one of the two pointers is set, and eachContainer takes the list when map is null.
    MapData* map = nullptr;
    ListData* list = nullptr;
  };
  // These locks keep the noted maps alive during the walk, which otherwise uses raw pointers.
  std::vector<std::shared_ptr<MapData>> roots;
  for (const auto& w : maps_) {
    if (auto p = w.lock()) roots.push_back(std::move(p));
  }
  maps_.clear();
  pruneAt_ = 64;
  if (roots.empty()) return;

  std::map<const void*, Node> nodes;
  std::vector<const void*> work;
  for (const auto& root : roots) {
    auto [it, fresh] = nodes.try_emplace(root.get());
    if (fresh) work.push_back(root.get());
    it->second.map = root.get();
    // The count includes every lock in roots, also several on one map, and the loop below takes
    // one off per lock. A map noted twice and held by one variable has a use count of 3, which
    // leaves 1.
    it->second.shares = root.use_count();
  }
  // Each lock taken above is one reference that is not the program's.
  for (const auto& root : roots) nodes[root.get()].shares -= 1;

  // Calls visit(id, map, list, value) for each map or list that n holds.
  auto eachContainer = [](const Node& n, auto&& visit) {
    // Passes the handle on by reference; a copy would raise the very count that the visitor reads.
    auto one = [&](const Value& v) {
      if (v.kind() == Kind::Map) {
        MapData* map = std::get<Value::MapPtr>(v.ref_).get();
        visit(static_cast<const void*>(map), map, nullptr, v);
      } else if (v.kind() == Kind::List) {
        ListData* list = std::get<Value::ListPtr>(v.ref_).get();
        visit(static_cast<const void*>(list), nullptr, list, v);
      }
    };
    if (n.map != nullptr) {
      for (const auto& [key, v] : std::as_const(*n.map).entries()) one(v);
    } else {
      for (const Value& v : std::as_const(*n.list).items()) one(v);
    }
  };
  while (!work.empty()) {
    const Node node = nodes[work.back()];
    work.pop_back();
    eachContainer(node, [&](const void* id, MapData* map, ListData* list, const Value& v) {
      auto [it, fresh] = nodes.try_emplace(id);
      if (fresh) {
        it->second.map = map;
        it->second.list = list;
        it->second.shares = v.ShareCount();
        work.push_back(id);
      }
      // Runs for repeated visits too, since each stored handle is one reference. A map whose only
      // holder is its own entry has shares 1 and inside 1 and is garbage; with a variable outside
      // that also holds it, shares is 2 and it stays.
      it->second.inside += 1;
    });
  }

  for (auto& [id, node] : nodes) {
    // Any surplus means a holder outside the walk. These containers start the second walk, which
    // reuses the work list that the first one has left empty.
    if (node.shares > node.inside) {
      node.held = true;
      work.push_back(id);
    }
  }
  while (!work.empty()) {
    const Node node = nodes[work.back()];
    work.pop_back();
    eachContainer(node, [&](const void* id, MapData*, ListData*, const Value&) {
      Node& child = nodes[id];
      // The check marks each container once, so the walk ends even where the held containers form
      // cycles.
      if (!child.held) {
        child.held = true;
        work.push_back(id);
      }
    });
  }

  // The handles are moved here and not dropped on the spot, because dropping one could free a
  // container that nodes still points to by raw address.
  std::vector<Value> garbage;
  for (auto& [id, node] : nodes) {
    if (node.held) continue;
    if (node.map != nullptr) {
      for (auto& [key, v] : node.map->entries()) garbage.push_back(std::move(v));
      node.map->entries().clear();
    } else {
      for (Value& v : node.list->items()) garbage.push_back(std::move(v));
      node.list->items().clear();
    }
  }
  // The locks go before the collected handles do. The garbage containers are empty by now, so the
  // cycles are broken and each is freed with its last handle.
  roots.clear();
  flatten(garbage);
}

// The pointer refers to the stored value itself and is valid until that entry is erased or the map
// goes away.
const Value* MapData::Find(std::string_view key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

// Replaces the value of a key that is present. Clearing the flag keeps the rule that a nil map has
// no entries.
void MapData::Set(std::string key, Value value) {
  nil_ = false;
  entries_.insert_or_assign(std::move(key), std::move(value));
}

void MapData::Erase(std::string_view key) {
  auto it = entries_.find(key);
  if (it != entries_.end()) entries_.erase(it);
}

namespace {

void flatten(std::vector<Value>& pending) {
  // Only containers whose last owner is being destroyed are opened; their
  // children move here, leaving them empty to destroy.
  std::vector<Value> work;
  for (Value& v : pending) {
    // Scalars, objects and functions stay in pending for the caller to destroy, as they do not add
    // to the nesting of containers.
    if (v.kind() == Kind::List || v.kind() == Kind::Map) work.push_back(std::move(v));
  }
  while (!work.empty()) {
    // Moving the handle out of the list leaves v as its sole holder there. If one inner list was
    // queued twice, the first turn sees a count of 2 and just lets go, and the second sees 1 and
    // opens it.
    Value v = std::move(work.back());
    work.pop_back();
    // A copy of the handle is held by v only; use_count 1 means no one else.
    if (v.kind() == Kind::List) {
      ListData& l = v.list();
      if (!l.empty() && v.ShareCount() == 1) {
        for (Value& item : l.items()) {
          if (item.kind() == Kind::List || item.kind() == Kind::Map) work.push_back(std::move(item));
        }
        // With its items gone, the destructor that runs when v leaves scope finds an empty list
        // and does not call flatten again.
        l.items().clear();
      }
    } else if (v.kind() == Kind::Map) {
      MapData& m = v.map();
      if (!m.empty() && v.ShareCount() == 1) {
        for (auto& [key, item] : m.entries()) {
          if (item.kind() == Kind::List || item.kind() == Kind::Map) work.push_back(std::move(item));
        }
        m.entries().clear();
      }
    }
  }
}

}  // namespace

// Only lists record spare capacity; for other kinds the capacity equals the length.
std::size_t Cap(const Value& v) { return v.kind() == Kind::List ? v.Len() + v.list().spare() : v.Len(); }

// Needs from <= to <= capEnd, since the differences are unsigned. The result has items of its own,
// so replacing one in it does not change the source list. Positions past the source's length,
// reachable through its spare capacity, are filled with zero values: slicing 3 items from 1 to 5
// gives two items and two zeros.
Value SliceList(const Value& list, std::size_t from, std::size_t to, std::size_t capEnd) {
  const std::vector<Value>& items = list.list().items();
  std::vector<Value> out;
  out.reserve(to - from);
  for (std::size_t i = from; i < to; ++i) out.push_back(i < items.size() ? items[i] : Value::Zero(list.ElemType()));
  Value result = Value::List(list.type(), std::move(out));
  // Makes the capacity of the result capEnd - from: with from 1, to 3 and capEnd 5 the length is 2
  // and the spare 2, so Cap gives 4.
  result.list().SetSpare(capEnd - to);
  return result;
}

}  // namespace zuziradi::tmpl
