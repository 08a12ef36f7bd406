// The compiled form of a values schema, shared by the schema reader, the
// validator and the format checks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "gostd/regexp.hpp"
#include "jsonschema/jsonschema.hpp"
#include "zuziradi/values.hpp"

namespace zuziradi::jsonschema::detail {

enum class Draft { Draft4 = 4, Draft6 = 6, Draft7 = 7, Hybrid = 1000 };

// Subschemas nest at most this deep, both in the document and while
// checking an instance (references included).
inline constexpr int kMaxDepth = 1000;

struct Sub;

// additionalProperties / additionalItems: absent, a boolean, or a schema.
using Additional = std::variant<std::monostate, bool, const Sub*>;

struct PatternSchema {
  std::string pattern;
  gostd::regexp::Regexp regexp;
  const Sub* schema = nullptr;
};

// A dependency: the names that must be present too, or a schema.
using DependencyRule = std::variant<std::vector<std::string>, const Sub*>;

// A number keyword as the schema document gives it (an integer or a float).
struct Number {
  Json value;
  double AsDouble() const { return value.get<double>(); }
};

// One subschema, as the library's subSchema holds it.
struct Sub {
  std::optional<bool> pass;  // a boolean schema (drafts 6 and 7)
  const Sub* ref = nullptr;  // $ref: everything else is ignored

  std::vector<std::string> types;
  std::vector<std::pair<std::string, const Sub*>> properties;  // by name
  Additional additionalProperties;
  std::vector<PatternSchema> patternProperties;  // by pattern
  const Sub* propertyNames = nullptr;
  std::vector<std::pair<std::string, DependencyRule>> dependencies;  // by name

  std::vector<const Sub*> items;
  bool itemsIsSingleSchema = false;
  Additional additionalItems;

  std::optional<Number> multipleOf, minimum, exclusiveMinimum, maximum, exclusiveMaximum;
  std::optional<std::int64_t> minLength, maxLength;
  std::optional<gostd::regexp::Regexp> pattern;
  std::string format;

  std::optional<std::int64_t> minProperties, maxProperties;
  std::vector<std::string> required;

  std::optional<std::int64_t> minItems, maxItems;
  bool uniqueItems = false;
  const Sub* contains = nullptr;

  std::optional<std::string> constValue;  // canonical JSON text
  std::vector<std::string> enumValues;    // canonical JSON texts

  std::vector<const Sub*> oneOf, anyOf, allOf;
  const Sub* notSchema = nullptr;
  const Sub* ifSchema = nullptr;
  const Sub* thenSchema = nullptr;
  const Sub* elseSchema = nullptr;
};

// A value's JSON text as the library compares values: numbers as 64-bit
// floats, object keys in byte order, Go's escaping.
std::string CanonicalJson(const Json& value);

// Whether a JSON number is a whole number (1, 1.0, 1e3).
bool IsWholeNumber(const Json& number);

// value / divisor is a whole number, computed exactly on the decimal forms
// of both (as the library does with rationals).
bool IsMultipleOf(const Json& value, const Json& divisor);

// A number as the library prints it in a message (1, 0.5, 1e+06).
std::string NumberText(const Json& number);

// Keys of an object in byte order: the library ranges over Go maps here.
std::vector<std::string> SortedKeys(const Json& object);

// The library's format checks ("date-time", "email", "ipv4", "uri", ...);
// unknown formats and values that are not texts pass.
bool IsFormat(std::string_view format, const Json& value);

}  // namespace zuziradi::jsonschema::detail

namespace zuziradi::jsonschema {

struct CompiledSchema::Impl {
  std::vector<std::unique_ptr<detail::Sub>> arena;
  const detail::Sub* root = nullptr;
};

}  // namespace zuziradi::jsonschema
