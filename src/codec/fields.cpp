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

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string base64Encode(std::string_view data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < data.size(); i += 3) {
    std::uint32_t n = (static_cast<unsigned char>(data[i]) << 16) | (static_cast<unsigned char>(data[i + 1]) << 8) |
                      static_cast<unsigned char>(data[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  if (std::size_t rest = data.size() - i; rest > 0) {
    std::uint32_t n = static_cast<unsigned char>(data[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(data[i + 1]) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> base64Decode(std::string_view text, std::size_t* badOffset) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  // Go's decoder skips line breaks; everything else must be in the alphabet.
  std::string clean;
  std::vector<std::size_t> offsets;
  clean.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') continue;
    clean += text[i];
    offsets.push_back(i);
  }
  auto bad = [&](std::size_t at) -> std::optional<std::string> {
    if (badOffset) *badOffset = at < offsets.size() ? offsets[at] : text.size();
    return std::nullopt;
  };
  std::string out;
  out.reserve(clean.size() / 4 * 3);
  std::size_t i = 0;
  while (i < clean.size()) {
    int quad[4];
    std::size_t got = 0, padding = 0;
    for (; got < 4 && i < clean.size(); ++got, ++i) {
      if (clean[i] == '=') {
        if (got < 2) return bad(i);
        // The rest of the quantum must be padding and end the input.
        padding = 4 - got;
        for (std::size_t k = 0; k < padding; ++k, ++i) {
          if (i >= clean.size() || clean[i] != '=') return bad(i);
        }
        if (i != clean.size()) return bad(i);
        break;
      }
      quad[got] = value(clean[i]);
      if (quad[got] < 0) return bad(i);
    }
    if (padding == 0 && got < 4) return bad(clean.size());
    std::uint32_t n = 0;
    for (std::size_t k = 0; k < got; ++k) n |= static_cast<std::uint32_t>(quad[k]) << (18 - 6 * k);
    out += static_cast<char>((n >> 16) & 0xFF);
    if (got >= 3) out += static_cast<char>((n >> 8) & 0xFF);
    if (got >= 4) out += static_cast<char>(n & 0xFF);
  }
  return out;
}

void Codec<Bytes>::decode(const Json& j, Bytes& v, DecodeContext& ctx) {
  if (j.is_null()) {
    v.setNull();
    return;
  }
  if (!j.is_string()) return ctx.typeMismatch(j, goType());
  std::size_t at = 0;
  auto bytes = base64Decode(j.get_ref<const std::string&>(), &at);
  if (!bytes) return ctx.fail(fmt::format("illegal base64 data at input byte {}", at));
  v.assign(std::move(*bytes));
}

}  // namespace zuziradi::codec
