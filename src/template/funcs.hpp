// Template functions: Go-typed parameters, the call a function receives
// (with access back into the engine), and a binder that turns a C++
// callable with typed parameters into a Function.
//
// The engine checks arguments as text/template does: the argument count
// ("wrong number of args for NAME: want N got M"), constants converted to
// the parameter type when they fit ("expected integer; found 1.5"), values
// assignable to it ("wrong type for value; expected int; got float64"), nil
// only for nilable types. A parameter of type interface {} receives the
// dynamic value (nil as the invalid Value). The callable's error becomes
// "error calling NAME: <text>".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "template/value.hpp"
#include "zuziradi/error.hpp"

namespace zuziradi::tmpl {

class TemplateSet;

// What a function can do in the execution that calls it.
class Exec {
 public:
  // The template set being executed.
  virtual const TemplateSet& set() const = 0;
  // The name of the template being executed ("executing NAME").
  virtual const std::string& templateName() const = 0;
  // Go's ExecuteTemplate on the set being executed: a fresh execution of
  // the named template with data as dot and $, its output returned. Output
  // and stack limits are those of the calling execution.
  virtual Result<std::string> ExecuteTemplate(std::string_view name, const Value& data) = 0;
  // The same on another set (one that a function parsed, as Helm's tpl does).
  virtual Result<std::string> ExecuteTemplate(const TemplateSet& set, std::string_view name, const Value& data) = 0;

 protected:
  ~Exec() = default;
};

// One call of a function: its arguments, already checked and converted to
// the parameter types (variadic ones included, one Value each).
class Call {
 public:
  Call(Exec& exec, std::string_view name, const Value& receiver, std::span<const Value> args)
      : exec_(&exec), name_(name), receiver_(&receiver), args_(args) {}

  Exec& exec() const { return *exec_; }
  // The function's (or method's) name.
  std::string_view name() const { return name_; }
  // The receiver of a method call; invalid for functions.
  const Value& receiver() const { return *receiver_; }
  std::span<const Value> args() const { return args_; }
  std::size_t size() const { return args_.size(); }
  const Value& operator[](std::size_t i) const { return args_[i]; }

 private:
  Exec* exec_;
  std::string_view name_;
  const Value* receiver_;
  std::span<const Value> args_;
};

// A function (or method) with its Go signature.
class Function {
 public:
  using Impl = std::function<Result<Value>(Call&)>;

  // params lists the parameter types; with variadic, the last one is the
  // element type of the ...T parameter. results is the Go spelling of the
  // results, for the func type's name ("string", "(string, error)").
  Function(std::string name, std::vector<TypeRef> params, bool variadic, Impl impl,
           std::string results = "interface {}");

  const std::string& name() const { return name_; }
  const std::vector<TypeRef>& params() const { return params_; }
  bool variadic() const { return variadic_; }
  // The number of parameters before the variadic one (all when not variadic).
  std::size_t fixed() const { return variadic_ ? params_.size() - 1 : params_.size(); }
  // The Go func type ("func(string, ...interface {}) string").
  const std::string& goType() const { return goType_; }
  Result<Value> Invoke(Call& call) const { return impl_(call); }

 private:
  std::string name_;
  std::vector<TypeRef> params_;
  bool variadic_;
  Impl impl_;
  std::string goType_;
};

using FunctionRef = std::shared_ptr<const Function>;

// ---------------------------------------------------------------------------
// Parameter types for the binder

// Go's int (64 bits wide).
struct GoInt {
  std::int64_t value = 0;
  GoInt() = default;
  GoInt(std::int64_t v) : value(v) {}
  operator std::int64_t() const { return value; }
};

// A map[string]interface {} parameter (a named map type with that
// underlying type, such as chartutil.Values, is accepted too).
class DictArg {
 public:
  explicit DictArg(Value v) : value_(std::move(v)) {}
  const Value& value() const { return value_; }
  // The map; a nil map (from a nil argument) has nil() set.
  MapData& map() const { return value_.map(); }

 private:
  Value value_;
};

// A []interface {} parameter.
class ListArg {
 public:
  explicit ListArg(Value v) : value_(std::move(v)) {}
  const Value& value() const { return value_; }
  ListData& list() const { return value_.list(); }

 private:
  Value value_;
};

// A parameter of any other Go type, named by a function that returns it:
// a named map such as chartutil.Values, an object type such as time.Time.
//   const TypeRef& ValuesType();
//   funcs.Add("tpl", [](Call& c, std::string text, TypedArg<ValuesType> vals) { ... });
template <const TypeRef& (*TypeOf)()>
struct TypedArg {
  Value value;
};

// The trailing ...T parameter.
template <class T>
struct Variadic {
  std::vector<T> items;
  std::size_t size() const { return items.size(); }
  bool empty() const { return items.empty(); }
  const T& operator[](std::size_t i) const { return items[i]; }
  auto begin() const { return items.begin(); }
  auto end() const { return items.end(); }
};

// How bound functions take parameters and give results of a C++ type: its
// Go type and the conversion from (or to) a template value. Specialise both
// for types of your own (as the sprig functions do for time.Time).
template <class T>
struct ParamTraits;

template <>
struct ParamTraits<Value> {
  static const TypeRef& Type() { return tmpl::Type::Interface(); }
  static Value From(const Value& v) { return v; }
};
template <>
struct ParamTraits<std::string> {
  static const TypeRef& Type() { return tmpl::Type::String(); }
  static std::string From(const Value& v) { return v.text(); }
};
template <>
struct ParamTraits<std::string_view> {
  static const TypeRef& Type() { return tmpl::Type::String(); }
  static std::string_view From(const Value& v) { return v.text(); }
};
template <>
struct ParamTraits<bool> {
  static const TypeRef& Type() { return tmpl::Type::Bool(); }
  static bool From(const Value& v) { return v.boolean(); }
};
template <>
struct ParamTraits<GoInt> {
  static const TypeRef& Type() { return tmpl::Type::Int(); }
  static GoInt From(const Value& v) { return GoInt(v.integer()); }
};
template <>
struct ParamTraits<std::int64_t> {
  static const TypeRef& Type() { return tmpl::Type::Int64(); }
  static std::int64_t From(const Value& v) { return v.integer(); }
};
template <>
struct ParamTraits<double> {
  static const TypeRef& Type() { return tmpl::Type::Float64(); }
  static double From(const Value& v) { return v.floating(); }
};
template <>
struct ParamTraits<DictArg> {
  static const TypeRef& Type() { return tmpl::Type::InterfaceMap(); }
  static DictArg From(const Value& v) { return DictArg(v); }
};
template <>
struct ParamTraits<ListArg> {
  static const TypeRef& Type() { return tmpl::Type::InterfaceSlice(); }
  static ListArg From(const Value& v) { return ListArg(v); }
};

template <const TypeRef& (*TypeOf)()>
struct ParamTraits<TypedArg<TypeOf>> {
  static const TypeRef& Type() { return TypeOf(); }
  static TypedArg<TypeOf> From(const Value& v) { return {v}; }
};

template <class T>
struct ResultTraits;

template <>
struct ResultTraits<Value> {
  static constexpr std::string_view kName = "interface {}";
  static Value To(Value v) { return v; }
};
template <>
struct ResultTraits<std::string> {
  static constexpr std::string_view kName = "string";
  static Value To(std::string v) { return Value::String(std::move(v)); }
};
template <>
struct ResultTraits<bool> {
  static constexpr std::string_view kName = "bool";
  static Value To(bool v) { return Value::Bool(v); }
};
template <>
struct ResultTraits<GoInt> {
  static constexpr std::string_view kName = "int";
  static Value To(GoInt v) { return Value::Int(v.value); }
};
template <>
struct ResultTraits<std::int64_t> {
  static constexpr std::string_view kName = "int64";
  static Value To(std::int64_t v) { return Value::Int64(v); }
};
template <>
struct ResultTraits<double> {
  static constexpr std::string_view kName = "float64";
  static Value To(double v) { return Value::Float64(v); }
};
template <>
struct ResultTraits<std::vector<std::string>> {
  static constexpr std::string_view kName = "[]string";
  static Value To(std::vector<std::string> v) { return Value::StringList(std::move(v)); }
};

namespace detail {

template <class R>
struct ResultOf {
  static constexpr bool kHasError = false;
  static std::string Name() { return std::string(ResultTraits<R>::kName); }
  static Result<Value> To(R r) { return ResultTraits<R>::To(std::move(r)); }
};
template <class R>
struct ResultOf<Result<R>> {
  static constexpr bool kHasError = true;
  static std::string Name() { return "(" + std::string(ResultTraits<R>::kName) + ", error)"; }
  static Result<Value> To(Result<R> r) {
    if (!r.ok()) return r.error();
    return ResultTraits<R>::To(std::move(r).value());
  }
};
template <>
struct ResultOf<Status> {
  static constexpr bool kHasError = true;
  static std::string Name() { return "error"; }
};

template <class T>
struct IsVariadic : std::false_type {};
template <class T>
struct IsVariadic<Variadic<T>> : std::true_type {
  using Elem = T;
};

template <class F>
struct Signature : Signature<decltype(&F::operator())> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const> {
  using Return = R;
  using Args = std::tuple<A...>;
};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...)> {
  using Return = R;
  using Args = std::tuple<A...>;
};
template <class R, class... A>
struct Signature<R (*)(A...)> {
  using Return = R;
  using Args = std::tuple<A...>;
};
template <class R, class... A>
struct Signature<R(A...)> : Signature<R (*)(A...)> {};

template <class T>
using Bare = std::remove_cvref_t<T>;

template <class Args>
struct FirstIsCall : std::false_type {};
template <class A0, class... A>
struct FirstIsCall<std::tuple<A0, A...>> : std::is_same<Bare<A0>, Call> {};

template <class T>
void AddParamType(std::vector<TypeRef>& out, bool& variadic) {
  using B = Bare<T>;
  if constexpr (IsVariadic<B>::value) {
    out.push_back(ParamTraits<typename IsVariadic<B>::Elem>::Type());
    variadic = true;
  } else {
    out.push_back(ParamTraits<B>::Type());
  }
}

// The C++ argument for parameter I, reading from args at position pos (a
// Variadic takes the rest).
template <class T>
Bare<T> ConvertArg(std::span<const Value> args, std::size_t pos) {
  using B = Bare<T>;
  if constexpr (IsVariadic<B>::value) {
    B out;
    using E = typename IsVariadic<B>::Elem;
    out.items.reserve(args.size() > pos ? args.size() - pos : 0);
    for (std::size_t i = pos; i < args.size(); ++i) out.items.push_back(ParamTraits<E>::From(args[i]));
    return out;
  } else {
    return ParamTraits<B>::From(args[pos]);
  }
}

template <class R, class F, class Tuple, std::size_t... I>
R Apply(F& f, Call& call, std::index_sequence<I...>) {
  if constexpr (FirstIsCall<Tuple>::value) {
    return f(call, ConvertArg<std::tuple_element_t<I + 1, Tuple>>(call.args(), I)...);
  } else {
    return f(ConvertArg<std::tuple_element_t<I, Tuple>>(call.args(), I)...);
  }
}

}  // namespace detail

namespace detail {

template <class F>
struct Binder {
  using Sig = Signature<std::remove_cvref_t<F>>;
  using Args = typename Sig::Args;
  using Ret = Bare<typename Sig::Return>;
  static constexpr bool kWantsCall = FirstIsCall<Args>::value;
  static constexpr std::size_t kParams = std::tuple_size_v<Args> - (kWantsCall ? 1 : 0);

  static std::vector<TypeRef> ParamTypes(bool& variadic) {
    std::vector<TypeRef> params;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (AddParamType<std::tuple_element_t<I + (kWantsCall ? 1 : 0), Args>>(params, variadic), ...);
    }
    (std::make_index_sequence<kParams>());
    return params;
  }

  static Result<Value> Invoke(F& f, Call& call) {
    if constexpr (std::is_same_v<Ret, Status>) {
      Status s = Apply<Status, F, Args>(f, call, std::make_index_sequence<kParams>());
      if (!s.ok()) return s.error();
      return Value();
    } else {
      return ResultOf<Ret>::To(Apply<Ret, F, Args>(f, call, std::make_index_sequence<kParams>()));
    }
  }
};

}  // namespace detail

// A Function from a C++ callable whose parameter and result types name the
// Go signature (see value.hpp). A first parameter of type Call& receives the
// call itself and is not a Go parameter.
template <class F>
FunctionRef Bind(std::string name, F f) {
  using B = detail::Binder<F>;
  bool variadic = false;
  std::vector<TypeRef> params = B::ParamTypes(variadic);
  Function::Impl impl = [f = std::move(f)](Call& call) mutable -> Result<Value> { return B::Invoke(f, call); };
  return std::make_shared<Function>(std::move(name), std::move(params), variadic, std::move(impl),
                                    detail::ResultOf<typename B::Ret>::Name());
}

// Functions by name: a template set's function map, or the methods of a
// named type.
class FuncMap {
 public:
  // Adds or replaces the function under its name.
  void Add(FunctionRef f);
  template <class F>
  void Add(std::string name, F f) {
    Add(Bind(std::move(name), std::move(f)));
  }
  void Remove(std::string_view name);
  // The function of that name, or nullptr.
  const Function* Find(std::string_view name) const;
  FunctionRef FindRef(std::string_view name) const;
  bool empty() const { return funcs_.empty(); }
  std::size_t size() const { return funcs_.size(); }
  // Adds every function of other, replacing those of the same name.
  void Merge(const FuncMap& other);
  std::vector<std::string> Names() const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::unordered_map<std::string, FunctionRef, Hash, std::equal_to<>> funcs_;
};

}  // namespace zuziradi::tmpl
