// Go's fmt: Sprintf, Sprint and Sprintln over texts, numbers, errors, JSON
// values and types that format themselves, with Go's results and error texts
// ("%!d(string=x)", "%!(EXTRA int=1)", "%!v(MISSING)").
//
//   fmt::Sprintf("%s has %d items", name, count)
//   fmt::Sprintf("%#v", fmt::Arg(json, fmt::kKubernetesJson))
//   fmt::Sprintf("%c", fmt::Arg::Rune(U'é'))
//
// An Arg refers to its value and does not own it: build operands in the call.
//
// Where Go would print a memory address (%p, pointers below the top level)
// the result cannot match; %p gives its bad-verb text here for every operand.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "zuziradi/error.hpp"
#include "zuziradi/values.hpp"

namespace zuziradi::gostd::fmt {

// How a JSON value reads as the Go value a decoder stores in interface{}:
// objects are maps, arrays []interface {}, null is nil.
struct JsonView {
  enum class Numbers : std::uint8_t {
    Float64,  // encoding/json: every number is a float64
    Int64,    // Kubernetes apiextensions: integers that fit are int64, others float64
    Int,      // yaml.v2: integers int (uint64 above the int64 range), others float64
  };
  Numbers numbers = Numbers::Float64;
  // Objects as map[interface {}]interface {} (yaml.v2) rather than map[string]interface {}.
  bool interfaceKeys = false;
};

inline constexpr JsonView kEncodingJson{};
inline constexpr JsonView kKubernetesJson{JsonView::Numbers::Int64, false};
inline constexpr JsonView kYamlV2{JsonView::Numbers::Int, true};

class Formatter;

// The Go type of an operand.
enum class Type : std::uint8_t {
  Nil,
  Bool,
  Int, Int8, Int16, Int32, Int64,
  Uint, Uint8, Uint16, Uint32, Uint64, Uintptr,
  Float32, Float64,
  String,
  Bytes,   // []byte
  Error,   // an error made by errors.New: prints its text
  Json,    // a JSON object or array (JSON scalars take their Go type)
  Custom,  // a Formatter
};

// One operand. C++ integers take the Go type of their width (int for int,
// int64 for long and long long, uint8 for unsigned char, ...); char is
// refused, say Arg::Rune or Arg::Byte.
class Arg {
 public:
  Arg() noexcept : type_(Type::Nil) {}
  Arg(std::nullptr_t) noexcept : type_(Type::Nil) {}
  Arg(bool v) noexcept : type_(Type::Bool) { v_.b = v; }
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, wchar_t> &&
             !std::same_as<T, char8_t> && !std::same_as<T, char16_t>)
  Arg(T v) noexcept {
    if constexpr (std::same_as<T, char32_t>) {
      type_ = Type::Int32;
      v_.i = static_cast<std::int32_t>(v);
    } else if constexpr (std::is_signed_v<T>) {
      type_ = sizeof(T) == 1 ? Type::Int8 : sizeof(T) == 2 ? Type::Int16 : sizeof(T) == 4 ? Type::Int : Type::Int64;
      v_.i = v;
    } else {
      type_ = sizeof(T) == 1 ? Type::Uint8 : sizeof(T) == 2 ? Type::Uint16 : sizeof(T) == 4 ? Type::Uint : Type::Uint64;
      v_.u = v;
    }
  }
  Arg(char) = delete;
  Arg(float v) noexcept : type_(Type::Float32) { v_.f = v; }
  Arg(double v) noexcept : type_(Type::Float64) { v_.f = v; }
  Arg(const char* s) noexcept : Arg(std::string_view(s)) {}
  Arg(std::string_view s) noexcept : type_(Type::String) { setText(s); }
  Arg(const std::string& s) noexcept : Arg(std::string_view(s)) {}
  Arg(const Error& e) noexcept : type_(Type::Error) { setText(e.message()); }
  // JSON scalars become their Go values here; null is nil. Only a Json
  // itself is taken: a value converted to a temporary Json would not outlive
  // the operand.
  template <class J>
    requires std::same_as<J, Json>
  Arg(const J& j, JsonView view = {}) noexcept : type_(Type::Nil) {
    setJson(j, view);
  }
  Arg(const Formatter& f) noexcept : type_(Type::Custom) { v_.custom = &f; }
  // Keeps other pointers from reading as bool.
  template <class T>
  Arg(const T*) = delete;

  // Operands of a named Go integer type; a type that is not a signed (or
  // unsigned) integer type gives int64 (uint64).
  static Arg Of(Type type, std::int64_t v) noexcept;
  static Arg OfUnsigned(Type type, std::uint64_t v) noexcept;
  static Arg Int(std::int64_t v) noexcept { return Of(Type::Int, v); }
  static Arg Int64(std::int64_t v) noexcept { return Of(Type::Int64, v); }
  static Arg Int32(std::int32_t v) noexcept { return Of(Type::Int32, v); }
  static Arg Rune(char32_t r) noexcept { return Of(Type::Int32, static_cast<std::int32_t>(r)); }
  static Arg Uint(std::uint64_t v) noexcept { return OfUnsigned(Type::Uint, v); }
  static Arg Uint64(std::uint64_t v) noexcept { return OfUnsigned(Type::Uint64, v); }
  static Arg Byte(unsigned char v) noexcept { return OfUnsigned(Type::Uint8, v); }
  static Arg Uintptr(std::uint64_t v) noexcept { return OfUnsigned(Type::Uintptr, v); }
  static Arg Float32(float v) noexcept { return Arg(v); }
  static Arg Bytes(std::string_view b) noexcept;
  static Arg ErrorText(std::string_view message) noexcept;

  Type type() const { return type_; }
  bool isNil() const { return type_ == Type::Nil; }
  bool boolean() const { return v_.b; }
  std::int64_t integer() const { return v_.i; }
  std::uint64_t unsignedInteger() const { return v_.u; }
  double floating() const { return v_.f; }
  // The text of a String, Bytes or Error operand.
  std::string_view text() const { return {v_.s.data, v_.s.size}; }
  const Json& json() const { return *v_.json; }
  JsonView view() const { return view_; }
  const Formatter& custom() const { return *v_.custom; }

 private:
  void setJson(const Json& j, JsonView view) noexcept;
  void setText(std::string_view s) {
    v_.s.data = s.data();
    v_.s.size = s.size();
  }

  Type type_;
  JsonView view_{};
  union {
    bool b;
    std::int64_t i;
    std::uint64_t u;
    double f;
    struct {
      const char* data;
      std::size_t size;
    } s;
    const Json* json;
    const Formatter* custom;
  } v_{};
};

// The Go type name of an operand, as %T prints it ("int", "[]interface {}").
std::string_view TypeName(const Arg& arg);

class State;
namespace detail {
class Printer;
}

// A value that formats itself, for types defined above this layer (structs,
// pointers, named types such as chartutil.Values), in the manner of Go's
// fmt.Formatter. fmt itself answers %T, %p and %w.
class Formatter {
 public:
  virtual ~Formatter() = default;
  // The Go type name ("main.T", "*main.T", "chartutil.Values").
  virtual std::string_view GoType() const = 0;
  // Writes the value for verb with the flags, width and precision in state,
  // as Go would print the type (by reflection or by its own methods).
  virtual void Format(State& state, char32_t verb) const = 0;
  // Whether the type's kind is string; Sprint puts no space next to those.
  virtual bool IsString() const { return false; }
};

// The formatter's state for one operand, handed to Formatter::Format.
class State {
 public:
  // The flags of the verb. For %+v and %#v, Plus and Sharp are false and
  // PlusV and SharpV are set instead.
  bool Minus() const { return minus_; }
  bool Plus() const { return plus_; }
  bool Sharp() const { return sharp_; }
  bool Space() const { return space_; }
  bool Zero() const { return zero_; }
  bool PlusV() const { return plusV_; }
  bool SharpV() const { return sharpV_; }
  // Go's State.Flag: '+' and '#' also answer for %+v and %#v.
  bool Flag(char c) const;
  std::optional<int> Width() const { return widPresent_ ? std::optional<int>(wid_) : std::nullopt; }
  std::optional<int> Precision() const { return precPresent_ ? std::optional<int>(prec_) : std::nullopt; }
  // 0 for an operand of the call, more for elements and fields.
  int Depth() const { return depth_; }
  // Whether the operand is being written inside "%!verb(type=...)"; Go
  // prints the plain value then, without String or Error methods.
  bool InBadVerb() const { return erroring_; }

  std::string& Out() { return *out_; }
  void Write(std::string_view text) { out_->append(text); }
  // text padded to the width with spaces (or zeros with the 0 flag).
  void Pad(std::string_view text);
  // An element or field, one level down (nil prints as Go prints a nil
  // interface{} element).
  void Print(const Arg& element, char32_t verb);
  // How Go prints the result of a String or Error method for verb.
  void PrintString(std::string_view text, char32_t verb);
  // "%!verb(type=value)" for the operand being formatted.
  void BadVerb(char32_t verb);

  struct Field {
    std::string_view name;
    Arg value;
  };
  // A struct as Go prints one by reflection: {1 x}, {A:1 B:x} for %+v,
  // main.T{A:1, B:"x"} for %#v (typeName is the struct type, without "*").
  void PrintStruct(std::string_view typeName, std::span<const Field> fields, char32_t verb);
  // The operand printed as a value of its underlying type (a map, a string,
  // ...) that keeps the operand's type name for %#v and bad verbs.
  void PrintUnderlying(const Arg& value, char32_t verb);

 private:
  friend class detail::Printer;
  explicit State(std::string& out) : out_(&out) {}

  std::string* out_;
  bool widPresent_ = false, precPresent_ = false;
  bool minus_ = false, plus_ = false, sharp_ = false, space_ = false, zero_ = false;
  bool plusV_ = false, sharpV_ = false;
  int wid_ = 0, prec_ = 0;
  int depth_ = 0;
  bool erroring_ = false;
};

// The appending forms.
void Appendf(std::string& out, std::string_view format, std::span<const Arg> args);
void Append(std::string& out, std::span<const Arg> args);
void Appendln(std::string& out, std::span<const Arg> args);

std::string Sprintf(std::string_view format, std::span<const Arg> args);
std::string Sprint(std::span<const Arg> args);
std::string Sprintln(std::span<const Arg> args);

template <class... A>
  requires(std::constructible_from<Arg, const A&> && ...)
std::string Sprintf(std::string_view format, const A&... args) {
  const Arg list[sizeof...(A) + 1] = {Arg(args)...};
  return Sprintf(format, std::span<const Arg>(list, sizeof...(A)));
}

template <class... A>
  requires(std::constructible_from<Arg, const A&> && ...)
std::string Sprint(const A&... args) {
  const Arg list[sizeof...(A) + 1] = {Arg(args)...};
  return Sprint(std::span<const Arg>(list, sizeof...(A)));
}

template <class... A>
  requires(std::constructible_from<Arg, const A&> && ...)
std::string Sprintln(const A&... args) {
  const Arg list[sizeof...(A) + 1] = {Arg(args)...};
  return Sprintln(std::span<const Arg>(list, sizeof...(A)));
}

}  // namespace zuziradi::gostd::fmt
