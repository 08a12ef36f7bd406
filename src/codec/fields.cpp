/*
 * Moves records to and from the JSON DOM by walking their field tables, and builds Go's error
 * texts for values that do not fit. Codecs call back in here for nested records, so one
 * DecodeContext travels through the whole descent: decodeRecord keeps its path and structName
 * current, typeMismatch turns them into a message, and decoding loops stop once failed() is true.
 */
#include "codec/fields.hpp"

#include <cmath>
#include <vector>

#include "codec/json_text.hpp"
#include "gostd/strconv.hpp"
#include "gostd/strings.hpp"

namespace zuziradi::codec {

std::string goNumberText(const Json& value) {
  // Unsigned is asked first so that numbers above the int64 range, such as 18446744073709551615,
  // keep their value.
  if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  return FormatGoFloat(value.get<double>());
}

std::string yamlScalarText(const Json& value) {
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_number_float()) return gostd::strconv::FormatFloat(value.get<double>(), 'g', -1, 32);
  return goNumberText(value);
}

std::string jsonKindForError(const Json& value, bool withNumberText) {
  switch (value.type()) {
    case Json::value_t::string: return "string";
    case Json::value_t::boolean: return "bool";
    case Json::value_t::object: return "object";
    case Json::value_t::array: return "array";
    case Json::value_t::null: return "null";
    default: return withNumberText ? "number " + goNumberText(value) : "number";
  }
}

bool DecodeContext::rejectNonFinite(const Json& value) {
  // Outside YAML mode unsupported is never set, which lets FromJsonValue and DecodeInto read error
  // alone after a failure.
  if (!scalarsAsText) return false;
  std::vector<const Json*> todo{&value};
  while (!todo.empty()) {
    const Json* node = todo.back();
    todo.pop_back();
    if (node->is_number_float() && !std::isfinite(node->get<double>())) {
      if (!unsupported) unsupported.emplace("json: unsupported value: " + FormatGoFloat(node->get<double>()));
      return true;
    }
    if (node->is_structured())
      for (const auto& child : *node) todo.push_back(&child);
  }
  return false;
}

void DecodeContext::typeMismatch(const Json& value, const std::string& goType) {
  // The non-finite check runs even when an error is already held, because unsupported outranks it;
  // otherwise the first error stays.
  if (rejectNonFinite(value) || error) return;
  // Go names the number only when it failed to fit a numeric field.
  bool numericTarget = value.is_number() && goType.find_first_of("[*.") == std::string::npos &&
                       (goType.rfind("int", 0) == 0 || goType.rfind("uint", 0) == 0 || goType.rfind("float", 0) == 0);
  // For the number 300, an int8 target gives "number 300" and a string target just "number".
  std::string kind = jsonKindForError(value, numericTarget);
  if (path.empty()) {
    error.emplace("json: cannot unmarshal " + kind + " into Go value of type " + goType);
    return;
  }
  // Only record keys are in path, so list indexes and map keys do not show in the message.
  std::string field;
  for (auto part : path) {
    if (!field.empty()) field += '.';
    field += part;
  }
  error.emplace("json: cannot unmarshal " + kind + " into Go struct field " + std::string(structName) + "." + field +
                " of type " + goType);
}

void Codec<Bytes>::decode(const Json& j, Bytes& v, DecodeContext& ctx) {
  if (j.is_null()) {
    v.setNull();
    return;
  }
  if (!j.is_string()) return ctx.typeMismatch(j, goType());
  auto bytes = base64Decode(j.get_ref<const std::string&>());
  if (!bytes.ok()) return ctx.fail(bytes.error().message());
  v.assign(std::move(*bytes));
}

namespace detail {
namespace {

// Each step turns the address of a record into that of one of its members, so a field inside an
// embedded record is reached through the embedded record's own address.
void* resolve(const FieldEntry& e, void* record) {
  for (auto step : e.access) record = step(record);
  return record;
}

// The entry a JSON key fills: the exact key, else the first key equal to it
// without regard to letter case, as Go's decoder matches.
const FieldEntry* findEntry(const RecordTable& table, std::string_view key) {
  // The exact key wins even if an entry that differs only in letter case is declared earlier.
  if (auto it = table.exactIndex.find(key); it != table.exactIndex.end()) return &table.entries[it->second];
  for (const auto& e : table.entries) {
    if (gostd::strings::EqualFold(key, e.key)) return &e;
  }
  return nullptr;
}

}  // namespace

Json encodeRecord(const RecordTable& table, const void* record) {
  Json out = Json::object();
  auto& members = out.get_ref<Json::object_t&>();
  for (const auto& e : table.entries) {
    const void* p = resolve(e, const_cast<void*>(record));
    if (e.emit == Emit::OmitEmpty && e.isEmpty(p)) continue;
    members.append(e.key, e.encode(p));
  }
  return out;
}

void decodeRecord(const RecordTable& table, const Json& j, void* record, DecodeContext& ctx) {
  if (j.is_null()) return;
  if (!j.is_object()) return ctx.typeMismatch(j, table.goType);
  // Nested records overwrite structName, so the outer name is put back before returning.
  auto savedStruct = ctx.structName;
  for (const auto& [key, value] : j.items()) {
    const FieldEntry* e = findEntry(table, key);
    if (!e) continue;
    ctx.structName = table.name;
    // The table's key goes into path, not the input's, so a key given in other letter case is
    // reported in its declared spelling.
    ctx.path.push_back(e->key);
    e->decode(value, resolve(*e, record), ctx);
    ctx.path.pop_back();
    // The message was built while path was still complete, so popping first loses nothing. Fields
    // decoded before the failure keep their new values.
    if (ctx.failed()) break;
  }
  ctx.structName = savedStruct;
}

}  // namespace detail

}  // namespace zuziradi::codec
