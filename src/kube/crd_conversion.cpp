/*
 * Carries CustomResourceDefinition records between the versioned forms and the internal form by
 * copying them field by field. Each conversion of a schema or a whole definition to the internal
 * form first measures schema nesting with an explicit stack, because the copying itself recurses.
 * One Converter then copies the data and remembers the first number it can't represent, so its
 * caller must ask failed() before using the result. For v1, fields that agree across the versions
 * are moved to the top level afterwards. The way back to v1 is a set of mutually recursive
 * functions around ConvertSchemaToV1, which have no failure to report. The Normalize functions
 * rewrite values in place and are separate from the conversions.
 */
#include "kube/crd_conversion.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "codec/json_text.hpp"
#include "gostd/strconv.hpp"
#include "kube/semantic_equal.hpp"

namespace zuziradi::kube {
namespace {

namespace in = internal;

// The members of a JSON object, for appending members whose keys are known
// to be distinct without a search per key.
Json::object_t& objectMembers(Json& object) { return object.get_ref<Json::object_t&>(); }

// A double that Go writes without fraction or exponent and that fits int64.
std::optional<std::int64_t> wholeDouble(double d) {
  // An infinity equals its own trunc, so it needs the isfinite test. 1.5 is refused because its
  // trunc is 1, while 2.0 passes.
  if (!std::isfinite(d) || d != std::trunc(d)) return std::nullopt;
  // Both bounds are powers of two that a double holds exactly. -2^63 itself fits int64 but 2^63
  // does not, hence < on one side and >= on the other. Without this test the cast below would be
  // undefined for a value such as 1e19.
  if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) return std::nullopt;
  return static_cast<std::int64_t>(d);
}

// Collects the first failure while a whole document is converted.
class Converter {
 public:
  bool failed() const { return error_.has_value(); }
  // Requires failed() to be true, since the optional is dereferenced unchecked. The error is moved
  // out, so take it once and then drop the converter.
  Error takeError() { return std::move(*error_); }

  // Rebuilds the value recursively and changes only how numbers are stored. A failure does not
  // stop the walk: it is recorded in error_, and the caller discards the finished result.
  Json json(const Json& v) {
    switch (v.type()) {
      case Json::value_t::number_unsigned: {
        auto u = v.get<std::uint64_t>();
        // Integers up to 9223372036854775807 become signed. The next one, 9223372036854775808, no
        // longer fits int64 and becomes a double, which may round larger integers to a neighbour.
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
          return Json(static_cast<std::int64_t>(u));
        return Json(static_cast<double>(u));
      }
      case Json::value_t::number_float: {
        double d = v.get<double>();
        // A number too large for a double arrives here as an infinity. It is returned unchanged
        // only so that the walk can finish.
        if (!std::isfinite(d)) fail(d);
        return v;
      }
      case Json::value_t::array: {
        Json out = Json::array();
        for (const auto& e : v) out.push_back(json(e));
        return out;
      }
      case Json::value_t::object: {
        Json out = Json::object();
        auto& members = objectMembers(out);
        members.reserve(v.size());
        // The keys come from an existing object, so they are already distinct and can be appended
        // without a search. The source order of the members is kept.
        for (auto it = v.begin(); it != v.end(); ++it) members.append(it.key(), json(it.value()));
        return out;
      }
      // Null, booleans, strings and signed integers need no change.
      default:
        return v;
    }
  }

  // Keeps two cases apart: an absent value stays absent, while a present one with an empty Raw
  // becomes a JSON null inside a set optional.
  std::optional<Json> value(const std::optional<JSONValue>& v) {
    if (!v) return std::nullopt;
    return v->Raw.empty() ? Json() : json(*v->Raw.get());
  }

  // Together with list, map and orBool this closes the recursion: each of them calls schema for
  // the nested schemas, and schema calls them for its fields.
  Box<in::JSONSchemaProps> box(const Box<JSONSchemaProps>& s) {
    if (!s) return {};
    return schema(*s);
  }

  // A null list and an empty one are different values and stay different, so the result starts
  // from Empty() only when the source is not null. The maps and the other lists below follow the
  // same rule.
  List<in::JSONSchemaProps> list(const List<JSONSchemaProps>& l) {
    if (l.isNull()) return {};
    List<in::JSONSchemaProps> out = List<in::JSONSchemaProps>::Empty();
    out.reserve(l.size());
    for (const auto& s : l) out.push_back(schema(s));
    return out;
  }

  Map<in::JSONSchemaProps> map(const Map<JSONSchemaProps>& m) {
    if (m.isNull()) return {};
    Map<in::JSONSchemaProps> out = Map<in::JSONSchemaProps>::Empty();
    for (const auto& [k, s] : m) out[k] = schema(s);
    return out;
  }

  // Allows is copied even when a schema is present, so the pair arrives as it was given.
  Box<in::JSONSchemaPropsOrBool> orBool(const Box<JSONSchemaPropsOrBool>& v) {
    if (!v) return {};
    in::JSONSchemaPropsOrBool out;
    out.Allows = v->Allows;
    out.Schema = box(v->Schema);
    return out;
  }

  // Scalars are copied as they are. Only Default, Example and the Enum entries hold free JSON and
  // go through json, so these are the places in a schema where a failure can arise.
  in::JSONSchemaProps schema(const JSONSchemaProps& s) {
    in::JSONSchemaProps o;
    o.ID = s.ID;
    o.Schema = s.Schema;
    o.Ref = s.Ref;
    o.Description = s.Description;
    o.Type = s.Type;
    o.Nullable = s.Nullable;
    o.Format = s.Format;
    o.Title = s.Title;
    o.Default = value(s.Default);
    o.Maximum = s.Maximum;
    o.ExclusiveMaximum = s.ExclusiveMaximum;
    o.Minimum = s.Minimum;
    o.ExclusiveMinimum = s.ExclusiveMinimum;
    o.MaxLength = s.MaxLength;
    o.MinLength = s.MinLength;
    o.Pattern = s.Pattern;
    o.MaxItems = s.MaxItems;
    o.MinItems = s.MinItems;
    o.UniqueItems = s.UniqueItems;
    o.MultipleOf = s.MultipleOf;
    // An entry with an empty Raw becomes a JSON null and keeps its place, so the list keeps its
    // length and order.
    if (!s.Enum.isNull()) {
      o.Enum = List<Json>::Empty();
      o.Enum.reserve(s.Enum.size());
      for (const auto& e : s.Enum) o.Enum.push_back(e.Raw.empty() ? Json() : json(*e.Raw.get()));
    }
    o.MaxProperties = s.MaxProperties;
    o.MinProperties = s.MinProperties;
    o.Required = s.Required;
    if (s.Items) {
      in::JSONSchemaPropsOrArray items;
      items.Schema = box(s.Items->Schema);
      items.JSONSchemas = list(s.Items->JSONSchemas);
      o.Items = std::move(items);
    }
    o.AllOf = list(s.AllOf);
    o.OneOf = list(s.OneOf);
    o.AnyOf = list(s.AnyOf);
    o.Not = box(s.Not);
    o.Properties = map(s.Properties);
    o.AdditionalProperties = orBool(s.AdditionalProperties);
    o.PatternProperties = map(s.PatternProperties);
    // The schema and the property list of a dependency are both copied, whichever of them is set.
    if (!s.Dependencies.isNull()) {
      o.Dependencies = Map<in::JSONSchemaPropsOrStringArray>::Empty();
      for (const auto& [k, d] : s.Dependencies) {
        in::JSONSchemaPropsOrStringArray dep;
        dep.Schema = box(d.Schema);
        dep.Property = d.Property;
        o.Dependencies[k] = std::move(dep);
      }
    }
    o.AdditionalItems = orBool(s.AdditionalItems);
    o.Definitions = map(s.Definitions);
    if (s.ExternalDocs) o.ExternalDocs = in::ExternalDocumentation{s.ExternalDocs->Description, s.ExternalDocs->URL};
    o.Example = value(s.Example);
    o.XPreserveUnknownFields = s.XPreserveUnknownFields;
    o.XEmbeddedResource = s.XEmbeddedResource;
    o.XIntOrString = s.XIntOrString;
    o.XListMapKeys = s.XListMapKeys;
    o.XListType = s.XListType;
    o.XMapType = s.XMapType;
    return o;
  }

  // --- records of the same shape in v1 and v1beta1 ---

  template <class V>
  std::optional<in::CustomResourceValidation> validation(const std::optional<V>& v) {
    // A validation record without a schema stays present with an empty box. It does not turn into
    // an absent record.
    if (!v) return std::nullopt;
    in::CustomResourceValidation out;
    out.OpenAPIV3Schema = box(v->OpenAPIV3Schema);
    return out;
  }

  template <class S>
  static std::optional<in::CustomResourceSubresources> subresources(const std::optional<S>& s) {
    if (!s) return std::nullopt;
    in::CustomResourceSubresources out;
    // The status subresource has no fields, so its presence is all there is to carry over.
    if (s->Status) out.Status.emplace();
    if (s->Scale)
      out.Scale = in::CustomResourceSubresourceScale{s->Scale->SpecReplicasPath, s->Scale->StatusReplicasPath,
                                                     s->Scale->LabelSelectorPath};
    return out;
  }

  template <class C>
  static List<in::CustomResourceColumnDefinition> columns(const List<C>& l) {
    if (l.isNull()) return {};
    auto out = List<in::CustomResourceColumnDefinition>::Empty();
    // The values are given by position, so their order must follow the member order of the
    // internal record.
    for (const auto& c : l) out.push_back({c.Name, c.Type, c.Format, c.Description, c.Priority, c.JSONPath});
    return out;
  }

  // Filled by position as well. It is static because names hold no JSON values and so cannot fail.
  template <class N>
  static in::CustomResourceDefinitionNames names(const N& n) {
    return {n.Plural, n.Singular, n.ShortNames, n.Kind, n.ListKind, n.Categories};
  }

  // An absent service port becomes 0.
  template <class W>
  static in::WebhookClientConfig clientConfig(const W& w) {
    in::WebhookClientConfig out;
    out.URL = w.URL;
    // SetDefaults fills in an absent port before conversion, so the 0 appears only for a record
    // that did not go through it.
    if (w.Service)
      out.Service = in::ServiceReference{w.Service->Namespace, w.Service->Name, w.Service->Path,
                                         w.Service->Port.value_or(0)};
    out.CABundle = w.CABundle;
    return out;
  }

  // Works for both API versions, since their version records use the same member names. It is not
  // static, unlike its neighbours, because validation may record a failure in error_.
  template <class V>
  List<in::CustomResourceDefinitionVersion> versions(const List<V>& l) {
    if (l.isNull()) return {};
    auto out = List<in::CustomResourceDefinitionVersion>::Empty();
    out.reserve(l.size());
    for (const auto& v : l) {
      in::CustomResourceDefinitionVersion o;
      o.Name = v.Name;
      o.Served = v.Served;
      o.Storage = v.Storage;
      o.Deprecated = v.Deprecated;
      o.DeprecationWarning = v.DeprecationWarning;
      o.Schema = validation(v.Schema);
      o.Subresources = subresources(v.Subresources);
      o.AdditionalPrinterColumns = columns(v.AdditionalPrinterColumns);
      out.push_back(std::move(o));
    }
    return out;
  }

  template <class S>
  static in::CustomResourceDefinitionStatus status(const S& s) {
    in::CustomResourceDefinitionStatus out;
    // Conditions keep the difference between null and empty, like the lists in a schema.
    if (!s.Conditions.isNull()) {
      out.Conditions = List<in::CustomResourceDefinitionCondition>::Empty();
      for (const auto& c : s.Conditions)
        out.Conditions.push_back({c.Type, c.Status, c.LastTransitionTime, c.Reason, c.Message});
    }
    out.AcceptedNames = names(s.AcceptedNames);
    out.StoredVersions = s.StoredVersions;
    return out;
  }

 private:
  // Kubernetes' reader parses the number with strconv.ParseFloat, which
  // fails with ErrRange; the number's text is gone, Go's text of the
  // infinity stands in for it.
  void fail(double d) {
    // Later failures are ignored, so the error reported is the first one met in the order of the
    // walk.
    if (error_) return;
    // For a positive infinity Go's text is +Inf, which then stands quoted in the message.
    const std::string text = gostd::strconv::FormatFloat(d, 'g', -1, 64);
    error_.emplace(Wrap("strconv.ParseFloat: parsing " + gostd::strconv::Quote(text),
                        Error(std::string(gostd::strconv::ErrRange))));
  }

  // Empty until the first non-finite number is met. It covers everything this converter instance
  // has converted.
  std::optional<Error> error_;
};

// Moves schemas, subresources and printer columns that all versions share
// to the top level, as the v1 conversion does.
void collapseVersions(in::CustomResourceDefinitionSpec& spec) {
  // Requires at least one version, because versions[0] serves as the reference for all
  // comparisons.
  auto& versions = spec.Versions;
  const auto& first = versions[0];
  // The three fields are judged independently. With schemas A, A, B and equal columns, the schemas
  // stay in their versions while the columns move up. A single version leaves all three flags
  // true, so everything it has moves up.
  bool sameSchema = true, sameSubresources = true, sameColumns = true;
  for (std::size_t i = 1; i < versions.size(); ++i) {
    const auto& v = versions[i];
    sameSchema = sameSchema && SemanticEqual(v.Schema, first.Schema);
    sameSubresources = sameSubresources && SemanticEqual(v.Subresources, first.Subresources);
    sameColumns = sameColumns && SemanticEqual(v.AdditionalPrinterColumns, first.AdditionalPrinterColumns);
  }
  // Moving must wait until the loop has ended, since first refers to versions[0] and a move would
  // empty the value the others are compared with.
  if (sameSchema) spec.Validation = std::move(versions[0].Schema);
  if (sameSubresources) spec.Subresources = std::move(versions[0].Subresources);
  if (sameColumns) spec.AdditionalPrinterColumns = std::move(versions[0].AdditionalPrinterColumns);
  // This includes versions[0]: an optional that was moved from still counts as set, so it has to
  // be reset too.
  for (auto& v : versions) {
    if (sameSchema) v.Schema.reset();
    if (sameSubresources) v.Subresources.reset();
    if (sameColumns) v.AdditionalPrinterColumns.setNull();
  }
}

// --- internal -> v1 (schemas) ---

// A JSON value written by Go's encoding/json and read back into v1's raw
// form: members sorted by key, whole doubles as integers.
Json jsonToV1(const Json& v) {
  // Rebuilds the value recursively. For example {"b":1.0,"a":2.5} becomes {"a":2.5,"b":1}.
  switch (v.type()) {
    case Json::value_t::number_float:
      if (auto i = wholeDouble(v.get<double>())) return Json(*i);
      return v;
    case Json::value_t::array: {
      Json out = Json::array();
      for (const auto& e : v) out.push_back(jsonToV1(e));
      return out;
    }
    case Json::value_t::object: {
      // Holds views of the keys and pointers to the values, so sorting copies no JSON. They stay
      // valid because v is not changed meanwhile.
      std::vector<std::pair<std::string_view, const Json*>> members;
      members.reserve(v.size());
      for (auto it = v.begin(); it != v.end(); ++it) members.emplace_back(it.key(), &it.value());
      // Keys compare byte by byte, so "B" comes before "a".
      std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      Json out = Json::object();
      auto& sorted = objectMembers(out);
      sorted.reserve(members.size());
      for (const auto& [k, e] : members) sorted.append(std::string(k), jsonToV1(*e));
      return out;
    }
    default:
      return v;
  }
}

// A null gives a JSONValue with an empty Raw, the mirror image of how Converter::value reads one.
// The wrapper itself still exists, so an enum entry of null is not lost.
JSONValue valueToV1(const Json& v) {
  JSONValue out;
  if (!v.is_null()) out.Raw.set(jsonToV1(v));
  return out;
}

// This and the three helpers after it recurse through ConvertSchemaToV1 and mirror the Converter
// methods, again keeping null and empty containers apart.
Box<JSONSchemaProps> boxToV1(const Box<in::JSONSchemaProps>& s) {
  if (!s) return {};
  return ConvertSchemaToV1(*s);
}

List<JSONSchemaProps> listToV1(const List<in::JSONSchemaProps>& l) {
  if (l.isNull()) return {};
  auto out = List<JSONSchemaProps>::Empty();
  out.reserve(l.size());
  for (const auto& s : l) out.push_back(ConvertSchemaToV1(s));
  return out;
}

Map<JSONSchemaProps> mapToV1(const Map<in::JSONSchemaProps>& m) {
  if (m.isNull()) return {};
  auto out = Map<JSONSchemaProps>::Empty();
  for (const auto& [k, s] : m) out[k] = ConvertSchemaToV1(s);
  return out;
}

Box<JSONSchemaPropsOrBool> orBoolToV1(const Box<in::JSONSchemaPropsOrBool>& v) {
  if (!v) return {};
  JSONSchemaPropsOrBool out;
  out.Allows = v->Allows;
  out.Schema = boxToV1(v->Schema);
  return out;
}

// Every schema directly inside s.
template <class Visit>
void forEachSubschema(const JSONSchemaProps& s, Visit visit) {
  // Skips empty boxes, so visit always gets an existing schema.
  auto box = [&](const Box<JSONSchemaProps>& b) {
    if (b) visit(*b);
  };
  // A schema field missing from this walk would escape the nesting check, although the conversions
  // recurse into it. A new field that holds schemas must be added here, in Converter::schema, in
  // ConvertSchemaToV1 and in NormalizeSchemaValues.
  if (s.Items) {
    box(s.Items->Schema);
    for (const auto& c : s.Items->JSONSchemas) visit(c);
  }
  for (const auto* l : {&s.AllOf, &s.OneOf, &s.AnyOf})
    for (const auto& c : *l) visit(c);
  box(s.Not);
  for (const auto* m : {&s.Properties, &s.PatternProperties, &s.Definitions})
    for (const auto& [k, c] : *m) visit(c);
  if (s.AdditionalProperties) box(s.AdditionalProperties->Schema);
  if (s.AdditionalItems) box(s.AdditionalItems->Schema);
  // A dependency that lists only property names has an empty box and adds nothing.
  for (const auto& [k, d] : s.Dependencies) box(d.Schema);
}

// The deepest JSON value a schema holds, as levels of nesting.
int valueNesting(const JSONSchemaProps& s) {
  // The values lie side by side, so their depths are compared and not added. Without any value the
  // result is 0.
  int deepest = 0;
  auto measure = [&](const JSONValue& v) {
    if (!v.Raw.empty()) deepest = std::max(deepest, codec::NestingDepth(*v.Raw.get()));
  };
  if (s.Default) measure(*s.Default);
  if (s.Example) measure(*s.Example);
  for (const auto& e : s.Enum) measure(e);
  return deepest;
}

Error nestingError() {
  return Error(errors::Limit, "schema nests more than " + std::to_string(kMaxCRDNesting) + " levels deep");
}

// Versions without a schema are skipped, and the first schema that is too deep ends the check with
// its error.
Status checkVersions(const auto& versions) {
  for (const auto& v : versions)
    if (v.Schema && v.Schema->OpenAPIV3Schema) ZZ_TRY(CheckSchemaNesting(*v.Schema->OpenAPIV3Schema));
  return Ok();
}

}  // namespace

Status CheckSchemaNesting(const JSONSchemaProps& schema) {
  // Schemas still to be looked at, each with its depth. The outermost schema counts as level 1.
  std::vector<std::pair<const JSONSchemaProps*, int>> todo{{&schema, 1}};
  while (!todo.empty()) {
    // The pair is copied, because pop_back and the emplace_back below would invalidate a reference
    // into the vector.
    auto [s, depth] = todo.back();
    todo.pop_back();
    // JSON values count on top of the schema that holds them. At depth 998 a default nested 2
    // levels gives 1000 and passes, while one of 3 levels gives 1001 and fails.
    if (depth > kMaxCRDNesting || depth + valueNesting(*s) > kMaxCRDNesting) return nestingError();
    // Children are only queued here, so the call stack stays flat however deep the schema is.
    forEachSubschema(*s, [&, depth = depth](const JSONSchemaProps& c) { todo.emplace_back(&c, depth + 1); });
  }
  return Ok();
}

Result<Json> ConvertJSONToInternal(const Json& in) {
  Converter c;
  Json out = c.json(in);
  // The value has been walked to its end by now. If any number failed, the converted copy is
  // dropped.
  if (c.failed()) return c.takeError();
  return out;
}

void NormalizeWholeDoubles(Json& value) {
  switch (value.type()) {
    case Json::value_t::number_float:
      // 1.0 becomes the integer 1. 1.5 and 1e300 stay doubles, the latter because it exceeds
      // int64.
      if (auto i = wholeDouble(value.get<double>())) value = *i;
      return;
    case Json::value_t::array:
    case Json::value_t::object:
      // Iterating over an object yields its values, so keys and member order stay as they are.
      for (auto& e : value) NormalizeWholeDoubles(e);
      return;
    default:
      return;
  }
}

void NormalizeSchemaValues(JSONSchemaProps& s) {
  // Changes a copy and stores it back through set. An empty Raw holds nothing to rewrite.
  auto value = [](JSONValue& v) {
    if (v.Raw.empty()) return;
    Json j = *v.Raw.get();
    NormalizeWholeDoubles(j);
    v.Raw.set(std::move(j));
  };
  auto box = [](auto& b) {
    if (b) NormalizeSchemaValues(*b);
  };
  if (s.Default) value(*s.Default);
  if (s.Example) value(*s.Example);
  for (auto& e : s.Enum) value(e);
  // From here on the walk covers the same fields as forEachSubschema, but with write access. The
  // two must be kept in step.
  if (s.Items) {
    box(s.Items->Schema);
    for (auto& c : s.Items->JSONSchemas) NormalizeSchemaValues(c);
  }
  for (auto* l : {&s.AllOf, &s.OneOf, &s.AnyOf})
    for (auto& c : *l) NormalizeSchemaValues(c);
  box(s.Not);
  for (auto* m : {&s.Properties, &s.PatternProperties, &s.Definitions})
    for (auto& [k, c] : *m) NormalizeSchemaValues(c);
  if (s.AdditionalProperties) box(s.AdditionalProperties->Schema);
  if (s.AdditionalItems) box(s.AdditionalItems->Schema);
  for (auto& [k, d] : s.Dependencies) box(d.Schema);
}

void NormalizeSchemaValues(v1::CustomResourceDefinition& crd) {
  for (auto& v : crd.Spec.Versions)
    if (v.Schema && v.Schema->OpenAPIV3Schema) NormalizeSchemaValues(*v.Schema->OpenAPIV3Schema);
}

void NormalizeSchemaValues(v1beta1::CustomResourceDefinition& crd) {
  auto& spec = crd.Spec;
  // v1beta1 may hold a schema at the top level as well as in each version, so both places are
  // visited.
  if (spec.Validation && spec.Validation->OpenAPIV3Schema) NormalizeSchemaValues(*spec.Validation->OpenAPIV3Schema);
  for (auto& v : spec.Versions)
    if (v.Schema && v.Schema->OpenAPIV3Schema) NormalizeSchemaValues(*v.Schema->OpenAPIV3Schema);
}

Result<in::JSONSchemaProps> ConvertSchemaToInternal(const JSONSchemaProps& s) {
  // Has to come first, since the conversion below recurses once per schema level.
  ZZ_TRY(CheckSchemaNesting(s));
  Converter c;
  auto out = c.schema(s);
  if (c.failed()) return c.takeError();
  return out;
}

// Recurses without a depth check of its own, so the depth of its input is bounded only by whoever
// built it.
JSONSchemaProps ConvertSchemaToV1(const in::JSONSchemaProps& s) {
  JSONSchemaProps o;
  o.ID = s.ID;
  o.Schema = s.Schema;
  o.Ref = s.Ref;
  o.Description = s.Description;
  o.Type = s.Type;
  o.Format = s.Format;
  o.Title = s.Title;
  // A null default gives a set field whose Raw is empty, not an absent field.
  if (s.Default) o.Default = valueToV1(*s.Default);
  o.Maximum = s.Maximum;
  o.ExclusiveMaximum = s.ExclusiveMaximum;
  o.Minimum = s.Minimum;
  o.ExclusiveMinimum = s.ExclusiveMinimum;
  o.MaxLength = s.MaxLength;
  o.MinLength = s.MinLength;
  o.Pattern = s.Pattern;
  o.MaxItems = s.MaxItems;
  o.MinItems = s.MinItems;
  o.UniqueItems = s.UniqueItems;
  o.MultipleOf = s.MultipleOf;
  if (!s.Enum.isNull()) {
    o.Enum = List<JSONValue>::Empty();
    o.Enum.reserve(s.Enum.size());
    for (const auto& e : s.Enum) o.Enum.push_back(valueToV1(e));
  }
  o.MaxProperties = s.MaxProperties;
  o.MinProperties = s.MinProperties;
  o.Required = s.Required;
  if (s.Items) {
    JSONSchemaPropsOrArray items;
    items.Schema = boxToV1(s.Items->Schema);
    items.JSONSchemas = listToV1(s.Items->JSONSchemas);
    o.Items = std::move(items);
  }
  o.AllOf = listToV1(s.AllOf);
  o.OneOf = listToV1(s.OneOf);
  o.AnyOf = listToV1(s.AnyOf);
  o.Not = boxToV1(s.Not);
  o.Properties = mapToV1(s.Properties);
  o.AdditionalProperties = orBoolToV1(s.AdditionalProperties);
  o.PatternProperties = mapToV1(s.PatternProperties);
  if (!s.Dependencies.isNull()) {
    o.Dependencies = Map<JSONSchemaPropsOrStringArray>::Empty();
    for (const auto& [k, d] : s.Dependencies) {
      JSONSchemaPropsOrStringArray dep;
      dep.Schema = boxToV1(d.Schema);
      dep.Property = d.Property;
      o.Dependencies[k] = std::move(dep);
    }
  }
  o.AdditionalItems = orBoolToV1(s.AdditionalItems);
  o.Definitions = mapToV1(s.Definitions);
  if (s.ExternalDocs) o.ExternalDocs = ExternalDocumentation{s.ExternalDocs->Description, s.ExternalDocs->URL};
  if (s.Example) o.Example = valueToV1(*s.Example);
  o.Nullable = s.Nullable;
  o.XPreserveUnknownFields = s.XPreserveUnknownFields;
  o.XEmbeddedResource = s.XEmbeddedResource;
  o.XIntOrString = s.XIntOrString;
  o.XListMapKeys = s.XListMapKeys;
  o.XListType = s.XListType;
  o.XMapType = s.XMapType;
  return o;
}

Result<in::CustomResourceDefinition> ConvertToInternal(const v1::CustomResourceDefinition& crd) {
  // Checked for every version before anything is copied, as c.versions recurses into the schemas.
  ZZ_TRY(checkVersions(crd.Spec.Versions));
  Converter c;
  in::CustomResourceDefinition out;
  out.Metadata = crd.Metadata;
  auto& spec = out.Spec;
  spec.Group = crd.Spec.Group;
  spec.Names = Converter::names(crd.Spec.Names);
  spec.Scope = crd.Spec.Scope;
  spec.Versions = c.versions(crd.Spec.Versions);
  if (const auto& conv = crd.Spec.Conversion) {
    in::CustomResourceConversion o;
    o.Strategy = conv->Strategy;
    // v1 nests the review versions and the client configuration under the webhook. Without a
    // webhook only the strategy is carried over.
    if (conv->Webhook) {
      o.ConversionReviewVersions = conv->Webhook->ConversionReviewVersions;
      if (conv->Webhook->ClientConfig) o.WebhookClientConfig = Converter::clientConfig(*conv->Webhook->ClientConfig);
    }
    spec.Conversion = std::move(o);
  }
  spec.PreserveUnknownFields = crd.Spec.PreserveUnknownFields;
  out.Status = Converter::status(crd.Status);
  // Tested before the versions are compared, so a failed conversion does no further work.
  if (c.failed()) return c.takeError();
  // Without versions there is no first name to take, and collapseVersions could not read
  // versions[0].
  if (!spec.Versions.empty()) {
    spec.Version = spec.Versions[0].Name;
    collapseVersions(spec);
  }
  return out;
}

Result<in::CustomResourceDefinition> ConvertToInternal(const v1beta1::CustomResourceDefinition& crd) {
  // The top-level schema is not part of Versions, so checkVersions would miss it.
  if (const auto& v = crd.Spec.Validation; v && v->OpenAPIV3Schema) ZZ_TRY(CheckSchemaNesting(*v->OpenAPIV3Schema));
  ZZ_TRY(checkVersions(crd.Spec.Versions));
  Converter c;
  in::CustomResourceDefinition out;
  out.Metadata = crd.Metadata;
  auto& spec = out.Spec;
  spec.Group = crd.Spec.Group;
  spec.Version = crd.Spec.Version;
  spec.Names = Converter::names(crd.Spec.Names);
  spec.Scope = crd.Spec.Scope;
  // Top-level and per-version fields are both copied to where they stood. Nothing is merged or
  // moved up, unlike in v1.
  spec.Validation = c.validation(crd.Spec.Validation);
  spec.Subresources = Converter::subresources(crd.Spec.Subresources);
  spec.Versions = c.versions(crd.Spec.Versions);
  spec.AdditionalPrinterColumns = Converter::columns(crd.Spec.AdditionalPrinterColumns);
  if (const auto& conv = crd.Spec.Conversion) {
    in::CustomResourceConversion o;
    o.Strategy = conv->Strategy;
    if (conv->WebhookClientConfig) o.WebhookClientConfig = Converter::clientConfig(*conv->WebhookClientConfig);
    // In v1beta1 the review versions stand beside the client configuration, so they are kept even
    // when that is absent.
    o.ConversionReviewVersions = conv->ConversionReviewVersions;
    spec.Conversion = std::move(o);
  }
  spec.PreserveUnknownFields = crd.Spec.PreserveUnknownFields;
  out.Status = Converter::status(crd.Status);
  if (c.failed()) return c.takeError();
  return out;
}

}  // namespace zuziradi::kube
