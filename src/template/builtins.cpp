// The built-in functions of text/template (Go 1.19): and, or, not, len,
// index, slice, call, print, printf, println, html, js, urlquery and the
// comparisons, with Go's results and error texts.
#include <optional>

#include "gostd/unicode.hpp"
#include "gostd/url.hpp"
#include "gostd/utf8.hpp"
#include "template/template.hpp"
#include "template/tree.hpp"

namespace zuziradi::tmpl {

namespace {

// What an interface{} holds; nil as no value.
Value indirectInterface(const Value& v) { return v.IsInterface() ? v.Elem() : v; }

// Through an interface{}; whether the end is nil.
std::pair<Value, bool> indirectValue(const Value& v) {
  if (v.IsInterface() && !v.valid()) return {v, true};
  Value e = indirectInterface(v);
  if (e.kind() == Kind::Object && e.object().IsNilPointer()) return {e, true};
  return {e, false};
}

std::string str(std::int64_t n) { return std::to_string(n); }

// The type of what indirect() left: a pointer object stands for the struct
// it points to.
std::string derefTypeName(const Value& v) {
  std::string name = v.TypeName();
  if (v.kind() == Kind::Object && !v.object().IsNilPointer() && name.starts_with('*')) name.erase(0, 1);
  return name;
}

// An index argument as an int, at most cap.
Result<std::int64_t> indexArg(const Value& index, std::size_t cap) {
  std::int64_t x = 0;
  if (index.kind() == Kind::Int && !index.IsInterface()) {
    x = index.integer();
  } else if (index.kind() == Kind::Uint && !index.IsInterface()) {
    x = static_cast<std::int64_t>(index.unsignedInteger());
  } else if (!index.valid() && !index.IsInterface()) {
    return Error("cannot index slice/array with nil");
  } else {
    return Error("cannot index slice/array with type " + index.StaticTypeName());
  }
  if (x < 0 || static_cast<std::uint64_t>(x) > cap) return Error("index out of range: " + str(x));
  return x;
}

bool isIntLike(const Value& v) { return v.kind() == Kind::Int || v.kind() == Kind::Uint; }

// Go's prepareArg for call and map keys: nil for nilable types, assignable
// values, integers converted between integer types.
Result<Value> prepareArg(const Value& value, const TypeRef& argType) {
  if (!value.valid()) {
    if (!argType->CanBeNil()) return Error("value is nil; should be of type " + argType->name());
    if (argType->kind() == TypeKind::Interface) return Value();
    return Value::Zero(argType);
  }
  if (argType->kind() == TypeKind::Interface || argType->kind() == TypeKind::ReflectValue) return value;
  TypeRef vt = value.type();
  if (argType->AssignableFrom(*vt)) return value;
  if (isIntLike(value) && argType->IsInteger()) {
    if (argType->IsSigned()) {
      std::int64_t i = value.kind() == Kind::Int ? value.integer() : static_cast<std::int64_t>(value.unsignedInteger());
      return Value::Number(argType->kind(), i);
    }
    std::uint64_t u =
        value.kind() == Kind::Uint ? value.unsignedInteger() : static_cast<std::uint64_t>(value.integer());
    return Value::Unsigned(argType->kind(), u);
  }
  return Error("value has type " + value.TypeName() + "; should be " + argType->name());
}

Result<Value> index(Call& call) {
  Value item = indirectInterface(call[0]);
  if (!item.valid()) return Error("index of untyped nil");
  for (std::size_t k = 1; k < call.size(); ++k) {
    Value ix = indirectInterface(call[k]);
    auto [target, isNil] = indirectValue(item);
    if (isNil) return Error("index of nil pointer");
    item = target;
    switch (item.kind()) {
      case Kind::List:
      case Kind::Bytes:
      case Kind::String: {
        Result<std::int64_t> x = indexArg(ix, item.Len());
        if (!x.ok()) return x.error();
        auto i = static_cast<std::size_t>(*x);
        if (i == item.Len()) {
          // reflect's Index panics at the length itself.
          return Error(item.kind() == Kind::String ? "reflect: string index out of range"
                                                   : "reflect: slice index out of range");
        }
        if (item.kind() == Kind::List) {
          item = item.Index(i);
        } else {
          item = Value::Unsigned(TypeKind::Uint8, static_cast<unsigned char>(item.text()[i]));
        }
        break;
      }
      case Kind::Map: {
        Result<Value> key = prepareArg(ix, Type::String());
        if (!key.ok()) return key.error();
        std::optional<Value> found = key->valid() ? item.MapIndex(key->text()) : std::nullopt;
        item = found ? *found : Value::Zero(item.ElemType());
        break;
      }
      default: return Error("can't index item of type " + derefTypeName(item));
    }
  }
  return item;
}

Result<Value> slice(Call& call) {
  Value item = indirectInterface(call[0]);
  if (!item.valid()) return Error("slice of untyped nil");
  std::size_t n = call.size() - 1;
  if (n > 3) return Error("too many slice indexes: " + str(static_cast<std::int64_t>(n)));
  std::size_t cap = 0;
  switch (item.kind()) {
    case Kind::String:
      if (n == 3) return Error("cannot 3-index slice a string");
      cap = item.Len();
      break;
    case Kind::List:
    case Kind::Bytes: cap = Cap(item); break;
    default: return Error("can't slice item of type " + item.TypeName());
  }
  std::int64_t idx[3] = {0, static_cast<std::int64_t>(item.Len()), 0};
  for (std::size_t i = 0; i < n; ++i) {
    Result<std::int64_t> x = indexArg(call[i + 1], cap);
    if (!x.ok()) return x.error();
    idx[i] = *x;
  }
  if (idx[0] > idx[1]) return Error("invalid slice index: " + str(idx[0]) + " > " + str(idx[1]));
  if (n == 3 && idx[1] > idx[2]) return Error("invalid slice index: " + str(idx[1]) + " > " + str(idx[2]));
  auto from = static_cast<std::size_t>(idx[0]);
  auto to = static_cast<std::size_t>(idx[1]);
  switch (item.kind()) {
    case Kind::String: return Value::String(item.text().substr(from, to - from));
    case Kind::Bytes: return Value::Bytes(item.text().substr(from, to - from));
    default: return SliceList(item, from, to, n == 3 ? static_cast<std::size_t>(idx[2]) : cap);
  }
}

Result<Value> length(Call& call) {
  auto [item, isNil] = indirectValue(call[0]);
  if (isNil) return Error("len of nil pointer");
  switch (item.kind()) {
    case Kind::List:
    case Kind::Map:
    case Kind::String:
    case Kind::Bytes: return Value::Int(static_cast<std::int64_t>(item.Len()));
    case Kind::Invalid: return Error("reflect: call of reflect.Value.Type on zero Value");
    default: return Error("len of type " + derefTypeName(item));
  }
}

Result<Value> callFunction(Call& call) {
  Value fn = indirectInterface(call[0]);
  if (!fn.valid()) return Error("call of nil");
  if (fn.kind() != Kind::Func) return Error("non-function of type " + fn.TypeName());
  const Function& f = fn.function();
  std::size_t numIn = f.params().size();
  std::size_t nArgs = call.size() - 1;
  if (f.variadic()) {
    if (nArgs < numIn - 1) {
      return Error("wrong number of args: got " + std::to_string(nArgs) + " want at least " +
                   std::to_string(numIn - 1));
    }
  } else if (nArgs != numIn) {
    return Error("wrong number of args: got " + std::to_string(nArgs) + " want " + std::to_string(numIn));
  }
  std::vector<Value> argv(nArgs);
  for (std::size_t i = 0; i < nArgs; ++i) {
    const TypeRef& argType = f.variadic() && i >= numIn - 1 ? f.params().back() : f.params()[i];
    Result<Value> a = prepareArg(indirectInterface(call[i + 1]), argType);
    if (!a.ok()) return Error("arg " + std::to_string(i) + ": " + a.error().message(), a.error());
    argv[i] = std::move(a).value();
  }
  Call inner(call.exec(), f.name(), Value(), argv);
  return f.Invoke(inner);
}

// The arguments of html, js and urlquery as one text: a lone string as it
// is, otherwise printed as print does, with nil as "<no value>".
std::string evalArgs(std::span<const Value> args) {
  if (args.size() == 1 && args[0].kind() == Kind::String) return args[0].text();
  std::vector<Value> printable(args.begin(), args.end());
  for (Value& v : printable) {
    if (!v.valid()) v = Value::String("<no value>");
  }
  ValueArgs fmtArgs(printable);
  std::vector<gostd::fmt::Arg> list(fmtArgs.args().begin(), fmtArgs.args().end());
  for (std::size_t i = 0; i < printable.size(); ++i) {
    const Value& v = printable[i];
    if (v.kind() == Kind::Object && !v.object().IsNilPointer()) list[i] = gostd::fmt::Arg(v.object().TemplatePrinted());
  }
  return gostd::fmt::Sprint(list);
}

// ---- comparisons

enum class BasicKind : std::uint8_t { Invalid, Bool, Complex, Int, Float, String, Uint };

BasicKind basicKind(const Value& v) {
  switch (v.kind()) {
    case Kind::Bool: return BasicKind::Bool;
    case Kind::Int: return BasicKind::Int;
    case Kind::Uint: return BasicKind::Uint;
    case Kind::Float: return BasicKind::Float;
    case Kind::String: return BasicKind::String;
    default: return BasicKind::Invalid;
  }
}

constexpr std::string_view kBadComparisonType = "invalid type for comparison";
constexpr std::string_view kBadComparison = "incompatible types for comparison";
constexpr std::string_view kNoComparison = "missing argument for comparison";

// reflect's kinds, where comparisons of non-basic values look at them.
enum class ReflectKind : std::uint8_t { Invalid, Slice, Map, Pointer, Struct, Func, Other };

ReflectKind reflectKind(const Value& v) {
  switch (v.kind()) {
    case Kind::Invalid: return ReflectKind::Invalid;
    case Kind::List:
    case Kind::Bytes: return ReflectKind::Slice;
    case Kind::Map: return ReflectKind::Map;
    case Kind::Object: return v.object().GoType().starts_with('*') ? ReflectKind::Pointer : ReflectKind::Struct;
    case Kind::Func: return ReflectKind::Func;
    default: return ReflectKind::Other;
  }
}

bool comparable(const Value& v) {
  switch (v.kind()) {
    case Kind::List:
    case Kind::Bytes:
    case Kind::Map:
    case Kind::Func: return false;
    case Kind::Object: return v.object().Comparable();
    default: return true;
  }
}

Value typeValue(const Value& v) { return Value::String(v.TypeName()); }

Result<bool> eq(const Value& a, std::span<const Value> others) {
  Value arg1 = indirectInterface(a);
  if (others.empty()) return Error(std::string(kNoComparison));
  BasicKind k1 = basicKind(arg1);
  for (const Value& other : others) {
    Value arg = indirectInterface(other);
    BasicKind k2 = basicKind(arg);
    bool truth = false;
    if (k1 != k2) {
      if (k1 == BasicKind::Int && k2 == BasicKind::Uint) {
        truth = arg1.integer() >= 0 && static_cast<std::uint64_t>(arg1.integer()) == arg.unsignedInteger();
      } else if (k1 == BasicKind::Uint && k2 == BasicKind::Int) {
        truth = arg.integer() >= 0 && arg1.unsignedInteger() == static_cast<std::uint64_t>(arg.integer());
      } else if (arg1.valid() && arg.valid()) {
        return Error(std::string(kBadComparison));
      }
    } else {
      switch (k1) {
        case BasicKind::Bool: truth = arg1.boolean() == arg.boolean(); break;
        case BasicKind::Float: truth = arg1.floating() == arg.floating(); break;
        case BasicKind::Int: truth = arg1.integer() == arg.integer(); break;
        case BasicKind::String: truth = arg1.text() == arg.text(); break;
        case BasicKind::Uint: truth = arg1.unsignedInteger() == arg.unsignedInteger(); break;
        default: {
          ReflectKind r1 = reflectKind(arg1), r2 = reflectKind(arg);
          if (r1 != r2 && r1 != ReflectKind::Invalid && r2 != ReflectKind::Invalid) {
            const Value parts[] = {arg1, typeValue(arg1), typeValue(arg), arg};
            return Error(Sprintf("non-comparable types %s: %v, %s: %v", parts));
          }
          if (arg1.IsNil() || arg.IsNil()) {
            truth = arg.IsNil() == arg1.IsNil();
          } else {
            if (!comparable(arg)) {
              const Value parts[] = {arg, typeValue(arg)};
              return Error(Sprintf("non-comparable type %s: %v", parts));
            }
            truth = arg1.kind() == Kind::Object && arg.kind() == Kind::Object &&
                    arg1.object().GoType() == arg.object().GoType() && arg1.object().Equals(arg.object());
          }
        }
      }
    }
    if (truth) return true;
  }
  return false;
}

Result<bool> lt(const Value& a, const Value& b) {
  Value arg1 = indirectInterface(a);
  BasicKind k1 = basicKind(arg1);
  if (k1 == BasicKind::Invalid) return Error(std::string(kBadComparisonType));
  Value arg2 = indirectInterface(b);
  BasicKind k2 = basicKind(arg2);
  if (k2 == BasicKind::Invalid) return Error(std::string(kBadComparisonType));
  if (k1 != k2) {
    if (k1 == BasicKind::Int && k2 == BasicKind::Uint) {
      return arg1.integer() < 0 || static_cast<std::uint64_t>(arg1.integer()) < arg2.unsignedInteger();
    }
    if (k1 == BasicKind::Uint && k2 == BasicKind::Int) {
      return arg2.integer() >= 0 && arg1.unsignedInteger() < static_cast<std::uint64_t>(arg2.integer());
    }
    return Error(std::string(kBadComparison));
  }
  switch (k1) {
    case BasicKind::Float: return arg1.floating() < arg2.floating();
    case BasicKind::Int: return arg1.integer() < arg2.integer();
    case BasicKind::String: return arg1.text() < arg2.text();
    case BasicKind::Uint: return arg1.unsignedInteger() < arg2.unsignedInteger();
    default: return Error(std::string(kBadComparisonType));
  }
}

Result<bool> le(const Value& a, const Value& b) {
  Result<bool> less = lt(a, b);
  if (!less.ok() || *less) return less;
  return eq(a, std::span<const Value>(&b, 1));
}

Result<Value> boolResult(Result<bool> r) {
  if (!r.ok()) return r.error();
  return Value::Bool(*r);
}

FunctionRef builtin(std::string name, std::vector<TypeRef> params, bool variadic, Function::Impl impl,
                    std::string results) {
  return std::make_shared<Function>(std::move(name), std::move(params), variadic, std::move(impl), std::move(results));
}

FuncMap makeBuiltins() {
  const TypeRef& rv = Type::ReflectValue();
  const TypeRef& any = Type::Interface();
  const TypeRef& text = Type::String();
  FuncMap m;
  // and and or are evaluated by the executor, which stops at the deciding
  // argument; their bodies never run.
  auto unreachable = [](Call&) -> Result<Value> { return Value(); };
  m.Add(builtin("and", {rv, rv}, true, unreachable, "reflect.Value"));
  m.Add(builtin("or", {rv, rv}, true, unreachable, "reflect.Value"));
  m.Add(builtin(
      "not", {rv}, false, [](Call& c) -> Result<Value> { return Value::Bool(!c[0].IsTrue()); }, "bool"));
  m.Add(builtin("len", {rv}, false, length, "(int, error)"));
  m.Add(builtin("index", {rv, rv}, true, index, "(reflect.Value, error)"));
  m.Add(builtin("slice", {rv, rv}, true, slice, "(reflect.Value, error)"));
  m.Add(builtin("call", {rv, rv}, true, callFunction, "(reflect.Value, error)"));
  m.Add(builtin(
      "print", {any}, true, [](Call& c) -> Result<Value> { return Value::String(Sprint(c.args())); }, "string"));
  m.Add(builtin(
      "printf", {text, any}, true,
      [](Call& c) -> Result<Value> { return Value::String(Sprintf(c[0].text(), c.args().subspan(1))); }, "string"));
  m.Add(builtin(
      "println", {any}, true, [](Call& c) -> Result<Value> { return Value::String(Sprintln(c.args())); }, "string"));
  m.Add(builtin(
      "html", {any}, true, [](Call& c) -> Result<Value> { return Value::String(HTMLEscapeString(evalArgs(c.args()))); },
      "string"));
  m.Add(builtin(
      "js", {any}, true, [](Call& c) -> Result<Value> { return Value::String(JSEscapeString(evalArgs(c.args()))); },
      "string"));
  m.Add(builtin(
      "urlquery", {any}, true,
      [](Call& c) -> Result<Value> { return Value::String(gostd::url::QueryEscape(evalArgs(c.args()))); }, "string"));
  m.Add(builtin(
      "eq", {rv, rv}, true, [](Call& c) { return boolResult(eq(c[0], c.args().subspan(1))); }, "(bool, error)"));
  m.Add(builtin(
      "ne", {rv, rv}, false,
      [](Call& c) -> Result<Value> {
        Result<bool> equal = eq(c[0], c.args().subspan(1));
        if (!equal.ok()) return equal.error();
        return Value::Bool(!*equal);
      },
      "(bool, error)"));
  m.Add(builtin(
      "lt", {rv, rv}, false, [](Call& c) { return boolResult(lt(c[0], c[1])); }, "(bool, error)"));
  m.Add(builtin(
      "le", {rv, rv}, false, [](Call& c) { return boolResult(le(c[0], c[1])); }, "(bool, error)"));
  m.Add(builtin(
      "gt", {rv, rv}, false,
      [](Call& c) -> Result<Value> {
        Result<bool> r = le(c[0], c[1]);
        if (!r.ok()) return r.error();
        return Value::Bool(!*r);
      },
      "(bool, error)"));
  m.Add(builtin(
      "ge", {rv, rv}, false,
      [](Call& c) -> Result<Value> {
        Result<bool> r = lt(c[0], c[1]);
        if (!r.ok()) return r.error();
        return Value::Bool(!*r);
      },
      "(bool, error)"));
  return m;
}

}  // namespace

std::string HTMLEscapeString(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '\0': out += "\xEF\xBF\xBD"; break;
      case '"': out += "&#34;"; break;
      case '\'': out += "&#39;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string JSEscapeString(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      gostd::utf8::Decoded d = gostd::utf8::DecodeRune(s.substr(i));
      if (gostd::unicode::IsPrint(d.rune)) {
        out.append(s.substr(i, static_cast<std::size_t>(d.size)));
      } else {
        std::string hex;
        for (char32_t r = d.rune; r != 0 || hex.size() < 4; r >>= 4) hex.insert(hex.begin(), kHex[r & 15]);
        out += "\\u";
        out += hex;
      }
      i += static_cast<std::size_t>(d.size) - 1;
      continue;
    }
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '"': out += "\\\""; break;
      case '<': out += "\\u003C"; break;
      case '>': out += "\\u003E"; break;
      case '&': out += "\\u0026"; break;
      case '=': out += "\\u003D"; break;
      default:
        if (c < ' ') {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

namespace detail {

const FuncMap& Builtins() {
  static const FuncMap kBuiltins = makeBuiltins();
  return kBuiltins;
}

}  // namespace detail

}  // namespace zuziradi::tmpl
