// Name format helpers, Go-syntax dumps, JSON value helpers and compiled
// patterns of the CRD validation.
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>

#include "codec/json_text.hpp"
#include "gostd/fmt.hpp"
#include "kube/validation_internal.hpp"

namespace zuziradi::kube::validation {
namespace {

// Checks names against the Kubernetes label, subdomain and qualified-name formats, renders CRD
// types as Go-syntax text, compares and prints JSON values, and compiles patterns through a cache.
// The name checks scan characters by hand; the regex text appears only in their messages, and an
// empty result list means the name is valid. The dump functions build one string from the outside
// in, and schema dumps recurse through a shared output buffer. The JSON helpers sort numbers into
// those that fit int64 and the rest, and equality depends on that split. Only the pattern cache
// keeps state between calls, and a mutex guards it.
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return IsLower(c) || IsDigit(c) || (c >= 'A' && c <= 'Z'); }
bool IsLowerAlnum(char c) { return IsLower(c) || IsDigit(c); }

// [a-z0-9]([-a-z0-9]*[a-z0-9])?  (first may be restricted to letters)
bool MatchLabel(std::string_view v, bool alphaFirst) {
  // Must come first, because front() and back() are undefined on an empty view.
  if (v.empty()) return false;
  // With alphaFirst, "1abc" fails here; without it, a leading digit is accepted.
  if (alphaFirst ? !IsLower(v.front()) : !IsLowerAlnum(v.front())) return false;
  // In a one-character label the first and last character are the same, so "a" passes both end
  // checks while "a-" fails here.
  if (!IsLowerAlnum(v.back())) return false;
  for (char c : v)
    if (!IsLowerAlnum(c) && c != '-') return false;
  return true;
}

// ([A-Za-z0-9][-A-Za-z0-9_.]*)?[A-Za-z0-9]
bool MatchQualifiedName(std::string_view v) {
  // Unlike MatchLabel, upper case is accepted, and '_' and '.' may appear inside, so "My_name.v1"
  // matches while "_x" and "x." do not. The empty test guards front() and back().
  if (v.empty() || !IsAlnum(v.front()) || !IsAlnum(v.back())) return false;
  for (char c : v)
    if (!IsAlnum(c) && c != '-' && c != '_' && c != '.') return false;
  return true;
}

// Appends the examples and the regex to msg. Each example ends in "', " and later ones start with
// " or ", so {"a", "b"} gives (e.g. 'a',  or 'b', regex used for validation is '...'), with two
// spaces before "or".
std::string RegexError(std::string_view msg, std::string_view fmt, std::initializer_list<std::string_view> examples) {
  std::string out(msg);
  out += " (e.g. ";
  bool first = true;
  for (auto e : examples) {
    if (!first) out += " or ";
    first = false;
    out += "'";
    out += e;
    out += "', ";
  }
  out += "regex used for validation is '";
  out += fmt;
  out += "')";
  return out;
}

std::string MaxLenError(int n) { return "must be no more than " + std::to_string(n) + " characters"; }

constexpr std::string_view kQualifiedNameFmt = "([A-Za-z0-9][-A-Za-z0-9_.]*)?[A-Za-z0-9]";
constexpr std::string_view kQualifiedNameMsg =
    "must consist of alphanumeric characters, '-', '_' or '.', and must start and end with an alphanumeric character";

// One fixed address stands for every non-nil pointer, so equal inputs always dump to equal text.
constexpr std::string_view kPtr = "(0xc000000000)";

// Shows only whether the pointer is set, never what it points to: Ptr("bool", true) gives
// (*bool)(0xc000000000) and Ptr("bool", false) gives (*bool)(nil).
std::string Ptr(std::string_view type, bool present) {
  std::string out = "(*";
  out += type;
  out += ")";
  out += present ? kPtr : "(nil)";
  return out;
}

std::string Bool(bool b) { return b ? "true" : "false"; }

std::string OptStringPtr(const std::optional<std::string>& v) { return Ptr("string", v.has_value()); }

// Keeps a null list apart from an empty one, as Go does: for elemType "string" the first prints
// []string(nil) and the second []string{}.
template <class T, class F>
std::string DumpList(const List<T>& list, std::string_view elemType, const F& dumpElem) {
  std::string out = "[]";
  out += elemType;
  if (list.isNull()) return out + "(nil)";
  out += "{";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ", ";
    out += dumpElem(list[i]);
  }
  return out + "}";
}

std::string DumpColumn(const in::CustomResourceColumnDefinition& c) {
  return "apiextensions.CustomResourceColumnDefinition{Name:" + strconv::Quote(c.Name) +
         ", Type:" + strconv::Quote(c.Type) + ", Format:" + strconv::Quote(c.Format) +
         ", Description:" + strconv::Quote(c.Description) + ", Priority:" + std::to_string(c.Priority) +
         ", JSONPath:" + strconv::Quote(c.JSONPath) + "}";
}

std::string OptInt(const std::optional<std::int64_t>& v) { return Ptr("int64", v.has_value()); }
std::string OptFloat(const std::optional<double>& v) { return Ptr("float64", v.has_value()); }

// An element of []apiextensions.JSON, whose element type is a named
// interface type: nil prints with that name.
std::string DumpEnumEntry(const Json& v) {
  if (v.is_null()) return "apiextensions.JSON(nil)";
  return gostd::fmt::Sprintf("%#v", gostd::fmt::Arg(v, gostd::fmt::kKubernetesJson));
}

// Declared early because the list and map writers below call it for their elements while it calls
// them for its nested fields.
void AppendSchema(std::string& o, const in::JSONSchemaProps& s);

// Appends to the caller's buffer rather than returning a string, so text from deep levels is not
// copied again at each level on the way up.
ZZ_NOINLINE void AppendSchemaList(std::string& o, const List<in::JSONSchemaProps>& l) {
  o += "[]apiextensions.JSONSchemaProps";
  if (l.isNull()) {
    o += "(nil)";
    return;
  }
  o += "{";
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (i) o += ", ";
    AppendSchema(o, l[i]);
  }
  o += "}";
}

// typeName is passed in because maps with the same element type print differently: Properties
// shows a plain map type, Definitions a named one. Entries come out in the iteration order of Map;
// nothing is sorted here.
ZZ_NOINLINE void AppendSchemaMap(std::string& o, const Map<in::JSONSchemaProps>& m, std::string_view typeName) {
  o += typeName;
  if (m.isNull()) {
    o += "(nil)";
    return;
  }
  o += "{";
  bool first = true;
  for (const auto& [k, v] : m) {
    if (!first) o += ", ";
    first = false;
    o += strconv::Quote(k);
    o += ":";
    AppendSchema(o, v);
  }
  o += "}";
}

// The recursion ends here: a dependency's schema is printed as a pointer, while its property names
// are listed in full.
ZZ_NOINLINE void AppendDependencies(std::string& o, const Map<in::JSONSchemaPropsOrStringArray>& m) {
  o += "apiextensions.JSONSchemaDependencies";
  if (m.isNull()) {
    o += "(nil)";
    return;
  }
  o += "{";
  bool first = true;
  for (const auto& [k, v] : m) {
    if (!first) o += ", ";
    first = false;
    o += strconv::Quote(k) + ":apiextensions.JSONSchemaPropsOrStringArray{Schema:" +
         Ptr("apiextensions.JSONSchemaProps", v.Schema.has_value()) + ", Property:" + DumpStrings(v.Property) + "}";
  }
  o += "}";
}

// The fields from ID to Items.
ZZ_NOINLINE void AppendSchemaHead(std::string& o, const in::JSONSchemaProps& s) {
  // The only field without a leading comma. Each later piece brings its own ", ", so the head has
  // to be written first.
  o += "ID:" + strconv::Quote(s.ID);
  o += ", Schema:" + strconv::Quote(s.Schema);
  o += ", Ref:" + OptStringPtr(s.Ref);
  o += ", Description:" + strconv::Quote(s.Description);
  o += ", Type:" + strconv::Quote(s.Type);
  o += ", Nullable:" + Bool(s.Nullable);
  o += ", Format:" + strconv::Quote(s.Format);
  o += ", Title:" + strconv::Quote(s.Title);
  // Default, like the other optional fields, shows only presence; two schemas with different
  // defaults can dump to the same text.
  o += ", Default:" + Ptr("apiextensions.JSON", s.Default.has_value());
  o += ", Maximum:" + OptFloat(s.Maximum);
  o += ", ExclusiveMaximum:" + Bool(s.ExclusiveMaximum);
  o += ", Minimum:" + OptFloat(s.Minimum);
  o += ", ExclusiveMinimum:" + Bool(s.ExclusiveMinimum);
  o += ", MaxLength:" + OptInt(s.MaxLength);
  o += ", MinLength:" + OptInt(s.MinLength);
  o += ", Pattern:" + strconv::Quote(s.Pattern);
  o += ", MaxItems:" + OptInt(s.MaxItems);
  o += ", MinItems:" + OptInt(s.MinItems);
  o += ", UniqueItems:" + Bool(s.UniqueItems);
  o += ", MultipleOf:" + OptFloat(s.MultipleOf);
  // Enum is a list of values rather than a pointer, so its entries are written out.
  o += ", Enum:" + DumpList(s.Enum, "apiextensions.JSON", DumpEnumEntry);
  o += ", MaxProperties:" + OptInt(s.MaxProperties);
  o += ", MinProperties:" + OptInt(s.MinProperties);
  o += ", Required:" + DumpStrings(s.Required);
  o += ", Items:" + Ptr("apiextensions.JSONSchemaPropsOrArray", s.Items.has_value());
}

// The fields from ExternalDocs to the end.
ZZ_NOINLINE void AppendSchemaTail(std::string& o, const in::JSONSchemaProps& s) {
  o += ", ExternalDocs:" + Ptr("apiextensions.ExternalDocumentation", s.ExternalDocs.has_value());
  o += ", Example:" + Ptr("apiextensions.JSON", s.Example.has_value());
  o += ", XPreserveUnknownFields:" + Ptr("bool", s.XPreserveUnknownFields.has_value());
  o += ", XEmbeddedResource:" + Bool(s.XEmbeddedResource);
  o += ", XIntOrString:" + Bool(s.XIntOrString);
  o += ", XListMapKeys:" + DumpStrings(s.XListMapKeys);
  o += ", XListType:" + OptStringPtr(s.XListType);
  o += ", XMapType:" + OptStringPtr(s.XMapType);
}

ZZ_NOINLINE void AppendText(std::string& o, std::string_view text) { o += text; }

// The temporary string made by Ptr is gone when this returns, before AppendSchema descends into
// the next nested field.
ZZ_NOINLINE void AppendPtr(std::string& o, std::string_view field, std::string_view type, bool present) {
  o += field;
  o += Ptr(type, present);
}

// Writes the fields in a fixed order, with the separators built into the labels, so moving a call
// moves its field in the output. Schemas in AllOf, OneOf, AnyOf, Properties, PatternProperties and
// Definitions are expanded recursively, and the depth follows their nesting. Not,
// AdditionalProperties and AdditionalItems are printed as pointers and stop there.
void AppendSchema(std::string& o, const in::JSONSchemaProps& s) {
  AppendText(o, "apiextensions.JSONSchemaProps{");
  AppendSchemaHead(o, s);
  AppendText(o, ", AllOf:");
  AppendSchemaList(o, s.AllOf);
  AppendText(o, ", OneOf:");
  AppendSchemaList(o, s.OneOf);
  AppendText(o, ", AnyOf:");
  AppendSchemaList(o, s.AnyOf);
  AppendPtr(o, ", Not:", "apiextensions.JSONSchemaProps", s.Not.has_value());
  AppendText(o, ", Properties:");
  AppendSchemaMap(o, s.Properties, "map[string]apiextensions.JSONSchemaProps");
  AppendPtr(o, ", AdditionalProperties:", "apiextensions.JSONSchemaPropsOrBool", s.AdditionalProperties.has_value());
  AppendText(o, ", PatternProperties:");
  AppendSchemaMap(o, s.PatternProperties, "map[string]apiextensions.JSONSchemaProps");
  AppendText(o, ", Dependencies:");
  AppendDependencies(o, s.Dependencies);
  AppendPtr(o, ", AdditionalItems:", "apiextensions.JSONSchemaPropsOrBool", s.AdditionalItems.has_value());
  AppendText(o, ", Definitions:");
  AppendSchemaMap(o, s.Definitions, "apiextensions.JSONSchemaDefinitions");
  AppendSchemaTail(o, s);
  AppendText(o, "}");
}

// Gives callers that join strings with + a returned value in place of the buffer style used by the
// schema writers.
std::string SchemaList(const List<in::JSONSchemaProps>& l) {
  std::string o;
  AppendSchemaList(o, l);
  return o;
}

}  // namespace

// Length and format are tested separately, so one value can yield two messages: 64 letters 'A' are
// both too long and in the wrong case.
std::vector<std::string> IsDNS1123Label(std::string_view v) {
  std::vector<std::string> errs;
  if (v.size() > 63) errs.push_back(MaxLenError(63));
  if (!MatchLabel(v, false))
    errs.push_back(RegexError("a lowercase RFC 1123 label must consist of lower case alphanumeric characters or '-', "
                              "and must start and end with an alphanumeric character",
                              "[a-z0-9]([-a-z0-9]*[a-z0-9])?", {"my-name", "123-abc"}));
  return errs;
}

std::vector<std::string> IsDNS1123Subdomain(std::string_view v) {
  std::vector<std::string> errs;
  if (v.size() > 253) errs.push_back(MaxLenError(253));
  // An empty name skips the loop and goes straight to the format error.
  bool ok = !v.empty();
  // Checks one dot-separated part per pass and stops at the first bad one. For "a..b" the first
  // part is "a", then start is 2, the next dot is also at 2, and the empty part fails. Parts have
  // no 63-character limit of their own here; only the total of 253 applies.
  for (std::size_t start = 0; ok;) {
    auto dot = v.find('.', start);
    auto part = v.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    ok = MatchLabel(part, false);
    if (dot == std::string_view::npos) break;
    // After a trailing dot start equals v.size(), which substr allows; the part is then empty, so
    // "a." is rejected.
    start = dot + 1;
  }
  if (!ok)
    errs.push_back(RegexError("a lowercase RFC 1123 subdomain must consist of lower case alphanumeric characters, '-' "
                              "or '.', and must start and end with an alphanumeric character",
                              "[a-z0-9]([-a-z0-9]*[a-z0-9])?(\\.[a-z0-9]([-a-z0-9]*[a-z0-9])?)*", {"example.com"}));
  return errs;
}

// Stricter than IsDNS1123Label only in the first character: "123-abc" passes there and fails here.
std::vector<std::string> IsDNS1035Label(std::string_view v) {
  std::vector<std::string> errs;
  if (v.size() > 63) errs.push_back(MaxLenError(63));
  if (!MatchLabel(v, true))
    errs.push_back(RegexError("a DNS-1035 label must consist of lower case alphanumeric characters or '-', start with "
                              "an alphabetic character, and end with an alphanumeric character",
                              "[a-z]([-a-z0-9]*[a-z0-9])?", {"my-name", "abc-123"}));
  return errs;
}

// Accepts "name" or "prefix/name". The prefix follows the subdomain rules and the name part its
// own, and errors from both are gathered in one list.
std::vector<std::string> IsQualifiedName(std::string_view v) {
  std::vector<std::string> errs;
  std::string_view name = v;
  auto slash = v.find('/');
  if (slash != std::string_view::npos) {
    // With a second slash, as in "a/b/c", there is no single split into prefix and name, so one
    // general message is returned and the parts are not checked.
    if (v.find('/', slash + 1) != std::string_view::npos) {
      errs.push_back("a qualified name " + RegexError(kQualifiedNameMsg, kQualifiedNameFmt, {"MyName", "my.name", "123-abc"}) +
                     " with an optional DNS subdomain prefix and '/' (e.g. 'example.com/MyName')");
      return errs;
    }
    auto prefix = v.substr(0, slash);
    name = v.substr(slash + 1);
    if (prefix.empty()) {
      errs.push_back("prefix part must be non-empty");
    } else {
      // Passes on every subdomain message, marked so the reader can tell which half of the name it
      // concerns.
      for (auto& m : IsDNS1123Subdomain(prefix)) errs.push_back("prefix part " + m);
    }
  }
  if (name.empty()) {
    errs.push_back("name part must be non-empty");
  } else if (name.size() > 63) {
    errs.push_back("name part " + MaxLenError(63));
  }
  // Not an else branch: an empty name part also fails the match, so "example.com/" reports both
  // the non-empty rule and the format rule.
  if (!MatchQualifiedName(name))
    errs.push_back("name part " + RegexError(kQualifiedNameMsg, kQualifiedNameFmt, {"MyName", "my.name", "123-abc"}));
  return errs;
}

std::vector<std::string> IsValidLabelValue(std::string_view v) {
  std::vector<std::string> errs;
  if (v.size() > 63) errs.push_back(MaxLenError(63));
  // An empty label value is valid, so it must bypass MatchQualifiedName, which rejects empty
  // input.
  if (!v.empty() && !MatchQualifiedName(v))
    errs.push_back(RegexError("a valid label must be an empty string or consist of alphanumeric characters, '-', '_' "
                              "or '.', and must start and end with an alphanumeric character",
                              "(([A-Za-z0-9][-A-Za-z0-9_.]*)?[A-Za-z0-9])?", {"MyValue", "my_value", "12345"}));
  return errs;
}

std::string DumpStrings(const List<std::string>& list) {
  return DumpList(list, "string", [](const std::string& s) { return strconv::Quote(s); });
}

// Schema and Subresources show only whether they are set, while the printer columns are written
// out field by field.
std::string DumpVersion(const in::CustomResourceDefinitionVersion& v) {
  return "apiextensions.CustomResourceDefinitionVersion{Name:" + strconv::Quote(v.Name) + ", Served:" + Bool(v.Served) +
         ", Storage:" + Bool(v.Storage) + ", Deprecated:" + Bool(v.Deprecated) +
         ", DeprecationWarning:" + OptStringPtr(v.DeprecationWarning) +
         ", Schema:" + Ptr("apiextensions.CustomResourceValidation", v.Schema.has_value()) +
         ", Subresources:" + Ptr("apiextensions.CustomResourceSubresources", v.Subresources.has_value()) +
         ", AdditionalPrinterColumns:" +
         DumpList(v.AdditionalPrinterColumns, "apiextensions.CustomResourceColumnDefinition", DumpColumn) + "}";
}

std::string DumpVersions(const List<in::CustomResourceDefinitionVersion>& list) {
  return DumpList(list, "apiextensions.CustomResourceDefinitionVersion", DumpVersion);
}

std::string DumpSchema(const in::JSONSchemaProps& s) {
  std::string o;
  AppendSchema(o, s);
  return o;
}

// The single Schema appears as a pointer, but the JSONSchemas list is expanded through the
// recursive writer.
std::string DumpPropsOrArray(const in::JSONSchemaPropsOrArray& v) {
  return "apiextensions.JSONSchemaPropsOrArray{Schema:" + Ptr("apiextensions.JSONSchemaProps", v.Schema.has_value()) +
         ", JSONSchemas:" + SchemaList(v.JSONSchemas) + "}";
}

std::string DumpOwnerReference(const OwnerReference& r) {
  return "v1.OwnerReference{APIVersion:" + strconv::Quote(r.APIVersion) + ", Kind:" + strconv::Quote(r.Kind) +
         ", Name:" + strconv::Quote(r.Name) + ", UID:" + strconv::Quote(r.UID) +
         ", Controller:" + Ptr("bool", r.Controller.has_value()) +
         ", BlockOwnerDeletion:" + Ptr("bool", r.BlockOwnerDeletion.has_value()) + "}";
}

std::string DumpOwnerReferences(const List<OwnerReference>& list) {
  return DumpList(list, "v1.OwnerReference", DumpOwnerReference);
}

// True when the number is stored as an integer and fits int64. is_number_integer() also holds for
// unsigned storage, so that case is excluded first and range-checked on the next line:
// 9223372036854775807 counts as an integer, 9223372036854775808 does not.
bool IsJsonInteger(const Json& v) {
  if (v.is_number_integer() && !v.is_number_unsigned()) return true;
  return v.is_number_unsigned() && v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
}

// Covers floating-point values and also unsigned integers above the int64 maximum.
bool IsJsonDouble(const Json& v) { return v.is_number() && !IsJsonInteger(v); }

double JsonAsDouble(const Json& v) {
  // Unsigned must be tested before integer, since is_number_integer() is true for it too and
  // reading a large value as int64 would change it.
  if (v.is_number_unsigned()) return static_cast<double>(v.get<std::uint64_t>());
  if (v.is_number_integer()) return static_cast<double>(v.get<std::int64_t>());
  return v.get<double>();
}

namespace {
// Decimal text lets a signed 5 and an unsigned 5 compare equal without converting one storage type
// to the other.
std::string IntText(const Json& v) {
  if (v.is_number_unsigned()) return std::to_string(v.get<std::uint64_t>());
  return std::to_string(v.get<std::int64_t>());
}
}  // namespace

std::string RenderJson(const Json& v) {
  // field.Error prints a nil bad value as the string "null"; every other
  // value's %#v equals the %v or %q that Kubernetes picks for its type.
  if (v.is_null()) return strconv::Quote("null");
  return gostd::fmt::Sprintf("%#v", gostd::fmt::Arg(v, gostd::fmt::kKubernetesJson));
}

bool JsonDeepEqual(const Json& a, const Json& b) {
  // Numbers are handled before the type() comparison, because equal integers may be stored as
  // signed in one value and unsigned in the other.
  if (a.is_number() || b.is_number()) {
    if (!a.is_number() || !b.is_number()) return false;
    // 1 and 1.0 are different here, since one is an integer and the other a double.
    if (IsJsonInteger(a) != IsJsonInteger(b)) return false;
    if (IsJsonInteger(a)) return IntText(a) == IntText(b);
    // Unsigned values beyond int64 are compared after rounding to double, so 9223372036854775808
    // and 9223372036854775809 count as equal.
    return JsonAsDouble(a) == JsonAsDouble(b);
  }
  if (a.type() != b.type()) return false;
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!JsonDeepEqual(a[i], b[i])) return false;
    return true;
  }
  if (a.is_object()) {
    // With equal sizes, finding each key of a in b is enough to show that the key sets match; the
    // order of the keys plays no part.
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
      auto jt = b.find(it.key());
      if (jt == b.end() || !JsonDeepEqual(it.value(), *jt)) return false;
    }
    return true;
  }
  // Numbers, arrays and objects have been dealt with, so this compares simple values of the same
  // type, such as strings, booleans and null.
  return a == b;
}

// Sorts a copy, leaving the argument untouched, so objects that differ only in key order give the
// same text.
std::string JsonText(const Json& v) {
  Json sorted = v;
  codec::SortKeys(sorted);
  return codec::WriteJson(sorted);
}

// Returns the compiled pattern by value, so the caller's result does not depend on the entry
// staying in the cache.
Result<gostd::regexp::Regexp> CompilePattern(std::string_view pattern) {
  constexpr std::size_t kMaxRemembered = 4096;
  static std::mutex mu;
  // Stores whatever Compile returned, so a repeated pattern gets the same outcome without
  // compiling again. std::less<> allows lookup by string_view without building a std::string.
  static std::map<std::string, Result<gostd::regexp::Regexp>, std::less<>> compiled;
  // Held through lookup, compilation and the copy made by the return, so another thread cannot
  // clear the map while it is being used; compilations therefore run one at a time.
  std::lock_guard<std::mutex> lock(mu);
  auto it = compiled.find(pattern);
  if (it == compiled.end()) {
    // When 4096 patterns are held, the next new one empties the whole cache. This invalidates the
    // iterator, which the emplace below then replaces.
    if (compiled.size() >= kMaxRemembered) compiled.clear();
    it = compiled.emplace(std::string(pattern), gostd::regexp::Regexp::Compile(pattern)).first;
  }
  return it->second;
}

}  // namespace zuziradi::kube::validation
