// Value checks of "default" in structural schemas: pruning (unknown fields),
// the apiVersion/kind of embedded objects, and the default validated against
// its own schema with the OpenAPI validator's rules and messages (values of
// array elements carry the array's own name, as in Kubernetes 1.22).
//
// Of the failing branches of anyOf/oneOf, the errors of the branch with the
// most passed checks are reported; the count approximates the validator's.
// Of the string formats only the uuid family is checked; nor is the object
// metadata of embedded objects.
#include <algorithm>
#include <cmath>

#include "gostd/fmt.hpp"
#include "gostd/utf8.hpp"
#include "kube/validation_internal.hpp"

namespace zuziradi::kube::validation {
namespace {

// Null stands for three cases alike: no schema given, no items, or items without a single schema.
// Callers pass that null on, and its effect depends on the walk: Prune empties objects under it,
// while SkipPrune, CoerceEmbedded and ValidateEmbedded leave the element alone.
const in::JSONSchemaProps* ItemSchema(const in::JSONSchemaProps* s) {
  return s && s->Items && s->Items->Schema ? s->Items->Schema.get() : nullptr;
}

// These keys are kept in an embedded object even when its schema does not declare them, so both
// pruning passes step over them without looking inside.
bool IsMetaField(std::string_view k) { return k == "apiVersion" || k == "kind" || k == "metadata"; }

// ---- pruning ----

bool Prune(Json& x, const in::JSONSchemaProps* s, bool embedded);
bool SkipPrune(Json& x, const in::JSONSchemaProps* s, bool embedded);

// The schema of an object member that is not a property, if any.
const in::JSONSchemaProps* AdditionalSchema(const in::JSONSchemaProps& s) {
  // Null means either no additionalProperties at all or additionalProperties without a schema. The
  // pruning and embedded walks test s.AdditionalProperties first to tell the two apart.
  return s.AdditionalProperties ? s.AdditionalProperties->Schema.get() : nullptr;
}

// The embedded flag is taken from the child's own schema and is not inherited, so the metadata
// exemption covers one object level only.
ZZ_NOINLINE bool PruneMember(Json& v, const in::JSONSchemaProps* child) {
  return Prune(v, child, child && child->XEmbeddedResource);
}

// Edits x in place. Preserving ends at a known member: it goes through Prune with its own schema,
// so its unknown fields are dropped unless that schema preserves them too. A member with no
// matching schema is neither removed nor looked into.
ZZ_NOINLINE bool SkipPruneObject(Json& x, const in::JSONSchemaProps& s, bool embedded) {
  bool removed = false;
  for (auto it = x.begin(); it != x.end(); ++it) {
    if (embedded && IsMetaField(it.key())) continue;
    // The |= does not short-circuit, so the remaining members are still pruned after the first
    // removal.
    if (const auto* prop = s.Properties.find(it.key())) removed |= PruneMember(it.value(), prop);
    else if (s.AdditionalProperties) removed |= PruneMember(it.value(), AdditionalSchema(s));
  }
  return removed;
}

// Calls SkipPrune rather than Prune for the elements, so the array's preserving mode carries over
// to them even when the item schema does not ask for it.
ZZ_NOINLINE bool SkipPruneArray(Json& x, const in::JSONSchemaProps& s) {
  const auto* item = ItemSchema(&s);
  bool removed = false;
  for (auto& v : x) removed |= SkipPrune(v, item, item && item->XEmbeddedResource);
  return removed;
}

// Below x-kubernetes-preserve-unknown-fields: unknown members stay, known
// ones are still pruned.
bool SkipPrune(Json& x, const in::JSONSchemaProps* s, bool embedded) {
  // Without a schema nothing below is known, and in preserving mode that means everything stays.
  // PruneObject takes the opposite view and empties the object.
  if (!s) return false;
  if (x.is_object()) return SkipPruneObject(x, *s, embedded);
  if (x.is_array()) return SkipPruneArray(x, *s);
  return false;
}

// Works in two passes: the first prunes the known members in place and marks the unknown ones, the
// second rebuilds the object without them. The rebuild is skipped when nothing is unknown.
ZZ_NOINLINE bool PruneObject(Json& x, const in::JSONSchemaProps* s, bool embedded) {
  if (!s) {
    // With no schema every member is unknown. {"a":1} becomes {} and counts as a removal, while an
    // object that was already empty reports false.
    const bool removed = !x.empty();
    x = Json::object();
    return removed;
  }
  bool removed = false;
  // One flag per member, in iteration order. For members a, b, c with only b unknown it ends as
  // true, false, true, and the rebuilt object holds a and c.
  std::vector<bool> keep;
  keep.reserve(x.size());
  for (auto it = x.begin(); it != x.end(); ++it) {
    // Set to true before the checks so that the early continue for metadata fields leaves a
    // matching entry; a missing one would shift the flags of later members.
    keep.push_back(true);
    if (embedded && IsMetaField(it.key())) continue;
    if (const auto* prop = s->Properties.find(it.key())) removed |= PruneMember(it.value(), prop);
    else if (s->AdditionalProperties) removed |= PruneMember(it.value(), AdditionalSchema(*s));
    else keep.back() = false;
  }
  if (std::find(keep.begin(), keep.end(), false) == keep.end()) return removed;
  // Unknown members go in one pass: erasing them one by one would shift the
  // members after each.
  Json kept = Json::object();
  // Appending to the underlying container in iteration order keeps the surviving members in their
  // original order. The values are moved out, so x is only a shell until it is replaced below.
  auto& members = kept.get_ref<Json::object_t&>();
  std::size_t i = 0;
  for (auto it = x.begin(); it != x.end(); ++it, ++i) {
    if (keep[i]) members.append(it.key(), std::move(it.value()));
  }
  x = std::move(kept);
  return true;
}

// Elements themselves are not removed; only their contents shrink. Without an item schema,
// [{"a":1},5] becomes [{},5].
ZZ_NOINLINE bool PruneArray(Json& x, const in::JSONSchemaProps* s) {
  const auto* item = ItemSchema(s);
  bool removed = false;
  for (auto& v : x) removed |= Prune(v, item, item && item->XEmbeddedResource);
  return removed;
}

// Removes unknown fields; true when something was removed.
bool Prune(Json& x, const in::JSONSchemaProps* s, bool embedded) {
  // An unset flag counts as false. A null schema also falls through to the strict functions, which
  // accept null.
  if (s && s->XPreserveUnknownFields.value_or(false)) return SkipPrune(x, s, embedded);
  if (x.is_object()) return PruneObject(x, s, embedded);
  if (x.is_array()) return PruneArray(x, s);
  return false;
}

// Gives the walks a fixed order by key, whatever order the document used, so errors come out the
// same for equal objects. The pointers refer into obj, which must outlive the result and stay
// unmodified while it is used.
std::vector<std::pair<std::string, const Json*>> SortedMembers(const Json& obj) {
  std::vector<std::pair<std::string, const Json*>> m;
  for (auto it = obj.begin(); it != obj.end(); ++it) m.emplace_back(it.key(), &it.value());
  std::sort(m.begin(), m.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return m;
}

// ---- embedded objects ----

bool CoerceEmbedded(const Json& x, const in::JSONSchemaProps* s, bool embedded, const FieldPath& p, FieldErrors& out);

// Members matched by additionalProperties are addressed with a key path and declared properties
// with a child path; subscript selects the former.
ZZ_NOINLINE bool CoerceChild(const Json& v, const in::JSONSchemaProps* child, const FieldPath& p, std::string_view key,
                             bool subscript, FieldErrors& out) {
  return CoerceEmbedded(v, child, child && child->XEmbeddedResource, subscript ? p.Key(key) : p.Child(key), out);
}

// Adds at most one error and returns true as soon as it has, which makes each caller up the
// recursion stop as well. As members come sorted, an object where both apiVersion and kind are
// numbers reports apiVersion.
ZZ_NOINLINE bool CoerceObject(const Json& x, const in::JSONSchemaProps& s, bool embedded, const FieldPath& p, FieldErrors& out) {
  for (const auto& [k, v] : SortedMembers(x)) {
    if (embedded && (k == "apiVersion" || k == "kind") && !v->is_string()) {
      out.push_back(InvalidError(p.Child(k), RenderJson(*v), "must be a string"));
      return true;
    }
    // Nothing below metadata is inspected, even if the schema declares properties for it.
    if (embedded && k == "metadata") continue;
    if (const auto* prop = s.Properties.find(k)) {
      if (CoerceChild(*v, prop, p, k, false, out)) return true;
    } else if (s.AdditionalProperties) {
      if (CoerceChild(*v, AdditionalSchema(s), p, k, true, out)) return true;
    }
  }
  return false;
}

ZZ_NOINLINE bool CoerceArray(const Json& x, const in::JSONSchemaProps& s, const FieldPath& p, FieldErrors& out) {
  const auto* item = ItemSchema(&s);
  for (std::size_t i = 0; i < x.size(); ++i)
    if (CoerceEmbedded(x[i], item, item && item->XEmbeddedResource, p.Index(i), out)) return true;
  return false;
}

// The first apiVersion/kind of an embedded object that is not a string.
bool CoerceEmbedded(const Json& x, const in::JSONSchemaProps* s, bool embedded, const FieldPath& p, FieldErrors& out) {
  // A value without a schema cannot contain a known embedded object, so the search ends here.
  if (!s) return false;
  if (x.is_object()) return CoerceObject(x, *s, embedded, p, out);
  if (x.is_array()) return CoerceArray(x, *s, p, out);
  return false;
}

// apiVersion and kind of one embedded object.
ZZ_NOINLINE void CheckEmbeddedObject(const Json& x, const FieldPath& p, FieldErrors& out) {
  // Only absence is reported here. A present value that is not a string is passed over by the
  // checks below, because CheckDefault runs CoerceEmbedded first and stops when that finds one.
  if (!x.contains("apiVersion")) out.push_back(RequiredError(p.Child("apiVersion"), "must not be empty"));
  if (!x.contains("kind")) out.push_back(RequiredError(p.Child("kind"), "must not be empty"));
  if (auto it = x.find("apiVersion"); it != x.end() && it->is_string()) {
    const auto& av = it->get_ref<const std::string&>();
    if (av.empty()) {
      out.push_back(InvalidError(p.Child("apiVersion"), strconv::Quote(av), "must not be empty"));
    } else if (av != "/" && std::count(av.begin(), av.end(), '/') > 1) {
      out.push_back(InvalidError(p.Child("apiVersion"), strconv::Quote(av), "unexpected GroupVersion string: " + av));
    }
  }
  if (auto it = x.find("kind"); it != x.end() && it->is_string()) {
    const auto& kind = it->get_ref<const std::string&>();
    if (kind.empty()) {
      out.push_back(InvalidError(p.Child("kind"), strconv::Quote(kind), "must not be empty"));
    } else if (auto errs = IsDNS1035Label(strings::ToLower(kind)); !errs.empty()) {
      out.push_back(InvalidError(p.Child("kind"), strconv::Quote(kind),
                                 "may have mixed case, but should otherwise match: " + strings::Join(errs, ",")));
    }
  }
}

// Unlike CoerceEmbedded, this walk does not stop at the first problem; it gathers those of every
// embedded object it can reach through a schema. An object's own errors come before those of its
// members.
void ValidateEmbedded(const Json& x, const in::JSONSchemaProps* s, bool embedded, const FieldPath& p, FieldErrors& out);

ZZ_NOINLINE void EmbeddedChild(const Json& v, const in::JSONSchemaProps* child, const FieldPath& p, std::string_view key,
                               bool subscript, FieldErrors& out) {
  ValidateEmbedded(v, child, child && child->XEmbeddedResource, subscript ? p.Key(key) : p.Child(key), out);
}

ZZ_NOINLINE void EmbeddedMembers(const Json& x, const in::JSONSchemaProps& s, const FieldPath& p, FieldErrors& out) {
  for (const auto& [k, v] : SortedMembers(x)) {
    if (const auto* prop = s.Properties.find(k)) EmbeddedChild(*v, prop, p, k, false, out);
    else if (s.AdditionalProperties) EmbeddedChild(*v, AdditionalSchema(s), p, k, true, out);
  }
}

ZZ_NOINLINE void EmbeddedElements(const Json& x, const in::JSONSchemaProps& s, const FieldPath& p, FieldErrors& out) {
  const auto* item = ItemSchema(&s);
  // Whether elements are embedded objects is decided by the item schema alone, not by the array's
  // schema.
  for (std::size_t i = 0; i < x.size(); ++i) ValidateEmbedded(x[i], item, item && item->XEmbeddedResource, p.Index(i), out);
}

void ValidateEmbedded(const Json& x, const in::JSONSchemaProps* s, bool embedded, const FieldPath& p, FieldErrors& out) {
  if (!s) return;
  if (x.is_object()) {
    if (embedded) CheckEmbeddedObject(x, p, out);
    EmbeddedMembers(x, *s, p, out);
  } else if (x.is_array()) {
    EmbeddedElements(x, *s, p, out);
  }
}

// ---- the OpenAPI validator ----

struct ValueError {
  ErrorType type = ErrorType::Invalid;
  // Dotted path relative to the default value, empty for the default itself. It may start with a
  // dot, which ValidateAgainstSchema strips.
  std::string name;
  // Already in output form, so strings are quoted here. Empty for Required errors.
  std::string value;  // rendered
  // Used for Invalid errors only; Required and NotSupported errors are worded from their type.
  std::string message;
  std::vector<std::string> enumValues;
  bool composite = false;  // reported at the default itself
};

// Accepts whole numbers within plus or minus 2^53 - 1, with a tolerance of 1e-9 above the whole
// part to absorb rounding. 3.0000000001 counts as 3, while 3.5 does not. NaN and infinities are
// refused before floor is applied.
bool IsFloat64AJSONInteger(double f) {
  if (std::isnan(f) || std::isinf(f) || f < -9007199254740991.0 || f > 9007199254740991.0) return false;
  double fa = std::fabs(f);
  double g = std::floor(fa);
  return fa == g || fa - g <= 1e-9;
}

std::string TypeOf(const Json& v) {
  if (v.is_string()) return "string";
  // Must come before the number test, since an integer is a number as well and would otherwise be
  // reported as "number".
  if (IsJsonInteger(v)) return "integer";
  if (v.is_number()) return "number";
  if (v.is_boolean()) return "boolean";
  if (v.is_object()) return "object";
  if (v.is_array()) return "array";
  return "null";
}

// Values other than numbers have no format of their own, so the result is empty and cannot equal a
// format set in a schema.
std::string FormatOf(const Json& v) {
  if (IsJsonInteger(v)) return "int64";
  if (v.is_number()) return "float64";
  return "";
}

// expected is a type name or a format name, as ValidateType passes either. For name "a", expected
// "integer" and actual "string" the message reads: a in body must be of type integer: "string".
ValueError InvalidType(const std::string& name, const std::string& expected, const std::string& actual) {
  return {ErrorType::Invalid,
          name,
          strconv::Quote(actual),
          name + " in body must be of type " + expected + ": " + strconv::Quote(actual),
          {}};
}

// reflect-based enum membership of the OpenAPI validator: the value is
// converted to each entry's Go type when Go allows that conversion.
bool EnumMatches(const Json& data, const Json& e) {
  // Null matches no entry, not even a null one, so a null value under a non-empty enum is reported
  // as unsupported.
  if (e.is_null() || data.is_null()) return false;
  if (e.is_number() && data.is_number()) {
    if (IsJsonInteger(e)) {
      double d = JsonAsDouble(data);
      if (IsJsonInteger(data)) return JsonDeepEqual(data, e);
      // Converting a double outside the int64 range is undefined behaviour in C++, so such values
      // are turned away before the cast.
      if (std::isnan(d) || d >= 9.3e18 || d <= -9.3e18) return false;
      // The cast drops the fraction, as a Go conversion does: 1.7 matches an entry of 1.
      return static_cast<std::int64_t>(d) == e.get<std::int64_t>();
    }
    return JsonAsDouble(data) == JsonAsDouble(e);
  }
  if (e.is_string() && IsJsonInteger(data)) {
    // Go converts an integer to the string of that code point; one that is
    // no valid rune becomes U+FFFD.
    const std::int64_t cp = data.get<std::int64_t>();
    const char32_t r = cp < 0 || cp > gostd::utf8::MaxRune ? gostd::utf8::RuneError : static_cast<char32_t>(cp);
    // The integer 65 therefore matches the entry "A", but not the entry "65".
    return gostd::utf8::EncodeRune(r) == e.get_ref<const std::string&>();
  }
  if (data.type() != e.type() && !(data.is_number() && e.is_number())) return false;
  return JsonDeepEqual(data, e);
}

// Avoids a leading dot for members of the default itself: "" and "a" give "a", then "a" and "b"
// give "a.b".
std::string Child(const std::string& path, std::string_view name) {
  return path.empty() ? std::string(name) : path + "." + std::string(name);
}

int ValidateValue(const Json& data, const in::JSONSchemaProps& s, const std::string& name, std::vector<ValueError>& errs);

// Adds at most one error. The format is compared first, for values that are neither strings nor
// arrays, and a mismatch there is reported with the format's name instead of the type's.
ZZ_NOINLINE void ValidateType(const Json& data, const in::JSONSchemaProps& s, const std::string& name, std::vector<ValueError>& errs) {
  if (s.Type.empty() && s.Format.empty()) return;
  const std::string schType = TypeOf(data), format = FormatOf(data);
  // Lets 3.0 satisfy type integer; the next line lets 3 satisfy type number.
  const bool isFloatInt = schType == "number" && IsFloat64AJSONInteger(JsonAsDouble(data)) && s.Type == "integer";
  const bool isIntFloat = schType == "integer" && s.Type == "number";
  // The format only counts against a value whose type does not fit either. The integer 5 passes
  // type integer with format int32, although its own format is int64, because the types agree.
  if (!data.is_string() && !data.is_array() && !s.Format.empty() &&
      !(s.Type == schType || format == s.Format || isFloatInt || isIntFloat)) {
    errs.push_back(InvalidType(name, s.Format, format));
    return;
  }
  // Strings and arrays with a format are left to the format check.
  if (s.Type != "number" && s.Type != "integer" && !s.Format.empty() && (data.is_string() || data.is_array())) return;
  if (!(s.Type == schType || isFloatInt || isIntFloat)) errs.push_back(InvalidType(name, s.Type, schType));
}

ZZ_NOINLINE void ValidateString(const std::string& v, const in::JSONSchemaProps& s, const std::string& name, std::vector<ValueError>& errs) {
  // Lengths are in code points, not bytes, so "é" has length 1. Counting is skipped when no bound
  // is set.
  const std::size_t n = (s.MaxLength || s.MinLength) ? gostd::utf8::RuneCountInString(v) : 0;
  if (s.MaxLength && static_cast<std::int64_t>(n) > *s.MaxLength)
    errs.push_back({ErrorType::Invalid,
                    name,
                    strconv::Quote(v),
                    name + " in body should be at most " + std::to_string(*s.MaxLength) + " chars long",
                    {}});
  if (s.MinLength && static_cast<std::int64_t>(n) < *s.MinLength)
    errs.push_back({ErrorType::Invalid,
                    name,
                    strconv::Quote(v),
                    name + " in body should be at least " + std::to_string(*s.MinLength) + " chars long",
                    {}});
  if (!s.Pattern.empty()) {
    // A pattern that does not compile fails every value, with the reason.
    auto re = CompilePattern(s.Pattern);
    if (!re.ok())
      errs.push_back(
          {ErrorType::Invalid,
           name,
           strconv::Quote(v),
           name + " in body should match '" + s.Pattern + ", but pattern is invalid: " + re.error().message() + "'",
           {}});
    else if (!re->MatchString(v))
      errs.push_back(
          {ErrorType::Invalid, name, strconv::Quote(v), name + " in body should match '" + s.Pattern + "'", {}});
  }
}

// String formats of the validator's registry that are checked here; other
// formats (date-time, duration, hostname, ...) pass unchecked.
ZZ_NOINLINE void ValidateFormat(const std::string& v, const in::JSONSchemaProps& s, const std::string& name,
                                std::vector<ValueError>& errs) {
  using gostd::regexp::Regexp;
  // Built once, on the first call, and reused. The hyphens are optional, so 32 bare hex digits
  // pass as a uuid. The versioned entries also fix the version digit, and uuid4 and uuid5 restrict
  // the variant digit.
  static const std::pair<std::string_view, Regexp> kFormats[] = {
      {"uuid", Regexp::MustCompile("(?i)^[0-9a-f]{8}-?[0-9a-f]{4}-?[0-9a-f]{4}-?[0-9a-f]{4}-?[0-9a-f]{12}$")},
      {"uuid3", Regexp::MustCompile("(?i)^[0-9a-f]{8}-?[0-9a-f]{4}-?3[0-9a-f]{3}-?[0-9a-f]{4}-?[0-9a-f]{12}$")},
      {"uuid4", Regexp::MustCompile("(?i)^[0-9a-f]{8}-?[0-9a-f]{4}-?4[0-9a-f]{3}-?[89ab][0-9a-f]{3}-?[0-9a-f]{12}$")},
      {"uuid5", Regexp::MustCompile("(?i)^[0-9a-f]{8}-?[0-9a-f]{4}-?5[0-9a-f]{3}-?[89ab][0-9a-f]{3}-?[0-9a-f]{12}$")},
  };
  // Format names in the table are distinct, so at most one entry applies. A format not listed
  // matches none and adds no error.
  for (const auto& [format, re] : kFormats) {
    if (s.Format == format && !re.MatchString(v))
      errs.push_back({ErrorType::Invalid,
                      name,
                      strconv::Quote(v),
                      name + " in body must be of type " + s.Format + ": " + strconv::Quote(v),
                      {}});
  }
}

// The checks are independent, so one number can collect errors for multipleOf, minimum and maximum
// together.
ZZ_NOINLINE void ValidateNumber(const Json& data, const in::JSONSchemaProps& s, const std::string& name, std::vector<ValueError>& errs) {
  const double d = JsonAsDouble(data);
  const std::string value = RenderJson(data);
  if (s.MultipleOf) {
    const double f = *s.MultipleOf;
    bool ok;
    // Integers use an exact remainder, because large ones lose digits as doubles. The upper limit
    // on f keeps its conversion to int64 in range.
    if (IsJsonInteger(data) && f >= 1 && f == std::floor(f) && f < 9.2e18) {
      auto factor = static_cast<std::int64_t>(f);
      ok = data.get<std::int64_t>() % factor == 0;
    } else {
      // For factors below 1, multiplying by the inverse rounds better. With f = 0.1 and d = 0.3 it
      // gives 3, whereas 0.3 / 0.1 gives 2.9999999999999996, which the integer test would refuse.
      double mult = f < 1 ? 1 / f * d : d / f;
      ok = IsFloat64AJSONInteger(mult);
    }
    if (!ok)
      errs.push_back({ErrorType::Invalid,
                      name,
                      value,
                      name + " in body should be a multiple of " + gostd::fmt::Sprintf("%v", f),
                      {}});
  }
  if (s.Minimum) {
    const double m = *s.Minimum;
    // The exclusive flag makes the bound itself fail: with minimum 5, the value 5 passes normally
    // and fails when exclusive. Maximum mirrors this.
    if (s.ExclusiveMinimum ? d <= m : d < m)
      errs.push_back({ErrorType::Invalid,
                      name,
                      value,
                      name +
                          (s.ExclusiveMinimum ? " in body should be greater than "
                                              : " in body should be greater than or equal to ") +
                          gostd::fmt::Sprintf("%v", m),
                      {}});
  }
  if (s.Maximum) {
    const double m = *s.Maximum;
    if (s.ExclusiveMaximum ? d >= m : d > m)
      errs.push_back(
          {ErrorType::Invalid,
           name,
           value,
           name + (s.ExclusiveMaximum ? " in body should be less than " : " in body should be less than or equal to ") +
               gostd::fmt::Sprintf("%v", m),
           {}});
  }
}

ZZ_NOINLINE void ValidateEnum(const Json& data, const in::JSONSchemaProps& s, const std::string& name, std::vector<ValueError>& errs) {
  if (s.Enum.empty()) return;
  for (const auto& e : s.Enum)
    if (EnumMatches(data, e)) return;
  ValueError err{ErrorType::NotSupported, name, RenderJson(data), "", {}};
  // String entries are listed without quotes here; other entries appear as their JSON text.
  for (const auto& e : s.Enum) err.enumValues.push_back(e.is_string() ? e.get<std::string>() : JsonText(e));
  errs.push_back(std::move(err));
}

// False makes ValidateObject stop, so an object with a wrong member count gets this one error and
// none about its members. The value reported is the limit, not the actual count.
ZZ_NOINLINE bool CheckPropertyCount(const Json& data, const in::JSONSchemaProps& s, const std::string& name,
                                    std::vector<ValueError>& errs) {
  const auto n = static_cast<std::int64_t>(data.size());
  if (s.MinProperties && n < *s.MinProperties) {
    errs.push_back({ErrorType::Invalid, name, std::to_string(*s.MinProperties),
                    name + " in body should have at least " + std::to_string(*s.MinProperties) + " properties", {}});
    return false;
  }
  if (s.MaxProperties && n > *s.MaxProperties) {
    errs.push_back({ErrorType::Invalid, name, std::to_string(*s.MaxProperties),
                    name + " in body should have at most " + std::to_string(*s.MaxProperties) + " properties", {}});
    return false;
  }
  return true;
}

ZZ_NOINLINE void ForbiddenMembers(const Json& data, const in::JSONSchemaProps& s, const std::string& name,
                                  std::vector<ValueError>& errs) {
  for (const auto& [k, v] : SortedMembers(data)) {
    // "$schema" and "id" are tolerated even when undeclared. The error is filed under the object,
    // with the offending key as its value.
    if (!s.Properties.contains(k) && k != "$schema" && k != "id")
      errs.push_back(
          {ErrorType::Invalid, name, strconv::Quote(k), name + "." + k + " in body is a forbidden property", {}});
  }
}

ZZ_NOINLINE int ValidateMember(const Json& v, const in::JSONSchemaProps& schema, const std::string& name, std::string_view key,
                               bool additional, std::vector<ValueError>& errs) {
  // An additional member of the default itself gets a name such as ".k", because the dot is added
  // even to an empty name. ValidateAgainstSchema removes it from the path, but the message text
  // keeps it.
  return ValidateValue(v, schema, additional ? name + "." + std::string(key) : Child(name, key), errs);
}

ZZ_NOINLINE void MissingRequired(const Json& data, const in::JSONSchemaProps& s, const std::string& name,
                                 std::vector<ValueError>& errs) {
  for (const auto& k : s.Required) {
    // Filed under the missing member's own name, so the path points at the absent field and not at
    // the object.
    if (!data.contains(k)) errs.push_back({ErrorType::Required, name + "." + k, "", "", {}});
  }
}

// Errors come in a fixed order: undeclared members, declared properties, then missing required
// ones. matches grows by the counts of the members checked, so a branch that describes more of the
// object scores higher.
ZZ_NOINLINE void ValidateObject(const Json& data, const in::JSONSchemaProps& s, const std::string& name,
                                std::vector<ValueError>& errs, int& matches) {
  if (!CheckPropertyCount(data, s, name, errs)) return;
  // Allows is tested first, so an additional schema is consulted only when Allows is true.
  if (s.AdditionalProperties && !s.AdditionalProperties->Allows) {
    ForbiddenMembers(data, s, name, errs);
  } else if (const auto* additional = AdditionalSchema(s)) {
    for (const auto& [k, v] : SortedMembers(data))
      if (!s.Properties.contains(k)) matches += ValidateMember(*v, *additional, name, k, true, errs);
  }
  for (const auto& [k, prop] : s.Properties) {
    // Absent properties are skipped here; only MissingRequired complains about them.
    if (auto it = data.find(k); it != data.end()) matches += ValidateMember(*it, prop, name, k, false, errs);
  }
  MissingRequired(data, s, name, errs);
}

// Runs after the elements, so a wrong item count does not hide their errors. The value reported is
// the actual size, unlike in CheckPropertyCount.
ZZ_NOINLINE void CheckItemCount(const Json& data, const in::JSONSchemaProps& s, const std::string& name,
                                std::vector<ValueError>& errs) {
  const auto size = static_cast<std::int64_t>(data.size());
  if (s.MinItems && size < *s.MinItems)
    errs.push_back({ErrorType::Invalid, name, std::to_string(size),
                    name + " in body should have at least " + std::to_string(*s.MinItems) + " items", {}});
  if (s.MaxItems && size > *s.MaxItems)
    errs.push_back({ErrorType::Invalid, name, std::to_string(size),
                    name + " in body should have at most " + std::to_string(*s.MaxItems) + " items", {}});
}

// Array elements are validated under the array's own name.
ZZ_NOINLINE void ValidateArray(const Json& data, const in::JSONSchemaProps& s, const std::string& name,
                               std::vector<ValueError>& errs, int& matches) {
  if (const auto* item = ItemSchema(&s))
    for (const auto& e : data) matches += ValidateValue(e, *item, name, errs);
  CheckItemCount(data, s, name, errs);
}

// Null gets only the type and enum checks; the composite keywords are not consulted. It is
// accepted when the schema has no type or is nullable, and the count is then 3 if there is no
// enum.
ZZ_NOINLINE int ValidateNull(const Json& data, const in::JSONSchemaProps& s, const std::string& name,
                             std::vector<ValueError>& errs) {
  int matches = 1;
  const std::size_t before = errs.size();
  if (!s.Type.empty() && !s.Nullable) errs.push_back(InvalidType(name, s.Type, "null"));
  if (errs.size() == before) ++matches;
  const std::size_t beforeEnum = errs.size();
  ValidateEnum(data, s, name, errs);
  if (errs.size() == beforeEnum) ++matches;
  return matches;
}

// allOf, anyOf, oneOf and not. Of failing anyOf/oneOf branches, the errors
// of the one with the most successful checks are reported, after the
// composite message.
ZZ_NOINLINE void ValidateBranches(const Json& data, const in::JSONSchemaProps& s, const std::string& name,
                                  std::vector<ValueError>& errs, int& matches) {
  // The value is a literal pair of quotes. The final true sets the composite flag, which makes
  // ValidateAgainstSchema ignore the name when it builds the path.
  auto composite = [&](std::string message) { errs.push_back({ErrorType::Invalid, name, "\"\"", std::move(message), {}, true}); };
  if (!s.AnyOf.empty()) {
    std::vector<ValueError> best;
    // Counts start at 1, so -1 guarantees that the first failing branch is taken.
    int bestMatches = -1;
    bool succeeded = false;
    for (const auto& branch : s.AnyOf) {
      // Each branch writes to its own list, so errors of a failed branch do not reach errs when a
      // later one succeeds.
      std::vector<ValueError> branchErrs;
      int m = ValidateValue(data, branch, name, branchErrs);
      if (branchErrs.empty()) {
        succeeded = true;
        matches += m;
        break;
      }
      // Strictly greater, so the earliest branch wins a tie. For {"a":1}, a branch with type
      // object that misses required b scores 3 (start, type, enum). If it also declares a as an
      // integer, that member adds 4, and the 7 makes its errors the ones shown.
      if (m > bestMatches) {
        bestMatches = m;
        best = std::move(branchErrs);
      }
    }
    if (!succeeded) {
      composite(name + " must validate at least one schema (anyOf)");
      errs.insert(errs.end(), best.begin(), best.end());
      matches += bestMatches;
    }
  }
  if (!s.OneOf.empty()) {
    std::vector<ValueError> best;
    int bestMatches = -1, validated = 0;
    // Has no early exit, since every branch must be tried to know how many are valid.
    for (const auto& branch : s.OneOf) {
      std::vector<ValueError> branchErrs;
      int m = ValidateValue(data, branch, name, branchErrs);
      if (branchErrs.empty()) {
        if (++validated == 1) matches += m;
        // Once a branch is valid, errors of failing ones no longer explain the result. They are
        // dropped here, and the validated == 0 test below keeps later ones out, so two valid
        // branches yield only the "Found 2 valid alternatives" message.
        best.clear();
        continue;
      }
      if (validated == 0 && m > bestMatches) {
        bestMatches = m;
        best = std::move(branchErrs);
      }
    }
    if (validated != 1) {
      composite(name + " must validate one and only one schema (oneOf). " +
                (validated == 0 ? std::string("Found none valid") : "Found " + std::to_string(validated) + " valid alternatives"));
      errs.insert(errs.end(), best.begin(), best.end());
    }
  }
  if (!s.AllOf.empty()) {
    std::size_t validated = 0;
    for (const auto& branch : s.AllOf) {
      std::vector<ValueError> branchErrs;
      matches += ValidateValue(data, branch, name, branchErrs);
      if (branchErrs.empty()) ++validated;
      // Every branch has to hold, so the errors of all failing ones are reported, ahead of the
      // composite message.
      errs.insert(errs.end(), branchErrs.begin(), branchErrs.end());
    }
    if (validated != s.AllOf.size())
      composite(name + " must validate all the schemas (allOf)" + (validated == 0 ? ". None validated" : ""));
  }
  if (s.Not) {
    std::vector<ValueError> branchErrs;
    // Runs only to see whether errors arise; the errors and the match count are both discarded.
    ValidateValue(data, *s.Not, name, branchErrs);
    if (branchErrs.empty()) composite(name + " must not validate the schema (not)");
  }
}

// Validates one value; returns the number of checks that passed (the
// validator's match count, which picks the errors of the closest branch).
int ValidateValue(const Json& data, const in::JSONSchemaProps& s, const std::string& name, std::vector<ValueError>& errs) {
  if (data.is_null()) return ValidateNull(data, s, name, errs);
  int matches = 1;
  std::size_t before = errs.size();
  // A check counts as a match when it added no error.
  auto counted = [&] {
    // before has to move forward after each check, otherwise one early error would deny a match to
    // all later checks. As an example, "abc" against type string scores 4: the start value, type,
    // string and enum.
    if (errs.size() == before) ++matches;
    before = errs.size();
  };
  if (!s.Type.empty() || !s.Format.empty()) {
    ValidateType(data, s, name, errs);
    counted();
  }
  if (!s.AllOf.empty() || !s.AnyOf.empty() || !s.OneOf.empty() || s.Not) {
    ValidateBranches(data, s, name, errs, matches);
    // Branches have already added their own counts. Moving the mark past their errors keeps those
    // from costing the next check its match.
    before = errs.size();
  }
  if (data.is_string()) {
    ValidateString(data.get_ref<const std::string&>(), s, name, errs);
    counted();
    if (!s.Format.empty()) {
      ValidateFormat(data.get_ref<const std::string&>(), s, name, errs);
      counted();
    }
  } else if (data.is_number()) {
    ValidateNumber(data, s, name, errs);
    counted();
  } else if (data.is_array()) {
    ValidateArray(data, s, name, errs, matches);
    counted();
  }
  // Placed before the object check, so an enum error precedes the errors of the members.
  ValidateEnum(data, s, name, errs);
  counted();
  if (data.is_object()) {
    ValidateObject(data, s, name, errs, matches);
    counted();
  }
  return matches;
}

// Validates d as the nameless root, then turns the collected errors into field errors under p, in
// the order they were found.
void ValidateAgainstSchema(const Json& d, const in::JSONSchemaProps& s, const FieldPath& p, FieldErrors& out) {
  std::vector<ValueError> errs;
  ValidateValue(d, s, "", errs);
  for (auto& e : errs) {
    FieldPath ep = p;
    // The relative name is added as a single path element, so "a.b" is one child. Composite errors
    // stay at p, though their message still carries the name.
    if (!e.composite && !e.name.empty() && e.name != ".") ep = ep.Child(e.name[0] == '.' ? std::string_view(e.name).substr(1) : std::string_view(e.name));
    if (e.type == ErrorType::Required) {
      out.push_back(RequiredError(ep, ""));
    } else if (e.type == ErrorType::NotSupported) {
      // These views point into e.enumValues, which stays alive until the error has been built.
      std::vector<std::string_view> values(e.enumValues.begin(), e.enumValues.end());
      out.push_back(NotSupportedError(ep, e.value, values));
    } else {
      out.push_back(InvalidError(ep, e.value, e.message));
    }
  }
}

// ---- the walk ----

// The checks of one node's default.
ZZ_NOINLINE void CheckDefault(const in::JSONSchemaProps& s, bool embedded, bool insideMeta, const FieldPath& q,
                              const Options& opts, FieldErrors& out) {
  const Json& d = *s.Default;
  const FieldPath dp = q.Child("default");
  // Defaults below the apiVersion, kind or metadata of an embedded object are only validated
  // against their schema, without the pruning and embedded object checks.
  if (insideMeta) {
    ValidateAgainstSchema(d, s, dp, out);
    return;
  }
  if (opts.requirePrunedDefaults) {
    // Prunes a copy, so the CRD is left unchanged and the error and later checks see the default
    // as written.
    Json pruned = d;
    if (Prune(pruned, &s, embedded)) out.push_back(InvalidError(dp, RenderJson(d), "must not have unknown fields"));
  }
  FieldErrors errs;
  if (CoerceEmbedded(d, &s, embedded, dp, errs)) {
    out.insert(out.end(), errs.begin(), errs.end());
    return;
  }
  ValidateEmbedded(d, &s, embedded, dp, errs);
  if (!errs.empty()) out.insert(out.end(), errs.begin(), errs.end());
  else ValidateAgainstSchema(d, s, dp, out);
}

void Walk(const in::JSONSchemaProps& s, bool embedded, bool insideMeta, const FieldPath& q, const Options& opts,
          FieldErrors& out);

ZZ_NOINLINE void WalkItems(const in::JSONSchemaProps& item, bool insideMeta, const FieldPath& q, const Options& opts,
                           FieldErrors& out) {
  Walk(item, item.XEmbeddedResource, insideMeta, q.Child("items"), opts, out);
}

ZZ_NOINLINE void WalkProperty(const in::JSONSchemaProps& child, const std::string& k, bool insideMeta, const FieldPath& q,
                              const Options& opts, FieldErrors& out) {
  Walk(child, child.XEmbeddedResource, insideMeta, q.Child("properties").Key(k), opts, out);
}

void Walk(const in::JSONSchemaProps& s, bool embedded, bool insideMeta, const FieldPath& q, const Options& opts,
          FieldErrors& out) {
  // An embedded object nested inside metadata starts afresh, so its default gets the full set of
  // checks again.
  if (embedded) insideMeta = false;
  if (s.Default) CheckDefault(s, embedded, insideMeta, q, opts, out);
  if (const auto* item = ItemSchema(&s)) WalkItems(*item, insideMeta, q, opts, out);
  // The flag switches on at a metadata field of an embedded object and is then handed down through
  // properties and items until another embedded object resets it.
  for (const auto& [k, child] : s.Properties) WalkProperty(child, k, insideMeta || (embedded && IsMetaField(k)), q, opts, out);
}

}  // namespace

// The root counts as an embedded object even without the marker, so a default there needs
// apiVersion and kind, and its metadata fields are exempt from pruning. Errors are appended to
// out, a node's own default before those of its items and properties.
void ValidateDefaults(const in::JSONSchemaProps& root, const FieldPath& path, const Options& opts, FieldErrors& out) {
  Walk(root, true, false, path, opts, out);
}

}  // namespace zuziradi::kube::validation
