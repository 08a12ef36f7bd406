#include "codec/fields.hpp"

#include <fmt/format.h>

#include "codec/go_format.hpp"
#include "codec/json_text.hpp"

namespace zuziradi::codec {

std::string goNumberText(const Json& value) {
  if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  return FormatGoFloat(value.get<double>());
}

std::string yamlScalarText(const Json& value) {
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_number_float()) return FormatFloatG(value.get<double>(), 32);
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

void DecodeContext::typeMismatch(const Json& value, const std::string& goType) {
  if (error) return;
  // Go names the number only when it failed to fit a numeric field.
  bool numericTarget = value.is_number() && goType.find_first_of("[*.") == std::string::npos &&
                       (goType.rfind("int", 0) == 0 || goType.rfind("uint", 0) == 0 || goType.rfind("float", 0) == 0);
  std::string kind = jsonKindForError(value, numericTarget);
  if (path.empty()) {
    error.emplace(fmt::format("json: cannot unmarshal {} into Go value of type {}", kind, goType));
    return;
  }
  std::string field;
  for (auto part : path) {
    if (!field.empty()) field += '.';
    field += part;
  }
  error.emplace(fmt::format("json: cannot unmarshal {} into Go struct field {}.{} of type {}", kind, structName,
                            field, goType));
}

namespace {

// Reads one UTF-8 code point; returns 0xFFFD on a malformed sequence.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
  auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return s[i++];
  int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  if (len == 1 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = c & (0x7F >> len);
  for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return cp;
}

char32_t foldCodePoint(char32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return cp + ('a' - 'A');
  if (cp == 0x212A) return 'k';  // Kelvin sign folds to k
  if (cp == 0x017F) return 's';  // long s folds to s
  return cp;
}

}  // namespace

bool keysEqualFold(std::string_view input, std::string_view fieldKey) {
  std::size_t i = 0, j = 0;
  while (i < input.size() && j < fieldKey.size()) {
    if (foldCodePoint(nextCodePoint(input, i)) != foldCodePoint(nextCodePoint(fieldKey, j))) return false;
  }
  return i == input.size() && j == fieldKey.size();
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

}  // namespace zuziradi::codec
