// Field tables: one declaration per record gives its JSON keys and omission
// rules; encoding to and decoding from the JSON DOM are derived from it.
//
//   template <> struct codec::Record<Logo> {
//     static constexpr std::string_view name = "Logo", package = "v1alpha1";
//     static constexpr auto fields = std::make_tuple(
//         field("base64data", &Logo::Data), field("mediaType", &Logo::MediaType));
//   };
//
// Encoding follows Go's encoding/json: declaration order, "omit when empty"
// drops empty texts, false, zero, absent or empty lists and maps, absent
// optionals and empty raw JSON; "always" writes absent values as null; a record
// held by value is always written. Decoding matches a key exactly, else without
// regard to letter case, ignores unknown keys, leaves a field unchanged for a
// JSON null where Go would, and fails on a value of the wrong JSON type with
// Go's message naming the field.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "codec/base64.hpp"
#include "zuziradi/error.hpp"
#include "zuziradi/values.hpp"

namespace zuziradi::codec {

enum class Emit { OmitEmpty, Always };

template <class R, class M>
struct Field {
  std::string_view key;
  M R::*member;
  Emit emit;
  bool embedded;  // an embedded record whose keys stand in the enclosing object
};

template <class R, class M>
constexpr Field<R, M> field(std::string_view key, M R::*member, Emit emit = Emit::OmitEmpty) {
  return {key, member, emit, false};
}
template <class R, class M>
constexpr Field<R, M> always(std::string_view key, M R::*member) {
  return {key, member, Emit::Always, false};
}
template <class R, class M>
constexpr Field<R, M> embed(M R::*member) {
  return {"", member, Emit::Always, true};
}

// Specialised once per record with `name`, `package` and `fields`.
template <class T>
struct Record;

template <class T>
concept IsRecord = requires { Record<T>::fields; };

// Where a decoding failure happened, for Go's error text.
struct DecodeContext {
  std::vector<std::string_view> path;
  std::string_view structName;
  std::optional<Error> error;
  // The DOM was read from YAML: numbers and booleans decode into text fields
  // as their texts, as the Kubernetes YAML library converts them.
  bool scalarsAsText = false;

  // From YAML: the first number JSON cannot hold (NaN, infinities) that
  // reached a field other than a text field. The Kubernetes YAML library
  // fails on it while turning the document into JSON, before any field is
  // decoded, so it outranks `error`.
  std::optional<Error> unsupported;

  bool failed() const { return error.has_value() || unsupported.has_value(); }
  void typeMismatch(const Json& value, const std::string& goType);
  // From YAML, notes the first non-finite float inside value; true if one was found.
  bool rejectNonFinite(const Json& value);
  void fail(std::string message) {
    if (!error) error.emplace(std::move(message));
  }
};

// The JSON kind name Go uses in "cannot unmarshal X": string, number, bool, ...
std::string jsonKindForError(const Json& value, bool withNumberText);
// Go-compatible text of a JSON number value.
std::string goNumberText(const Json& value);
// A number or boolean read from YAML as the text the Kubernetes YAML library
// makes of it for a text field (floats with float32 precision: 1.10 -> "1.1").
std::string yamlScalarText(const Json& value);

// Per-type encode/decode. Specialise for new value types.
template <class V, class Enable = void>
struct Codec;

template <class V>
Json encodeValue(const V& v) { return Codec<V>::encode(v); }
template <class V>
bool isEmptyValue(const V& v) { return Codec<V>::isEmpty(v); }
template <class V>
void decodeValue(const Json& j, V& v, DecodeContext& ctx) { Codec<V>::decode(j, v, ctx); }

template <>
struct Codec<std::string> {
  static std::string goType() { return "string"; }
  static Json encode(const std::string& v) { return v; }
  static bool isEmpty(const std::string& v) { return v.empty(); }
  static void decode(const Json& j, std::string& v, DecodeContext& ctx) {
    if (j.is_string()) v = j.get_ref<const std::string&>();
    else if (ctx.scalarsAsText && (j.is_number() || j.is_boolean())) v = yamlScalarText(j);
    else if (!j.is_null()) ctx.typeMismatch(j, goType());
  }
};

template <>
struct Codec<bool> {
  static std::string goType() { return "bool"; }
  static Json encode(bool v) { return v; }
  static bool isEmpty(bool v) { return !v; }
  static void decode(const Json& j, bool& v, DecodeContext& ctx) {
    if (j.is_boolean()) v = j.get<bool>();
    else if (!j.is_null()) ctx.typeMismatch(j, goType());
  }
};

template <class I>
struct Codec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
  static std::string goType() {
    std::string t = std::is_signed_v<I> ? "int" : "uint";
    return t + std::to_string(sizeof(I) * 8);
  }
  static Json encode(I v) { return v; }
  static bool isEmpty(I v) { return v == 0; }
  static void decode(const Json& j, I& v, DecodeContext& ctx) {
    if (j.is_null()) return;
    if (!j.is_number()) return ctx.typeMismatch(j, goType());
    if (j.is_number_unsigned()) {
      auto u = j.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
        v = static_cast<I>(u);
        return;
      }
    } else if (j.is_number_integer()) {
      auto s = j.get<std::int64_t>();
      if (std::in_range<I>(s)) {
        v = static_cast<I>(s);
        return;
      }
    } else {
      double d = j.get<double>();
      // A whole float from YAML prints as an integer in Go's JSON text.
      // Range first: converting a double outside int64 is undefined.
      if (d >= -9.2e18 && d <= 9.2e18 && d == static_cast<double>(static_cast<std::int64_t>(d)) &&
          std::in_range<I>(static_cast<std::int64_t>(d))) {
        v = static_cast<I>(static_cast<std::int64_t>(d));
        return;
      }
    }
    ctx.typeMismatch(j, goType());
  }
};

template <>
struct Codec<double> {
  static std::string goType() { return "float64"; }
  static Json encode(double v) { return v; }
  static bool isEmpty(double v) { return v == 0; }
  static void decode(const Json& j, double& v, DecodeContext& ctx) {
    if (ctx.rejectNonFinite(j)) return;
    if (j.is_number()) v = j.get<double>();
    else if (!j.is_null()) ctx.typeMismatch(j, goType());
  }
};

// A JSON value carried through unchanged (any JSON type; null is empty).
template <>
struct Codec<Json> {
  static std::string goType() { return "interface {}"; }
  static Json encode(const Json& v) { return v; }
  static bool isEmpty(const Json& v) { return v.is_null(); }
  static void decode(const Json& j, Json& v, DecodeContext& ctx) {
    if (!ctx.rejectNonFinite(j)) v = j;
  }
};

// Raw JSON (Go's json.RawMessage): a null in the input is kept as null.
template <>
struct Codec<RawJson> {
  static std::string goType() { return "json.RawMessage"; }
  static Json encode(const RawJson& v) { return v.empty() ? Json() : *v.get(); }
  static bool isEmpty(const RawJson& v) { return v.empty(); }
  static void decode(const Json& j, RawJson& v, DecodeContext& ctx) {
    if (!ctx.rejectNonFinite(j)) v.set(j);
  }
};

template <>
struct Codec<Bytes> {
  static std::string goType() { return "[]uint8"; }
  static Json encode(const Bytes& v) { return v.isNull() ? Json() : Json(base64Encode(v.data())); }
  static bool isEmpty(const Bytes& v) { return v.empty(); }
  static void decode(const Json& j, Bytes& v, DecodeContext& ctx);
};

template <class T>
struct Codec<std::optional<T>> {
  static std::string goType() { return "*" + Codec<T>::goType(); }
  static Json encode(const std::optional<T>& v) { return v ? Codec<T>::encode(*v) : Json(); }
  static bool isEmpty(const std::optional<T>& v) { return !v.has_value(); }
  static void decode(const Json& j, std::optional<T>& v, DecodeContext& ctx) {
    if (j.is_null()) {
      v.reset();
      return;
    }
    if (!v) v.emplace();
    Codec<T>::decode(j, *v, ctx);
  }
};

template <class T>
struct Codec<Box<T>> {
  static std::string goType() { return "*" + Codec<T>::goType(); }
  static Json encode(const Box<T>& v) { return v ? Codec<T>::encode(*v) : Json(); }
  static bool isEmpty(const Box<T>& v) { return !v.has_value(); }
  static void decode(const Json& j, Box<T>& v, DecodeContext& ctx) {
    if (j.is_null()) {
      v.reset();
      return;
    }
    if (!v) v.emplace();
    Codec<T>::decode(j, *v, ctx);
  }
};

template <class T>
struct Codec<List<T>> {
  static std::string goType() { return "[]" + Codec<T>::goType(); }
  static Json encode(const List<T>& v) {
    if (v.isNull()) return Json();
    Json out = Json::array();
    out.get_ref<Json::array_t&>().reserve(v.size());
    for (const auto& item : v) out.push_back(Codec<T>::encode(item));
    return out;
  }
  static bool isEmpty(const List<T>& v) { return v.empty(); }
  static void decode(const Json& j, List<T>& v, DecodeContext& ctx) {
    if (j.is_null()) {
      v.setNull();
      return;
    }
    if (!j.is_array()) return ctx.typeMismatch(j, goType());
    List<T> out = List<T>::Empty();
    out.reserve(j.size());
    for (const auto& item : j) {
      Codec<T>::decode(item, out.emplace_back(), ctx);
      if (ctx.failed()) return;
    }
    v = std::move(out);
  }
};

template <class V>
struct Codec<Map<V>> {
  static std::string goType() { return "map[string]" + Codec<V>::goType(); }
  static Json encode(const Map<V>& v) {
    if (v.isNull()) return Json();
    Json out = Json::object();
    auto& members = out.get_ref<Json::object_t&>();
    members.reserve(v.size());
    for (const auto& [key, item] : v) members.append(key, Codec<V>::encode(item));
    return out;
  }
  static bool isEmpty(const Map<V>& v) { return v.empty(); }
  static void decode(const Json& j, Map<V>& v, DecodeContext& ctx) {
    if (j.is_null()) {
      v.setNull();
      return;
    }
    if (!j.is_object()) return ctx.typeMismatch(j, goType());
    v.setPresent();
    for (const auto& [key, item] : j.items()) {
      V value{};
      Codec<V>::decode(item, value, ctx);
      if (ctx.failed()) return;
      v[key] = std::move(value);
    }
  }
};

namespace detail {

// One flattened entry of a record's field table (embedded records expanded).
struct FieldEntry {
  std::string_view key;
  Emit emit;
  // Address of the field inside the record, through any embedded records.
  std::vector<void* (*)(void*)> access;
  Json (*encode)(const void*);
  bool (*isEmpty)(const void*);
  void (*decode)(const Json&, void*, DecodeContext&);
};

// A record's field table, flattened, with an index of its exact keys.
struct RecordTable {
  std::string_view name;  // Record<T>::name, for Go's field error texts
  std::string goType;     // "package.Name"
  std::vector<FieldEntry> entries;
  std::unordered_map<std::string_view, std::size_t> exactIndex;
};

// The table of record T, built on first use. Its definition is in
// codec/record_table.hpp and compiled once per record, in the unit of the
// record's subsystem that lists it (ZZ_RECORD_TABLE): a unit that encodes or
// decodes records calls the tables and does not compile them again.
template <class T>
const RecordTable& recordTable();

Json encodeRecord(const RecordTable& table, const void* record);
void decodeRecord(const RecordTable& table, const Json& j, void* record, DecodeContext& ctx);

}  // namespace detail

template <class T>
std::string goTypeName() {
  return std::string(Record<T>::package) + "." + std::string(Record<T>::name);
}

template <class T>
struct Codec<T, std::enable_if_t<IsRecord<T>>> {
  static std::string goType() { return goTypeName<T>(); }
  static bool isEmpty(const T&) { return false; }
  static Json encode(const T& record) { return detail::encodeRecord(detail::recordTable<T>(), &record); }
  static void decode(const Json& j, T& record, DecodeContext& ctx) {
    detail::decodeRecord(detail::recordTable<T>(), j, &record, ctx);
  }
};

// Declares that record T's table is compiled in one unit of its subsystem
// (ZZ_RECORD_TABLE there); written after the record's Record specialisation.
#define ZZ_EXTERN_RECORD_TABLE(T) \
  extern template const ::zuziradi::codec::detail::RecordTable& ::zuziradi::codec::detail::recordTable<T>();

// Record (or any value) <-> DOM.
template <class T>
Json ToJsonValue(const T& value) {
  return Codec<T>::encode(value);
}

template <class T>
Result<T> FromJsonValue(const Json& json) {
  T out{};
  DecodeContext ctx;
  Codec<T>::decode(json, out, ctx);
  if (ctx.failed()) return *ctx.error;
  return out;
}

// FromJsonValue for a DOM read from YAML (see DecodeContext::scalarsAsText),
// failing as the Kubernetes YAML library does: "error converting YAML to
// JSON: json: unsupported value: NaN" for a number JSON cannot hold, "error
// unmarshaling JSON: <Go's json error>" for a field that does not decode.
template <class T>
Result<T> FromYamlValue(const Json& json) {
  T out{};
  DecodeContext ctx;
  ctx.scalarsAsText = true;
  Codec<T>::decode(json, out, ctx);
  if (ctx.unsupported) return Wrap("error converting YAML to JSON", *ctx.unsupported);
  if (ctx.error) return Wrap("error unmarshaling JSON", *ctx.error);
  return out;
}

// Decodes into an existing value, as Go's json.Unmarshal into a filled record does.
template <class T>
Status DecodeInto(const Json& json, T& out) {
  DecodeContext ctx;
  Codec<T>::decode(json, out, ctx);
  if (ctx.failed()) return *ctx.error;
  return Ok();
}

}  // namespace zuziradi::codec
