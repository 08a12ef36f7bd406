// Checking an instance against compiled subschemas in the order of Helm's
// schema library, with its scores (which pick the errors reported for anyOf,
// oneOf and contains) and its texts.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "codec/json_text.hpp"
#include "gostd/big.hpp"
#include "gostd/strconv.hpp"
#include "gostd/strings.hpp"
#include "gostd/utf8.hpp"
#include "jsonschema/model.hpp"

namespace zuziradi::jsonschema {
namespace detail {

namespace {

// Walks a JSON value along a tree of compiled subschemas and collects a field and a description
// for each failed check. Validate starts a Validator at the root; walk tests the type, then runs
// the combining keywords, the checks for that kind of value and const and enum, descending into
// children as it goes. Check collects into a fresh Outcome that the caller can weigh, merge or
// drop, while recurse writes straight into the caller's. Both share one depth counter and one
// runaway flag, and that flag must be read before the errors are used. The functions ahead of the
// class turn values into comparable text and exact decimals.
Json withFloatNumbers(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_array()) {
    Json out = Json::array();
    for (const Json& item : value) out.push_back(withFloatNumbers(item));
    return out;
  }
  if (value.is_object()) {
    Json out = Json::object();
    // Keys are kept as they are; only the numbers beneath them change.
    for (auto it = value.begin(); it != value.end(); ++it) out[it.key()] = withFloatNumbers(*it);
    return out;
  }
  return value;
}

// A number as digits times a power of ten, exactly.
struct Decimal {
  // The value is digits times ten to the exponent: 0.25 is held as 25 and -2.
  gostd::big::Int digits;
  int exponent = 0;
};

Decimal decimalOf(const Json& number) {
  if (number.is_number_integer()) return {gostd::big::Int(number.get<std::int64_t>()), 0};
  if (number.is_number_unsigned()) {
    return {*gostd::big::Int::FromString(std::to_string(number.get<std::uint64_t>())), 0};
  }
  // The shortest text that reads back as the float: what Go writes into
  // the JSON the library reads.
  std::string text = gostd::strconv::FormatFloat(number.get<double>(), 'e', -1, 64);
  auto e = text.find('e');
  std::string mantissa = text.substr(0, e);
  // For 0.25 the text is 2.5e-01, so the mantissa is "2.5" and the exponent -1. The loop below
  // gathers the digits "25" and counts one fraction digit, which makes the final exponent -1 - 1 =
  // -2. A leading minus is gathered with the digits and so keeps the sign.
  int exponent = std::stoi(text.substr(e + 1));
  std::string digits;
  int fraction = 0;
  bool afterPoint = false;
  for (char c : mantissa) {
    if (c == '.') {
      afterPoint = true;
    } else {
      digits += c;
      if (afterPoint) ++fraction;
    }
  }
  return {*gostd::big::Int::FromString(digits), exponent - fraction};
}

}  // namespace

// Equal values must give equal text, since const, enum and uniqueItems compare nothing else.
// Turning numbers into floats makes 1 and 1.0 the same, and sorting makes key order irrelevant;
// both happen on a copy, so the caller's value is untouched.
std::string CanonicalJson(const Json& value) {
  Json copy = withFloatNumbers(value);
  codec::SortKeys(copy);
  return codec::WriteJson(copy);
}

bool IsWholeNumber(const Json& number) {
  if (number.is_number_integer() || number.is_number_unsigned()) return true;
  double d = number.get<double>();
  // Infinity equals its own floor, so it has to be ruled out separately.
  return std::isfinite(d) && std::floor(d) == d;
}

bool IsMultipleOf(const Json& value, const Json& divisor) {
  Decimal a = decimalOf(value), b = decimalOf(divisor);
  // Nothing counts as a multiple of zero, and returning here keeps zero out of the division below.
  if (b.digits.Sign() == 0) return false;
  const gostd::big::Int ten(10);
  // The quotient is a.digits / b.digits times ten to this shift. The power goes to whichever side
  // keeps both numbers whole: for 1.5 and 0.25 the digits are 15 and 25 and the shift is 1, so 150
  // is divided by 25 and leaves no remainder. Dividing floats instead would turn 0.3 / 0.1 into
  // slightly less than 3.
  int shift = a.exponent - b.exponent;
  gostd::big::Int numerator = a.digits, denominator = b.digits;
  if (shift >= 0) {
    numerator = numerator * gostd::big::Int::Exp(ten, static_cast<std::uint64_t>(shift));
  } else {
    denominator = denominator * gostd::big::Int::Exp(ten, static_cast<std::uint64_t>(-shift));
  }
  return gostd::big::Int::QuoRem(numerator, denominator).rem.Sign() == 0;
}

// Integers go through the float as well, so a limit of 1000000 is printed as 1e+06.
std::string NumberText(const Json& number) { return gostd::strconv::FormatFloat(number.get<double>(), 'g', -1, 64); }

namespace {

// What one check of a subschema found: its errors and the library's score,
// which grows with every part that passed and shrinks with every error.
struct Outcome {
  std::vector<SchemaError> errors;
  int score = 0;

  // Errors alone decide validity; the score just ranks outcomes that failed.
  bool Valid() const { return errors.empty(); }
  // Appends the other errors after those already here, so the moment of the call fixes their place
  // in the report. The other score is added even when it is negative.
  void Merge(Outcome&& other) {
    errors.insert(errors.end(), std::make_move_iterator(other.errors.begin()),
                  std::make_move_iterator(other.errors.end()));
    score += other.score;
  }
};

// Where a value sits: "(root)", "(root).image.tag"; its field drops the
// "(root)." prefix.
struct Context {
  std::string path;

  Context Child(std::string_view key) const { return {path + "." + std::string(key)}; }
  std::string Field() const {
    std::string_view p = path;
    // Drops the seven characters of the prefix, dot included. The bare "(root)" does not match it
    // and stays, which is how errors on the top value are named.
    if (p.starts_with("(root).")) p.remove_prefix(7);
    return std::string(p);
  }
};

std::string typesText(const std::vector<std::string>& types) {
  if (types.empty()) return "undefined";
  if (types.size() == 1) return types.front();
  return "[" + gostd::strings::Join(types, ",") + "]";
}

bool hasType(const Sub& sub, std::string_view type) {
  return std::find(sub.types.begin(), sub.types.end(), type) != sub.types.end();
}

// Holds the state of one run. The runaway flag is never cleared, so each instance needs a new
// validator.
class Validator {
 public:
  bool ranAway() const { return ranAway_; }

  // Gives the subschema an outcome of its own, so that a failed branch of anyOf or a passing "not"
  // can be judged without leaving errors in the caller's result.
  Outcome Check(const Sub& sub, const Json& value, const Context& ctx) {
    Outcome out;
    recurse(sub, value, out, ctx);
    return out;
  }

 private:
  // Each error costs two points, more than the single point a finished group of checks brings.
  static void add(Outcome& out, const Context& ctx, std::string description) {
    out.errors.push_back({ctx.Field(), std::move(description)});
    out.score -= 2;
  }

  // Every step into a subschema passes through here, including a reference, so a schema that
  // refers to itself is stopped once the depth exceeds kMaxDepth. After that each further call
  // returns at once without adding errors, which lets the loops above unwind quickly but makes
  // their verdicts meaningless.
  void recurse(const Sub& sub, const Json& value, Outcome& out, const Context& ctx) {
    if (ranAway_) return;
    if (++depth_ > kMaxDepth) {
      ranAway_ = true;
      --depth_;
      return;
    }
    walk(sub, value, out, ctx);
    --depth_;
  }

  // Returns true just when it has reported an error, and the caller then stops, so a value of the
  // wrong type gets no further complaints from this subschema. An empty type list accepts any
  // value.
  bool typeMismatch(const Sub& sub, bool valid, std::string_view given, Outcome& out, const Context& ctx) {
    if (sub.types.empty() || valid) return false;
    add(out, ctx, "Invalid type. Expected: " + typesText(sub.types) + ", given: " + std::string(given));
    return true;
  }

  void walk(const Sub& sub, const Json& value, Outcome& out, const Context& ctx) {
    // A boolean schema settles the matter by itself; true adds neither an error nor a point.
    if (sub.pass) {
      if (!*sub.pass) add(out, ctx, "False always fails validation");
      return;
    }
    if (sub.ref) {
      recurse(*sub.ref, value, out, ctx);
      return;
    }
    if (value.is_null()) {
      if (typeMismatch(sub, hasType(sub, "null"), "null", out, ctx)) return;
      checkSchema(sub, value, out, ctx);
      checkCommon(sub, value, out, ctx);
    } else if (value.is_number()) {
      bool whole = IsWholeNumber(value);
      // "number" covers whole numbers too, and "integer" accepts 3.0 because the value counts, not
      // its spelling. A mismatch for 3.0 likewise reads "given: integer".
      bool valid = hasType(sub, "number") || (whole && hasType(sub, "integer"));
      if (typeMismatch(sub, valid, whole ? "integer" : "number", out, ctx)) return;
      checkSchema(sub, value, out, ctx);
      checkNumber(sub, value, out, ctx);
      checkCommon(sub, value, out, ctx);
    } else if (value.is_array()) {
      if (typeMismatch(sub, hasType(sub, "array"), "array", out, ctx)) return;
      checkSchema(sub, value, out, ctx);
      checkArray(sub, value, out, ctx);
      checkCommon(sub, value, out, ctx);
    } else if (value.is_object()) {
      if (typeMismatch(sub, hasType(sub, "object"), "object", out, ctx)) return;
      checkSchema(sub, value, out, ctx);
      checkObject(sub, value, out, ctx);
      checkCommon(sub, value, out, ctx);
      // Properties the instance lacks are skipped; only "required" complains about them. The
      // children write into the same outcome, so their points and errors count towards the score
      // of this subschema.
      for (const auto& [name, child] : sub.properties) {
        auto it = value.find(name);
        if (it != value.end()) recurse(*child, *it, out, ctx.Child(name));
      }
    } else if (value.is_boolean()) {
      if (typeMismatch(sub, hasType(sub, "boolean"), "boolean", out, ctx)) return;
      checkSchema(sub, value, out, ctx);
      checkCommon(sub, value, out, ctx);
    } else if (value.is_string()) {
      if (typeMismatch(sub, hasType(sub, "string"), "string", out, ctx)) return;
      checkSchema(sub, value, out, ctx);
      // Strings run the common checks before their own, the reverse of numbers, arrays and
      // objects, and this shows in the order of the errors.
      checkCommon(sub, value, out, ctx);
      checkString(sub, value, out, ctx);
    }
    // The point for getting past the type check; the early returns above miss it.
    ++out.score;
  }

  void checkSchema(const Sub& sub, const Json& value, Outcome& out, const Context& ctx) {
    if (!sub.anyOf.empty()) {
      bool valid = false;
      std::optional<Outcome> best;
      for (const Sub* s : sub.anyOf) {
        if (valid) break;
        Outcome o = Check(*s, value, ctx);
        valid = o.Valid();
        // Keeps the failed branch that came closest; on a tie the earlier one stays. For an empty
        // string, a branch asking for an integer scores -2. One asking for a string with minLength
        // 1 gains four points for its finished steps and loses two, so it scores 2 and its length
        // error is the one reported.
        if (!valid && (!best || o.score > best->score)) best = std::move(o);
      }
      if (!valid) {
        add(out, ctx, "Must validate at least one schema (anyOf)");
        if (best) out.Merge(std::move(*best));
      }
    }
    if (!sub.oneOf.empty()) {
      int validated = 0;
      std::optional<Outcome> best;
      // Unlike anyOf this runs through every branch, because a second match is itself a failure.
      for (const Sub* s : sub.oneOf) {
        Outcome o = Check(*s, value, ctx);
        if (o.Valid()) {
          ++validated;
        } else if (validated == 0 && (!best || o.score > best->score)) {
          best = std::move(o);
        }
      }
      if (validated != 1) {
        add(out, ctx, "Must validate one and only one schema (oneOf)");
        // Details are given only when nothing matched. With two or more matches there is no failed
        // branch to explain, so the general error stands alone.
        if (validated == 0 && best) out.Merge(std::move(*best));
      }
    }
    if (!sub.allOf.empty()) {
      std::size_t validated = 0;
      for (const Sub* s : sub.allOf) {
        Outcome o = Check(*s, value, ctx);
        if (o.Valid()) ++validated;
        // Each branch is merged whether it passed or not, so passing ones raise the score. The
        // summary error follows the details here, while anyOf and oneOf put it first.
        out.Merge(std::move(o));
      }
      if (validated != sub.allOf.size()) add(out, ctx, "Must validate all the schemas (allOf)");
    }
    if (sub.notSchema && Check(*sub.notSchema, value, ctx).Valid()) {
      add(out, ctx, "Must not validate the schema (not)");
    }
    if (!sub.dependencies.empty() && value.is_object()) {
      // Goes by the keys of the instance, so a dependency whose key is absent asks for nothing.
      for (const std::string& key : SortedKeys(value)) {
        auto dep = std::find_if(sub.dependencies.begin(), sub.dependencies.end(),
                                [&](const auto& d) { return d.first == key; });
        if (dep == sub.dependencies.end()) continue;
        if (const auto* names = std::get_if<std::vector<std::string>>(&dep->second)) {
          for (const std::string& name : *names) {
            if (!value.contains(name)) add(out, ctx, "Has a dependency on " + name);
          }
        } else {
          // A schema dependency applies to the whole object, not to the value under the key, hence
          // the unchanged value and context.
          recurse(*std::get<const Sub*>(dep->second), value, out, ctx);
        }
      }
    }
    if (sub.ifSchema) {
      // The condition only selects a branch: its errors and score are dropped, and failing it is
      // no error.
      bool ifValid = Check(*sub.ifSchema, value, ctx).Valid();
      if (sub.thenSchema && ifValid) {
        Outcome then = Check(*sub.thenSchema, value, ctx);
        if (!then.Valid()) {
          add(out, ctx, "Must validate \"then\" as \"if\" was valid");
          out.Merge(std::move(then));
        }
      }
      if (sub.elseSchema && !ifValid) {
        Outcome otherwise = Check(*sub.elseSchema, value, ctx);
        if (!otherwise.Valid()) {
          add(out, ctx, "Must validate \"else\" as \"if\" was not valid");
          out.Merge(std::move(otherwise));
        }
      }
    }
    ++out.score;
  }

  void checkCommon(const Sub& sub, const Json& value, Outcome& out, const Context& ctx) {
    // Whether a const exists is kept apart from its text, so a const of null, stored as the text
    // null, is still enforced.
    if (sub.constValue) {
      if (CanonicalJson(value) != *sub.constValue) add(out, ctx, ctx.Field() + " does not match: " + *sub.constValue);
    }
    if (!sub.enumValues.empty()) {
      std::string text = CanonicalJson(value);
      if (std::find(sub.enumValues.begin(), sub.enumValues.end(), text) == sub.enumValues.end()) {
        // The field is part of the description as well, so the full message names it twice, as in:
        // level: level must be one of the following: "low", "high".
        add(out, ctx, ctx.Field() + " must be one of the following: " + gostd::strings::Join(sub.enumValues, ", "));
      }
    }
    ++out.score;
  }

  void checkArray(const Sub& sub, const Json& value, Outcome& out, const Context& ctx) {
    const std::size_t n = value.size();
    // This form relies on items holding at least one schema and applies the first to each element;
    // additionalItems is not consulted.
    if (sub.itemsIsSingleSchema) {
      for (std::size_t i = 0; i < n; ++i) out.Merge(Check(*sub.items.front(), value[i], ctx.Child(std::to_string(i))));
    } else if (!sub.items.empty()) {
      const std::size_t k = sub.items.size();
      // Schemas and elements are paired by position up to the shorter of the two lists, so a short
      // array is not an error here.
      for (std::size_t i = 0; i < k && i < n; ++i) out.Merge(Check(*sub.items[i], value[i], ctx.Child(std::to_string(i))));
      if (k < n) {
        // Concerns just the elements past the last positional schema. False gives one error
        // however many there are, a schema checks each of them, and true or an absent keyword lets
        // them through.
        if (const bool* allowed = std::get_if<bool>(&sub.additionalItems)) {
          if (!*allowed) add(out, ctx, "No additional items allowed on array");
        } else if (const Sub* const* extra = std::get_if<const Sub*>(&sub.additionalItems)) {
          for (std::size_t i = k; i < n; ++i) out.Merge(Check(**extra, value[i], ctx.Child(std::to_string(i))));
        }
      }
    }
    if (sub.minItems && static_cast<std::int64_t>(n) < *sub.minItems) {
      add(out, ctx, "Array must have at least " + std::to_string(*sub.minItems) + " items");
    }
    if (sub.maxItems && static_cast<std::int64_t>(n) > *sub.maxItems) {
      add(out, ctx, "Array must have at most " + std::to_string(*sub.maxItems) + " items");
    }
    if (sub.uniqueItems) {
      // The index of the last item seen with each text.
      std::vector<std::pair<std::string, std::size_t>> seen;
      for (std::size_t j = 0; j < n; ++j) {
        std::string text = CanonicalJson(value[j]);
        auto it = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == text; });
        if (it != seen.end()) {
          add(out, ctx, "array items[" + std::to_string(it->second) + "," + std::to_string(j) + "] must be unique");
          // Moving the index forward pairs each repeat with the one just before it: [1,1,1]
          // reports items[0,1] and then items[1,2].
          it->second = j;
        } else {
          seen.emplace_back(std::move(text), j);
        }
      }
    }
    if (sub.contains) {
      bool matched = false;
      std::optional<Outcome> best;
      for (std::size_t i = 0; i < n; ++i) {
        Outcome o = Check(*sub.contains, value[i], ctx.Child(std::to_string(i)));
        if (o.Valid()) {
          matched = true;
          break;
        }
        if (!best || o.score > best->score) best = std::move(o);
      }
      // An empty array fails here as well, but with no failed element to explain, so just the
      // general error is added.
      if (!matched) {
        add(out, ctx, "At least one of the items must match");
        if (best) out.Merge(std::move(*best));
      }
    }
    ++out.score;
  }

  // Whether some patternProperties pattern matches key; the value is
  // checked against every matching one.
  bool checkPatternProperties(const Sub& sub, const std::string& key, const Json& value, Outcome& out,
                              const Context& ctx) {
    bool matched = false;
    for (const PatternSchema& p : sub.patternProperties) {
      if (!p.regexp.MatchString(key)) continue;
      matched = true;
      out.Merge(Check(*p.schema, value, ctx.Child(key)));
    }
    if (!matched) return false;
    // One point per key, however many patterns matched it.
    ++out.score;
    return true;
  }

  void checkObject(const Sub& sub, const Json& value, Outcome& out, const Context& ctx) {
    const auto n = static_cast<std::int64_t>(value.size());
    if (sub.minProperties && n < *sub.minProperties) {
      add(out, ctx, "Must have at least " + std::to_string(*sub.minProperties) + " properties");
    }
    if (sub.maxProperties && n > *sub.maxProperties) {
      add(out, ctx, "Must have at most " + std::to_string(*sub.maxProperties) + " properties");
    }
    for (const std::string& name : sub.required) {
      if (value.contains(name)) {
        // Present names earn a point, so among failed branches the one sharing more required names
        // with the object tends to rank higher. A name whose value is null counts as present.
        ++out.score;
      } else {
        add(out, ctx, name + " is required");
      }
    }
    const std::vector<std::string> keys = SortedKeys(value);
    for (const std::string& key : keys) {
      bool described = std::any_of(sub.properties.begin(), sub.properties.end(),
                                   [&](const auto& p) { return p.first == key; });
      // Has to run before the skip below, because patterns apply to keys that "properties" lists
      // too. Those keys are checked against their own schema later, in walk.
      bool patterned = checkPatternProperties(sub, key, value.at(key), out, ctx);
      if (described || patterned) continue;
      // Reached only by keys that neither a property nor a pattern claims; when the keyword is
      // absent, neither alternative matches and the key is accepted.
      if (const bool* allowed = std::get_if<bool>(&sub.additionalProperties)) {
        if (!*allowed) add(out, ctx, "Additional property " + key + " is not allowed");
      } else if (const Sub* const* extra = std::get_if<const Sub*>(&sub.additionalProperties)) {
        out.Merge(Check(**extra, value.at(key), ctx.Child(key)));
      }
    }
    if (sub.propertyNames) {
      for (const std::string& key : keys) {
        // The key is wrapped as a JSON string so that ordinary string checks apply to it. The
        // context stays that of the object, so the errors name the object's field.
        Outcome o = Check(*sub.propertyNames, Json(key), ctx);
        if (!o.Valid()) {
          add(out, ctx, "Property name of \"" + key + "\" does not match");
          out.Merge(std::move(o));
        }
      }
    }
    ++out.score;
  }

  void checkString(const Sub& sub, const Json& value, Outcome& out, const Context& ctx) {
    const std::string& s = value.get_ref<const std::string&>();
    // Lengths count code points, not bytes: "é" has length 1 although it takes two bytes in UTF-8.
    const auto runes = static_cast<std::int64_t>(gostd::utf8::RuneCountInString(s));
    if (sub.minLength && runes < *sub.minLength) {
      add(out, ctx, "String length must be greater than or equal to " + std::to_string(*sub.minLength));
    }
    if (sub.maxLength && runes > *sub.maxLength) {
      add(out, ctx, "String length must be less than or equal to " + std::to_string(*sub.maxLength));
    }
    if (sub.pattern && !sub.pattern->MatchString(s)) {
      add(out, ctx, "Does not match pattern '" + sub.pattern->String() + "'");
    }
    if (!sub.format.empty() && !IsFormat(sub.format, value)) {
      add(out, ctx, "Does not match format '" + sub.format + "'");
    }
    ++out.score;
  }

  void checkNumber(const Sub& sub, const Json& value, Outcome& out, const Context& ctx) {
    const double v = value.get<double>();
    // Passes on the original JSON numbers for exact decimal arithmetic; the bounds below compare
    // floats.
    if (sub.multipleOf && !IsMultipleOf(value, sub.multipleOf->value)) {
      add(out, ctx, "Must be a multiple of " + NumberText(sub.multipleOf->value));
    }
    if (sub.maximum && v > sub.maximum->AsDouble()) {
      add(out, ctx, "Must be less than or equal to " + NumberText(sub.maximum->value));
    }
    // Tested independently of "maximum", so a value above both limits gets two errors.
    if (sub.exclusiveMaximum && v >= sub.exclusiveMaximum->AsDouble()) {
      add(out, ctx, "Must be less than " + NumberText(sub.exclusiveMaximum->value));
    }
    if (sub.minimum && v < sub.minimum->AsDouble()) {
      add(out, ctx, "Must be greater than or equal to " + NumberText(sub.minimum->value));
    }
    if (sub.exclusiveMinimum && v <= sub.exclusiveMinimum->AsDouble()) {
      add(out, ctx, "Must be greater than " + NumberText(sub.exclusiveMinimum->value));
    }
    // The library hands numbers to the format checks too; the known ones
    // take only texts.
    if (!sub.format.empty() && !IsFormat(sub.format, value)) {
      add(out, ctx, "Does not match format '" + sub.format + "'");
    }
    ++out.score;
  }

  // Back at zero when a top-level Check returns, since recurse takes off what it added on its
  // early return as well.
  int depth_ = 0;
  bool ranAway_ = false;
};

}  // namespace
}  // namespace detail

Result<std::vector<SchemaError>> CompiledSchema::Validate(const Json& instance) const {
  // A new validator for each call starts with a zero depth and a clear flag, and leaves nothing
  // behind in the shared compiled schema.
  detail::Validator validator;
  detail::Outcome out = validator.Check(*impl_->root, instance, detail::Context{"(root)"});
  // Comes before any use of the errors: subschemas cut off by the depth limit report none and
  // would make a bad instance look valid.
  if (validator.ranAway()) {
    return Error("unable to validate schema: the schema nests deeper than " + std::to_string(detail::kMaxDepth) +
                 " levels while checking the values");
  }
  // A member of a local is not moved implicitly, so the explicit move saves copying the list; the
  // score is dropped.
  return std::move(out.errors);
}

}  // namespace zuziradi::jsonschema
