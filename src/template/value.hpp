// Dynamic values of the template engine, modelled on what Go's reflect.Value
// shows text/template and fmt: Go type names, typed nils, reference
// semantics of maps and lists, and the static type "interface {}" of values
// read out of interface{} containers.
//
// Adding a template function (see funcs.hpp for the details):
//
//   FuncMap funcs;
//   funcs.Add("upper", [](std::string s) { return gostd::strings::ToUpper(s); });
//   funcs.Add("trunc", [](GoInt n, std::string s) -> std::string { ... });
//   funcs.Add("default", [](const Value& d, Variadic<Value> given) -> Value { ... });
//   funcs.Add("set", [](DictArg d, std::string key, Value v) -> Result<Value> {
//     if (d.map().nil()) return Error("assignment to entry in nil map");
//     d.map().Set(key, v);  // seen by every holder of the map
//     return d.value(); });
//   funcs.Add("include", [](Call& call, std::string name, Value data) -> Result<std::string> {
//     return call.exec().ExecuteTemplate(name, data); });
//   set.Funcs(funcs);
//
// C++ parameter types pick the Go parameter types: std::string (or
// std::string_view) → string, GoInt → int, std::int64_t → int64, double →
// float64, bool → bool, Value → interface {}, DictArg → map[string]interface
// {}, ListArg → []interface {}, TypedArg<F> → the type F() returns,
// Variadic<T> (last) → ...T; a first parameter Call& gives the call and its
// engine. Results: Value, std::string, bool, GoInt, std::int64_t, double,
// std::vector<std::string> ([]string), or a Result/Status of them, whose
// error becomes "error calling NAME: <text>". The engine checks and converts
// arguments as Go's text/template does before the callable runs; Value
// arguments arrive as the dynamic value (nil as the invalid Value).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "gostd/fmt.hpp"
#include "zuziradi/error.hpp"
#include "zuziradi/values.hpp"

namespace zuziradi::tmpl {

class Value;
class Object;
class Function;
class FuncMap;
class ListData;
class MapData;

// ---------------------------------------------------------------------------
// Types

// The kinds of Go type the engine tells apart.
enum class TypeKind : std::uint8_t {
  Interface,  // interface {}
  Bool,
  Int,
  Int8,
  Int16,
  Int32,
  Int64,
  Uint,
  Uint8,
  Uint16,
  Uint32,
  Uint64,
  Uintptr,
  Float32,
  Float64,
  String,
  Bytes,   // []byte (Go names it []uint8)
  Slice,   // []T
  Map,     // map[string]T
  Object,  // a struct or pointer type, known by name (see Object)
  Func,
  // reflect.Value: a parameter of the built-in functions, which see an
  // argument as it is, interface {} wrapping and all.
  ReflectValue,
};

class Type;
using TypeRef = std::shared_ptr<const Type>;

// A Go type: its name as reflect.Type.String() spells it, its kind, the
// element type of a slice or map, and for a named slice or map type (such as
// chartutil.Values or chartutil.VersionSet) its underlying type and methods.
class Type {
 public:
  TypeKind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  // The element type of a Slice or Map; nullptr otherwise.
  const TypeRef& elem() const { return elem_; }
  // The unnamed type under a named one; the type itself when unnamed.
  const Type& underlying() const { return underlying_ ? *underlying_ : *this; }
  bool named() const { return underlying_ != nullptr; }
  // The methods of a named slice or map type (receiver in Call::receiver()).
  const Function* Method(std::string_view name) const;

  bool IsInteger() const { return kind_ >= TypeKind::Int && kind_ <= TypeKind::Uintptr; }
  bool IsSigned() const { return kind_ >= TypeKind::Int && kind_ <= TypeKind::Int64; }
  bool IsUnsigned() const { return kind_ >= TypeKind::Uint && kind_ <= TypeKind::Uintptr; }
  bool IsFloat() const { return kind_ == TypeKind::Float32 || kind_ == TypeKind::Float64; }
  // Whether an untyped nil converts to the type (interface, slice, map,
  // pointer, func; reflect.Value too).
  bool CanBeNil() const;
  // Go's assignability: identical types, anything to interface {}, or a
  // named and an unnamed type with identical underlying types.
  bool AssignableFrom(const Type& from) const;

  // The predeclared and common types.
  static const TypeRef& Interface();
  static const TypeRef& ReflectValue();
  static const TypeRef& Bool();
  static const TypeRef& Int();
  static const TypeRef& Int64();
  static const TypeRef& Float64();
  static const TypeRef& String();
  static const TypeRef& Bytes();
  static const TypeRef& Scalar(TypeKind kind);  // Bool ... String, Bytes
  static const TypeRef& InterfaceSlice();       // []interface {}
  static const TypeRef& StringSlice();          // []string
  static const TypeRef& InterfaceMap();         // map[string]interface {}
  static const TypeRef& StringMap();            // map[string]string

  static TypeRef SliceOf(TypeRef elem);
  static TypeRef MapOf(TypeRef elem);
  // A named type over a slice or map type, with methods.
  static TypeRef Named(std::string name, TypeRef underlying, std::shared_ptr<const FuncMap> methods = nullptr);
  // A struct or pointer type known by name ("*chart.Metadata", "time.Time").
  static TypeRef ObjectType(std::string name);
  // A func type by its Go spelling ("func(string) string").
  static TypeRef FuncType(std::string name);

  Type(TypeKind kind, std::string name, TypeRef elem, TypeRef underlying, std::shared_ptr<const FuncMap> methods);

 private:
  TypeKind kind_;
  std::string name_;
  TypeRef elem_;
  TypeRef underlying_;
  std::shared_ptr<const FuncMap> methods_;
};

// ---------------------------------------------------------------------------
// Objects

// A Go struct or pointer value that the engine knows only through this
// interface: Helm's chart metadata, capabilities, semver and time values.
// It prints itself (gostd::fmt::Formatter: GoType() is its Go type name,
// Format how fmt prints it, by reflection or through its String method).
class Object : public gostd::fmt::Formatter {
 public:
  // The exported field of that name, or nullopt when the type has none.
  // A field of type interface{} should come back with Value::AsInterface().
  virtual std::optional<Value> Field(std::string_view name) const;
  // The method of that name (its receiver is Call::receiver()), or nullptr.
  virtual const Function* Method(std::string_view name) const;
  // A nil pointer of the object's type: fields fail with "nil pointer
  // evaluating T.F" when HasField(F).
  virtual bool IsNilPointer() const { return false; }
  virtual bool HasField(std::string_view name) const;
  // Go's == between two objects of the same Go type; pointers compare by
  // identity, which is the default.
  virtual bool Equals(const Object& other) const { return this == &other; }
  // Whether Go's == applies to the type (structs holding maps or slices
  // are not comparable).
  virtual bool Comparable() const { return true; }
  // The value as encoding/json writes it (struct fields under their JSON
  // names); the default is Go's unsupported-type error.
  virtual Result<Json> ToJson() const;
  // What {{ . }} (and html, js, urlquery) print: Go's template printer looks
  // through a pointer to the struct it points to, unless the pointer type
  // has a String or Error method. The default is the object itself.
  virtual const gostd::fmt::Formatter& TemplatePrinted() const { return *this; }
};

// ---------------------------------------------------------------------------
// Values

// The dynamic kind of a value.
enum class Kind : std::uint8_t {
  Invalid,  // no value: a missing key, or Go's nil interface{}
  Bool,
  Int,    // int, int8, int16, int32, int64 (see Value::type())
  Uint,   // uint, uint8, uint16, uint32, uint64, uintptr
  Float,  // float32, float64
  String,
  Bytes,   // []byte
  List,    // a slice
  Map,     // a map with string keys
  Object,  // see Object
  Func,    // a function value (see Function)
};

// A value. Copies are cheap and share what they hold: a map changed through
// one copy is changed for all of them, as Go's maps are.
class Value {
 public:
  // The invalid value: no value, or nil as a function sees an interface{}.
  Value() = default;

  static Value Nil() { return Value(); }
  static Value Bool(bool b);
  static Value Int(std::int64_t i);    // Go int
  static Value Int64(std::int64_t i);  // Go int64
  static Value Uint64(std::uint64_t u);
  static Value Float64(double f);
  // A number of the given integer or float Go type.
  static Value Number(TypeKind kind, std::int64_t i);
  static Value Unsigned(TypeKind kind, std::uint64_t u);
  static Value Float(TypeKind kind, double f);
  static Value String(std::string s);
  static Value Bytes(std::string b);
  static Value NilBytes();
  // A []interface {} (or a slice of the given type) of these items.
  static Value List(std::vector<Value> items = {});
  static Value List(TypeRef sliceType, std::vector<Value> items);
  static Value StringList(std::vector<std::string> items);  // []string
  // A nil slice of the type.
  static Value NilList(TypeRef sliceType);
  // An empty map[string]interface {} (or a map of the given type).
  static Value Map();
  static Value Map(TypeRef mapType);
  static Value Map(TypeRef mapType, std::map<std::string, Value, std::less<>> entries);
  static Value NilMap(TypeRef mapType);
  static Value Of(std::shared_ptr<const Object> object);
  static Value Of(std::shared_ptr<const Function> function);
  // The zero value of a type: nil for interfaces, slices, maps, objects and
  // funcs (a nil interface is the invalid value marked AsInterface()).
  static Value Zero(const TypeRef& type);

  // A JSON value as a Go decoder stores it in interface{}: objects become
  // map[string]interface {}, arrays []interface {}, null nil, numbers
  // float64 (or int/int64 as view says).
  static Value FromJson(const Json& json, gostd::fmt::JsonView view = gostd::fmt::kEncodingJson);

  Kind kind() const { return kind_; }
  bool valid() const { return kind_ != Kind::Invalid; }
  // The dynamic Go type of a scalar (Bool, Int..., Float64, String, Bytes);
  // Slice, Map, Object or Func for the others, Interface for invalid.
  TypeKind typeKind() const { return typeKind_; }
  // The dynamic type; nullptr for the invalid value.
  TypeRef type() const;
  // The element type of a list or map; nullptr for other values.
  const TypeRef& ElemType() const;
  // The dynamic type's name as %T prints it ("<nil>" for the invalid value).
  std::string TypeName() const;
  // The static type's name: "interface {}" for a value read from an
  // interface{} container, the dynamic type's name otherwise.
  std::string StaticTypeName() const;

  // The value as read from an interface{} container (Go's reflect.Value of
  // kind Interface): text/template's messages name its type "interface {}".
  // Elem() drops that, turning a nil interface into the invalid value.
  bool IsInterface() const { return interface_; }
  Value AsInterface() const;
  Value Elem() const;

  // Whether the value is nil: invalid, a nil interface, or a typed nil
  // (slice, map, []byte, nil pointer object, func).
  bool IsNil() const;

  bool boolean() const { return scalar_.b; }
  std::int64_t integer() const { return scalar_.i; }
  std::uint64_t unsignedInteger() const { return scalar_.u; }
  double floating() const { return scalar_.f; }
  // The text of a String or Bytes value.
  const std::string& text() const;
  // The list of a List value, the map of a Map value (shared: changes are
  // seen by every copy of the value, and by values converted WithType).
  ListData& list() const;
  MapData& map() const;
  const Object& object() const { return *std::get<ObjectPtr>(ref_); }
  const std::shared_ptr<const Object>& objectPtr() const { return std::get<ObjectPtr>(ref_); }
  const Function& function() const { return *std::get<FunctionPtr>(ref_); }
  const std::shared_ptr<const Function>& functionPtr() const { return std::get<FunctionPtr>(ref_); }

  // The same list or map (shared, not copied) seen as another type with the
  // same underlying type, as Go's conversion between chartutil.Values and
  // map[string]interface {} does.
  Value WithType(TypeRef type) const;

  // An element as Go's reflect Index and MapIndex give it: marked
  // AsInterface() when the element type is interface {} (what
  // text/template's messages and range see). MapIndex is nullopt for an
  // absent key. Functions read list().items() and map().Find() instead.
  Value Index(std::size_t i) const;
  std::optional<Value> MapIndex(std::string_view key) const;

  // Go's len for strings, []byte, lists and maps.
  std::size_t Len() const;
  // text/template's truth: false, 0, "", nil and empty lists and maps are
  // false; everything else (structs included) is true.
  bool IsTrue() const;

  // How many values share what this one holds (1: this one alone); 0 for
  // scalars.
  long ShareCount() const;

  // A copy whose maps and lists (at every depth) are new ones.
  Value DeepCopy() const;

  // The value as encoding/json writes it. Floats that JSON cannot hold fail
  // ("json: unsupported value: NaN"); []byte is written through encodeBytes
  // (Go writes standard base64), as a JSON string.
  Result<Json> ToJson(const std::function<std::string(std::string_view)>& encodeBytes) const;

 private:
  using StringPtr = std::shared_ptr<const std::string>;
  using ListPtr = std::shared_ptr<ListData>;
  using MapPtr = std::shared_ptr<MapData>;
  using ObjectPtr = std::shared_ptr<const Object>;
  using FunctionPtr = std::shared_ptr<const Function>;

  Kind kind_ = Kind::Invalid;
  TypeKind typeKind_ = TypeKind::Interface;
  bool interface_ = false;
  union {
    bool b;
    std::int64_t i;
    std::uint64_t u;
    double f;
  } scalar_{};
  std::variant<std::monostate, StringPtr, ListPtr, MapPtr, ObjectPtr, FunctionPtr> ref_;
  TypeRef type_;  // of a list or map

  friend class WriteLog;
};

// The elements of a slice, shared by the values that hold it. Items are
// held as their dynamic values (Value::Index gives them as Go's reflect
// does).
class ListData {
 public:
  explicit ListData(std::vector<Value> items, bool nil = false);
  ~ListData();
  ListData(const ListData&) = delete;
  ListData& operator=(const ListData&) = delete;

  // A nil slice (Go's []T(nil)).
  bool nil() const { return nil_; }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const std::vector<Value>& items() const { return items_; }
  // The items to change in place; reading through it leaves a nil slice nil.
  std::vector<Value>& items() { return items_; }
  // Room past the end (Go's capacity less the length), which slicing may
  // reach: the zero value of the element type stands there. Only lists whose
  // capacity Go code shows (sprig's until and untilStep, and slices of
  // them) have any.
  std::size_t spare() const { return spare_; }
  void SetSpare(std::size_t spare) { spare_ = spare; }

 private:
  std::vector<Value> items_;
  bool nil_;
  std::size_t spare_ = 0;
};

// The entries of a map, in key order (as Go's fmt and range visit them),
// shared by the values that hold it: a change is seen by all of them.
// Values are held as their dynamic values (Value::MapIndex gives them as
// Go's reflect does).
class MapData {
 public:
  using Entries = std::map<std::string, Value, std::less<>>;

  explicit MapData(Entries entries, bool nil = false);
  ~MapData();
  MapData(const MapData&) = delete;
  MapData& operator=(const MapData&) = delete;

  // A nil map (Go's map[K]V(nil)); Set makes it a map. Go panics with
  // "assignment to entry in nil map" there, which functions reproduce.
  bool nil() const { return nil_; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // The stored value, or nullptr.
  const Value* Find(std::string_view key) const;
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }
  void Set(std::string key, Value value);
  void Erase(std::string_view key);
  const Entries& entries() const { return entries_; }
  // The entries to change in place; reading through it (printing, ranging)
  // leaves a nil map nil, as reading a Go map does. Set adds a key.
  Entries& entries() { return entries_; }

 private:
  Entries entries_;
  bool nil_;
};

// The maps that template functions wrote into (sprig's set and merge). That
// is the only way a map or list comes to hold itself, and such a cycle is
// never freed by reference counting, where Go's collector would free it.
// Collect frees the cycles that no value outside them holds any more; a map
// still held from outside (the data of a running template) is left alone.
class WriteLog {
 public:
  WriteLog() = default;
  WriteLog(const WriteLog&) = delete;
  WriteLog& operator=(const WriteLog&) = delete;
  ~WriteLog() { Collect(); }

  // Notes a map value written into; other values are ignored.
  void Note(const Value& map);
  // Empties every noted map, and every map and list reachable from one,
  // that is reachable from no value outside them.
  void Collect();

 private:
  std::vector<std::weak_ptr<MapData>> maps_;
  std::size_t pruneAt_ = 64;
};

// A list's capacity as Go's cap gives it (length and spare room); the
// length of other values.
std::size_t Cap(const Value& v);
// list[from:to:capEnd] as Go slices a list, which may reach past the length
// within the capacity (the zero value of the element type stands there).
// The indexes must be in order, capEnd at most Cap(list).
Value SliceList(const Value& list, std::size_t from, std::size_t to, std::size_t capEnd);

// Go's reflect.DeepEqual: same types and equal contents at every depth; a
// nil list or map differs from an empty one; objects compare with Equals.
bool DeepEqual(const Value& a, const Value& b);

// The name of the value's reflect.Kind ("int", "float64", "string",
// "slice", "map", "ptr", "struct", "func", "bool"; "invalid" for no value),
// as sprig's kindOf shows it.
std::string_view KindName(const Value& value);

// ---------------------------------------------------------------------------
// Printing through gostd::fmt

// fmt operands for values: scalars as themselves, lists, maps, objects and
// funcs through formatters. The values must outlive the operands.
class ValueArgs {
 public:
  explicit ValueArgs(std::span<const Value> values);
  ValueArgs(const ValueArgs&) = delete;
  ValueArgs& operator=(const ValueArgs&) = delete;
  std::span<const gostd::fmt::Arg> args() const { return args_; }

 private:
  std::vector<std::unique_ptr<gostd::fmt::Formatter>> formatters_;
  std::vector<gostd::fmt::Arg> args_;
};

// Go's fmt.Sprint, Sprintf and Sprintln over values.
std::string Sprint(std::span<const Value> values);
std::string Sprintf(std::string_view format, std::span<const Value> values);
std::string Sprintln(std::span<const Value> values);
// fmt.Sprint of one value ("%v"; a string as it is).
std::string ToString(const Value& value);
void AppendPrint(std::string& out, const Value& value);

}  // namespace zuziradi::tmpl
