// sprig's list functions. Like sprig, which reads its arguments by
// reflection, they take a slice of any element type ([]string from
// splitList, []interface {}, []byte) and fail on anything else with sprig's
// texts; the must... twins fail with the same texts.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sprig/spc_internal.hpp"
#include "template/value.hpp"

namespace zuziradi::sprig::spc {

namespace {

using tmpl::GoInt;
using tmpl::Kind;
using tmpl::Value;
using tmpl::Variadic;

bool isSlice(const Value& v) { return v.kind() == Kind::List || v.kind() == Kind::Bytes; }

// That v is a slice; otherwise sprig's text around the value's kind, or
// Go's nil dereference for nil (sprig asks nil for its type's kind).
Status requireSlice(const Value& v, std::string_view before, std::string_view after = "") {
  if (!v.valid()) return Error(std::string(kNilDereference));
  if (isSlice(v)) return Ok();
  return Error(std::string(before) + std::string(tmpl::KindName(v)) + std::string(after));
}

// The i-th element as reflection's Index(i).Interface() gives it.
Value element(const Value& slice, std::size_t i) {
  if (slice.kind() == Kind::Bytes)
    return Value::Unsigned(tmpl::TypeKind::Uint8, static_cast<std::uint8_t>(slice.text()[i]));
  return slice.list().items()[i];
}

std::vector<Value> elements(const Value& slice, std::size_t from, std::size_t to) {
  std::vector<Value> out;
  out.reserve(to - from);
  for (std::size_t i = from; i < to; ++i) out.push_back(element(slice, i));
  return out;
}

Value nilList() { return Value::NilList(tmpl::Type::InterfaceSlice()); }

Result<Value> push(const Value& list, const Value& v) {
  ZZ_TRY(requireSlice(list, "Cannot push on type "));
  std::vector<Value> out = elements(list, 0, list.Len());
  out.push_back(v);
  return Value::List(std::move(out));
}

Result<Value> prepend(const Value& list, const Value& v) {
  ZZ_TRY(requireSlice(list, "Cannot prepend on type "));
  std::vector<Value> out{v};
  for (std::size_t i = 0; i < list.Len(); ++i) out.push_back(element(list, i));
  return Value::List(std::move(out));
}

Result<Value> first(const Value& list) {
  ZZ_TRY(requireSlice(list, "Cannot find first on type "));
  return list.Len() == 0 ? Value() : element(list, 0);
}

Result<Value> last(const Value& list) {
  ZZ_TRY(requireSlice(list, "Cannot find last on type "));
  return list.Len() == 0 ? Value() : element(list, list.Len() - 1);
}

Result<Value> rest(const Value& list) {
  ZZ_TRY(requireSlice(list, "Cannot find rest on type "));
  if (list.Len() == 0) return nilList();
  return Value::List(elements(list, 1, list.Len()));
}

Result<Value> initial(const Value& list) {
  ZZ_TRY(requireSlice(list, "Cannot find initial on type "));
  if (list.Len() == 0) return nilList();
  return Value::List(elements(list, 0, list.Len() - 1));
}

Result<Value> reverse(const Value& list) {
  ZZ_TRY(requireSlice(list, "Cannot find reverse on type "));
  std::vector<Value> out;
  out.reserve(list.Len());
  for (std::size_t i = list.Len(); i-- > 0;) out.push_back(element(list, i));
  return Value::List(std::move(out));
}

Result<Value> compact(const Value& list) {
  ZZ_TRY(requireSlice(list, "Cannot compact on type "));
  std::vector<Value> out;
  for (std::size_t i = 0; i < list.Len(); ++i) {
    Value item = element(list, i);
    if (!Empty(item)) out.push_back(std::move(item));
  }
  return Value::List(std::move(out));
}

bool contains(const std::vector<Value>& haystack, const Value& needle) {
  for (const Value& h : haystack) {
    if (tmpl::DeepEqual(needle, h)) return true;
  }
  return false;
}

Result<Value> uniq(const Value& list) {
  ZZ_TRY(requireSlice(list, "Cannot find uniq on type "));
  std::vector<Value> out;
  for (std::size_t i = 0; i < list.Len(); ++i) {
    Value item = element(list, i);
    if (!contains(out, item)) out.push_back(std::move(item));
  }
  return Value::List(std::move(out));
}

Result<Value> without(const Value& list, const Variadic<Value>& omit) {
  ZZ_TRY(requireSlice(list, "Cannot find without on type "));
  std::vector<Value> out;
  for (std::size_t i = 0; i < list.Len(); ++i) {
    Value item = element(list, i);
    if (!contains(omit.items, item)) out.push_back(std::move(item));
  }
  return Value::List(std::move(out));
}

Result<bool> has(const Value& needle, const Value& haystack) {
  if (!haystack.valid()) return false;
  ZZ_TRY(requireSlice(haystack, "Cannot find has on type "));
  for (std::size_t i = 0; i < haystack.Len(); ++i) {
    if (tmpl::DeepEqual(needle, element(haystack, i))) return true;
  }
  return false;
}

// list[start:end] of the same slice type; nil for an empty list. The
// indices go through cast's int conversion.
Result<Value> slice(const Value& list, const Variadic<Value>& indices) {
  ZZ_TRY(requireSlice(list, "list should be type of slice or array but "));
  const auto len = static_cast<std::int64_t>(list.Len());
  if (len == 0) return Value();
  std::int64_t start = indices.size() > 0 ? ToInt64(indices[0]) : 0;
  std::int64_t end = indices.size() < 2 ? len : ToInt64(indices[1]);
  // reflect's Slice checks the end against the capacity, not the length.
  const auto cap = static_cast<std::int64_t>(tmpl::Cap(list));
  if (start < 0 || start > end || end > cap) return Error("reflect.Value.Slice: slice index out of bounds");
  const auto from = static_cast<std::size_t>(start), to = static_cast<std::size_t>(end);
  if (list.kind() == Kind::Bytes) return Value::Bytes(list.text().substr(from, to - from));
  return tmpl::SliceList(list, from, to, static_cast<std::size_t>(cap));
}

// One list of all the lists' elements; nil when there are none.
Result<Value> concat(const Variadic<Value>& lists) {
  std::vector<Value> out;
  for (const Value& list : lists) {
    ZZ_TRY(requireSlice(list, "Cannot concat type ", " as list"));
    for (std::size_t i = 0; i < list.Len(); ++i) out.push_back(element(list, i));
  }
  if (out.empty()) return nilList();
  return Value::List(std::move(out));
}

constexpr std::string_view kMakeSliceLen = "runtime error: makeslice: len out of range";

// Lists of size elements, the last one shorter; computed in floats as sprig
// does, with Go's panics for sizes of 0 and below.
Result<Value> chunk(std::int64_t size, const Value& list) {
  ZZ_TRY(requireSlice(list, "Cannot chunk type "));
  const auto len = static_cast<std::int64_t>(list.Len());
  const std::int64_t chunks = TruncateFloat(std::floor(static_cast<double>(len - 1) / static_cast<double>(size)) + 1);
  if (chunks < 0) return Error(std::string(kMakeSliceLen));
  std::vector<Value> out;
  for (std::int64_t i = 0; i < chunks; ++i) {
    std::int64_t clen = size;
    if (i == chunks - 1) {
      clen = TruncateFloat(std::floor(std::fmod(static_cast<double>(len), static_cast<double>(size))));
      if (clen == 0) clen = size;
    }
    if (clen < 0) return Error(std::string(kMakeSliceLen));
    std::vector<Value> items;
    for (std::int64_t j = 0; j < clen; ++j) {
      std::int64_t ix = i * size + j;
      if (ix >= len) return Error("reflect: slice index out of range");
      items.push_back(element(list, static_cast<std::size_t>(ix)));
    }
    out.push_back(Value::List(std::move(items)));
  }
  return Value::List(tmpl::Type::SliceOf(tmpl::Type::InterfaceSlice()), std::move(out));
}

// Adds a function under both of its names (plain and must...): sprig's plain
// one panics with the error the other returns, which reads the same.
template <class F>
void addTwins(tmpl::FuncMap& funcs, const std::string& name, const std::string& mustName, F f) {
  funcs.Add(name, f);
  funcs.Add(mustName, std::move(f));
}

}  // namespace

void AddListFunctions(tmpl::FuncMap& funcs) {
  funcs.Add("list", [](Variadic<Value> v) { return Value::List(std::move(v.items)); });
  funcs.Add("tuple", [](Variadic<Value> v) { return Value::List(std::move(v.items)); });
  funcs.Add("concat", [](Variadic<Value> lists) { return concat(lists); });
  auto pushFn = [](Value list, Value v) { return push(list, v); };
  addTwins(funcs, "append", "mustAppend", pushFn);
  addTwins(funcs, "push", "mustPush", pushFn);
  addTwins(funcs, "prepend", "mustPrepend", [](Value list, Value v) { return prepend(list, v); });
  addTwins(funcs, "first", "mustFirst", [](Value list) { return first(list); });
  addTwins(funcs, "last", "mustLast", [](Value list) { return last(list); });
  addTwins(funcs, "rest", "mustRest", [](Value list) { return rest(list); });
  addTwins(funcs, "initial", "mustInitial", [](Value list) { return initial(list); });
  addTwins(funcs, "reverse", "mustReverse", [](Value list) { return reverse(list); });
  addTwins(funcs, "compact", "mustCompact", [](Value list) { return compact(list); });
  addTwins(funcs, "uniq", "mustUniq", [](Value list) { return uniq(list); });
  addTwins(funcs, "without", "mustWithout", [](Value list, Variadic<Value> omit) { return without(list, omit); });
  addTwins(funcs, "has", "mustHas", [](Value needle, Value haystack) { return has(needle, haystack); });
  addTwins(funcs, "slice", "mustSlice", [](Value list, Variadic<Value> indices) { return slice(list, indices); });
  addTwins(funcs, "chunk", "mustChunk", [](GoInt size, Value list) { return chunk(size, list); });
}

}  // namespace zuziradi::sprig::spc
