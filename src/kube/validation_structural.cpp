// Structural schema rules: whether a schema can be turned into a structural
// schema, the invariants of each node, the rules of value-validation
// branches (allOf, anyOf, oneOf, not) and the completeness of the root's
// branches. Also the regular-expression check of "pattern".
#include <algorithm>

#include "kube/validation_internal.hpp"

namespace zuziradi::kube::validation {
namespace {

// Where a node sits in the schema. It selects the message for a missing type and switches on the
// rules that hold only for the root; nodes inside value-validation branches have no level.
enum class Level { Root, Item, Field };

// The single item schema of a node in its structural form.
const in::JSONSchemaProps* ItemSchema(const in::JSONSchemaProps& s) {
  // An absent items and one given as an array of schemas both yield null, so callers treat them
  // alike.
  return s.Items && s.Items->Schema ? s.Items->Schema.get() : nullptr;
}

// Unset and an explicit false read the same here. The invariants do not meet an explicit false,
// because CheckBuildable has rejected it by then.
bool PreservesUnknown(const in::JSONSchemaProps& s) { return s.XPreserveUnknownFields.value_or(false); }

// ---- build ----

// The JSON schema fields that a structural schema cannot hold.
Status CheckSupportedFields(const in::JSONSchemaProps& s) {
  if (!s.ID.empty()) return Error("OpenAPIV3Schema 'id' is not supported");
  if (!s.Schema.empty()) return Error("OpenAPIV3Schema 'schema' is not supported");
  // An empty $ref passes here, although the keyword walk forbids a $ref that is merely present.
  if (s.Ref && !s.Ref->empty()) return Error("OpenAPIV3Schema '$ref' is not supported");
  if (!s.PatternProperties.empty()) return Error("OpenAPIV3Schema 'patternProperties' is not supported");
  // Likewise an empty dependencies map passes here, while the keyword walk reports it.
  if (!s.Dependencies.empty()) return Error("OpenAPIV3Schema 'dependencies' is not supported");
  if (s.AdditionalItems) return Error("OpenAPIV3Schema 'additionalItems' is not supported");
  if (!s.Definitions.empty()) return Error("OpenAPIV3Schema 'definitions' is not supported");
  return Ok();
}

// Declared ahead because nodes and their branches check each other recursively.
Status CheckBuildable(const in::JSONSchemaProps& s);

Status CheckBuildableBranches(const in::JSONSchemaProps& s) {
  // The not branch comes first, then allOf, anyOf and oneOf. The order matters because only the
  // first failure is returned.
  if (s.Not) ZZ_TRY(CheckBuildable(*s.Not));
  for (const auto* list : {&s.AllOf, &s.AnyOf, &s.OneOf})
    for (const auto& c : *list) ZZ_TRY(CheckBuildable(c));
  return Ok();
}

// Whether a structural schema can be built from s: the first reason it
// cannot, in the order the API server's conversion meets them.
Status CheckBuildable(const in::JSONSchemaProps& s) {
  // The node's own fields come before its branches, and the branches before additionalProperties,
  // items and properties. With an id inside an allOf branch and a $ref inside a property, the
  // caller hears about the id.
  ZZ_TRY(CheckSupportedFields(s));
  ZZ_TRY(CheckBuildableBranches(s));
  if (s.AdditionalProperties && s.AdditionalProperties->Schema) ZZ_TRY(CheckBuildable(*s.AdditionalProperties->Schema));
  if (s.XPreserveUnknownFields && !*s.XPreserveUnknownFields)
    return Error("internal error: 'x-kubernetes-preserve-unknown-fields' must be true or undefined");
  if (s.Items) {
    // Items with neither a schema nor an array pass; for a node of type array, InvariantsOfNode
    // then asks for the missing items.
    if (!s.Items->Schema && !s.Items->JSONSchemas.empty())
      return Error("OpenAPIV3Schema 'items' must be a schema, but is an array");
    if (s.Items->Schema) ZZ_TRY(CheckBuildable(*s.Items->Schema));
  }
  for (const auto& [k, c] : s.Properties) ZZ_TRY(CheckBuildable(c));
  return Ok();
}

// ---- branch nodes ----

// Whether a branch holds nothing but the given type.
bool OnlyType(const in::JSONSchemaProps& s, std::string_view type) {
  // Has to test every field a branch may carry: {type: integer} qualifies, {type: integer,
  // minimum: 0} does not. For required, properties and the list map keys, even a present but empty
  // value disqualifies. Fields that CheckSupportedFields rejects need no test, as such a schema
  // does not get this far.
  return s.Type == type && s.Description.empty() && s.Title.empty() && !s.Nullable && !s.Default &&
         !s.AdditionalProperties && s.Format.empty() && !s.Maximum && !s.ExclusiveMaximum && !s.Minimum &&
         !s.ExclusiveMinimum && !s.MaxLength && !s.MinLength && s.Pattern.empty() && !s.MaxItems && !s.MinItems &&
         !s.UniqueItems && !s.MultipleOf && s.Enum.empty() && !s.MaxProperties && !s.MinProperties &&
         s.Required.isNull() && s.AllOf.empty() && s.OneOf.empty() && s.AnyOf.empty() && !s.Not &&
         s.Properties.isNull() && !ItemSchema(s) && !PreservesUnknown(s) && !s.XEmbeddedResource && !s.XIntOrString &&
         s.XListMapKeys.isNull() && !s.XListType && !s.XMapType;
}

bool IntOrStringAnyOf(const List<in::JSONSchemaProps>& anyOf) {
  // The order counts: integer then string is recognised, string then integer is not. The test does
  // not look at x-kubernetes-int-or-string on the node itself.
  return anyOf.size() == 2 && OnlyType(anyOf[0], "integer") && OnlyType(anyOf[1], "string");
}

ZZ_NOINLINE void CheckPattern(const in::JSONSchemaProps& s, const FieldPath& q, FieldErrors& out) {
  // An empty pattern means that none was given.
  if (s.Pattern.empty()) return;
  if (auto re = CompilePattern(s.Pattern); !re.ok())
    out.push_back(InvalidError(q.Child("pattern"), strconv::Quote(s.Pattern),
                               "must be a valid regular expression, but isn't: " + re.error().message()));
}

// The two flags carry the int-or-string exemption: skipAnyOf leaves out the anyOf of s itself,
// skipAllOfAnyOf the anyOf inside its first allOf branch.
void ValidateNested(const in::JSONSchemaProps& s, bool skipAnyOf, bool skipAllOfAnyOf, const FieldPath& r, FieldErrors& out);

// The value-validation branches of a node and its pattern.
ZZ_NOINLINE void NestedBranch(const in::JSONSchemaProps& branch, bool skipAnyOf, const FieldPath& q, std::string_view name,
                              std::size_t i, bool indexed, FieldErrors& out) {
  // The third argument is false, so the exemption does not travel further down. The not keyword
  // holds a single schema, hence a path without an index; i is ignored then.
  ValidateNested(branch, skipAnyOf, false, indexed ? q.Child(name).Index(i) : q.Child(name), out);
}

// Used for ordinary nodes as well as for nodes inside branches, so patterns are checked in both
// through the one CheckPattern call at the end.
void ValidateValueValidation(const in::JSONSchemaProps& s, bool skipAnyOf, bool skipFirstAllOfAnyOf, const FieldPath& q,
                             FieldErrors& out) {
  // The integer and string branches of the exempt pattern carry a type, which ForbiddenInBranch
  // would report; skipping the whole list is what permits them.
  if (!skipAnyOf)
    for (std::size_t i = 0; i < s.AnyOf.size(); ++i) NestedBranch(s.AnyOf[i], false, q, "anyOf", i, true, out);
  // The exemption holds for the first allOf entry alone. For allOf [{anyOf: [integer, string]},
  // {pattern}], entry 0 is visited with skipAnyOf true, so its anyOf is passed over, and entry 1
  // is checked in full.
  for (std::size_t i = 0; i < s.AllOf.size(); ++i) NestedBranch(s.AllOf[i], skipFirstAllOfAnyOf && i == 0, q, "allOf", i, true, out);
  for (std::size_t i = 0; i < s.OneOf.size(); ++i) NestedBranch(s.OneOf[i], false, q, "oneOf", i, true, out);
  if (s.Not) NestedBranch(*s.Not, false, q, "not", 0, false, out);
  CheckPattern(s, q, out);
}

// What a node inside a value-validation branch may not hold.
ZZ_NOINLINE void ForbiddenInBranch(const in::JSONSchemaProps& s, const FieldPath& r, FieldErrors& out) {
  // Branches may narrow values but not define structure, so types, defaults, documentation and
  // most extensions belong on the node outside. The rules are independent of each other, and one
  // node can add several errors.
  if (!s.Type.empty()) out.push_back(ForbiddenError(r.Child("type"), "must be empty to be structural"));
  if (s.AdditionalProperties) out.push_back(ForbiddenError(r.Child("additionalProperties"), "must be undefined to be structural"));
  if (s.Default) out.push_back(ForbiddenError(r.Child("default"), "must be undefined to be structural"));
  if (!s.Title.empty()) out.push_back(ForbiddenError(r.Child("title"), "must be empty to be structural"));
  if (!s.Description.empty()) out.push_back(ForbiddenError(r.Child("description"), "must be empty to be structural"));
  if (s.Nullable) out.push_back(ForbiddenError(r.Child("nullable"), "must be false to be structural"));
  if (PreservesUnknown(s))
    out.push_back(ForbiddenError(r.Child("x-kubernetes-preserve-unknown-fields"), "must be false to be structural"));
  if (s.XEmbeddedResource)
    out.push_back(ForbiddenError(r.Child("x-kubernetes-embedded-resource"), "must be false to be structural"));
  if (s.XIntOrString) out.push_back(ForbiddenError(r.Child("x-kubernetes-int-or-string"), "must be false to be structural"));
  // An empty key list is let through here, while a present list type or map type is reported
  // whatever its value.
  if (!s.XListMapKeys.empty())
    out.push_back(ForbiddenError(r.Child("x-kubernetes-list-map-keys"), "must be empty to be structural"));
  if (s.XListType) out.push_back(ForbiddenError(r.Child("x-kubernetes-list-type"), "must be undefined to be structural"));
  if (s.XMapType) out.push_back(ForbiddenError(r.Child("x-kubernetes-map-type"), "must be undefined to be structural"));
  // Applies at every depth inside a branch, so a nested property that merely happens to hold a
  // metadata property is reported too.
  if (s.Properties.contains("metadata"))
    out.push_back(ForbiddenError(r.Child("properties").Key("metadata"), "must not be specified in a nested context"));
}

// A null key means the path has no key part, as for items. Otherwise it points at the map key of
// the caller's loop and is used only during the call.
ZZ_NOINLINE void NestedChild(const in::JSONSchemaProps& child, const FieldPath& r, std::string_view name, const std::string* key,
                             FieldErrors& out) {
  ValidateNested(child, false, false, key ? r.Child(name).Key(*key) : r.Child(name), out);
}

void ValidateNested(const in::JSONSchemaProps& s, bool skipAnyOf, bool skipAllOfAnyOf, const FieldPath& r, FieldErrors& out) {
  // Children of a branch node are branch nodes themselves, so the same prohibitions apply all the
  // way down. The schema under additionalProperties is not entered, because ForbiddenInBranch
  // rejects that keyword outright.
  ValidateValueValidation(s, skipAnyOf, skipAllOfAnyOf, r, out);
  if (const auto* item = ItemSchema(s)) NestedChild(*item, r, "items", nullptr, out);
  for (const auto& [k, c] : s.Properties) NestedChild(c, r, "properties", &k, out);
  ForbiddenInBranch(s, r, out);
}

// ---- invariants ----

// The root's metadata schema may only name name and generateName.
bool MetadataOnlyNames(const in::JSONSchemaProps& m) {
  // A metadata schema without properties is acceptable, for example a bare {type: object}.
  bool propsOk = m.Properties.empty();
  if (!propsOk) {
    bool name = m.Properties.contains("name"), gen = m.Properties.contains("generateName");
    // The size test rules out other names: {name} and {name, generateName} pass, while {name,
    // labels} has size 2 without generateName and fails.
    propsOk = (name && gen && m.Properties.size() == 2) || ((name || gen) && m.Properties.size() == 1);
  }
  // Type and default are left out on purpose of this comparison: InvariantsOfNode has its own rule
  // for the type, and the keyword walk forbids defaults below top-level metadata.
  return propsOk && m.Description.empty() && m.Title.empty() && !m.Nullable && !m.AdditionalProperties && !ItemSchema(m) &&
         !PreservesUnknown(m) && !m.XEmbeddedResource && !m.XIntOrString && m.XListMapKeys.isNull() && !m.XListType &&
         !m.XMapType && m.Format.empty() && !m.Maximum && !m.ExclusiveMaximum && !m.Minimum && !m.ExclusiveMinimum &&
         !m.MaxLength && !m.MinLength && m.Pattern.empty() && !m.MaxItems && !m.MinItems && !m.UniqueItems &&
         !m.MultipleOf && m.Enum.empty() && !m.MaxProperties && !m.MinProperties && m.Required.isNull() &&
         m.AllOf.empty() && m.OneOf.empty() && m.AnyOf.empty() && !m.Not;
}

// Declared ahead for the recursion through InvariantsOfChild, which is kept out of line so that
// building paths does not enlarge the recursive frame.
void ValidateInvariants(const in::JSONSchemaProps& s, Level lvl, const FieldPath& q, FieldErrors& out);

ZZ_NOINLINE void InvariantsOfChild(const in::JSONSchemaProps& child, Level lvl, const FieldPath& q, std::string_view name,
                                   const std::string* key, FieldErrors& out) {
  ValidateInvariants(child, lvl, key ? q.Child(name).Key(*key) : q.Child(name), out);
}

// The rules of one node, apart from its children.
ZZ_NOINLINE void InvariantsOfNode(const in::JSONSchemaProps& s, Level lvl, const FieldPath& q, FieldErrors& out) {
  // An array of schemas does not count as items here; only a single schema does.
  if (s.Type == "array" && !ItemSchema(s)) out.push_back(RequiredError(q.Child("items"), "must be specified"));
  if (s.AdditionalProperties && lvl == Level::Root)
    out.push_back(ForbiddenError(q.Child("additionalProperties"), "must not be used at the root"));
  const bool preserve = PreservesUnknown(s);
  // An int-or-string value is a scalar, so it can neither hold unknown fields nor be an embedded
  // object.
  if (s.XIntOrString && preserve)
    out.push_back(InvalidError(q.Child("x-kubernetes-preserve-unknown-fields"), "true", "must be false if x-kubernetes-int-or-string is true"));
  if (s.XIntOrString && s.XEmbeddedResource)
    out.push_back(InvalidError(q.Child("x-kubernetes-embedded-resource"), "true", "must be false if x-kubernetes-int-or-string is true"));

  // The root and embedded resources are whole Kubernetes objects, so in both kind, apiVersion and
  // metadata have fixed types.
  const bool checkMetadata = lvl == Level::Root || s.XEmbeddedResource;
  // Comes before the general rule for a missing type, so an embedded resource without a type gets
  // one required error and not two.
  if (s.XEmbeddedResource && s.Type != "object") {
    const std::string d = "must be object if x-kubernetes-embedded-resource is true";
    if (s.Type.empty()) out.push_back(RequiredError(q.Child("type"), d));
    else out.push_back(InvalidError(q.Child("type"), strconv::Quote(s.Type), d));
  } else if (s.Type.empty() && !s.XIntOrString && !preserve) {
    // Nodes marked int-or-string or preserve-unknown-fields may leave their type out; for the
    // others the wording follows the level.
    const char* d = lvl == Level::Root ? "must not be empty at the root"
                    : lvl == Level::Item ? "must not be empty for specified array items"
                                         : "must not be empty for specified object fields";
    out.push_back(RequiredError(q.Child("type"), d));
  }
  if (s.XEmbeddedResource && s.AdditionalProperties)
    out.push_back(ForbiddenError(q.Child("additionalProperties"), "must not be used if x-kubernetes-embedded-resource is set"));
  // Leaves an empty type to the rule above. A root that preserves unknown fields and has no type
  // therefore passes both.
  if (lvl == Level::Root && !s.Type.empty() && s.Type != "object")
    out.push_back(InvalidError(q.Child("type"), strconv::Quote(s.Type), "must be object at the root"));
  if (checkMetadata) {
    // Leaving out kind, apiVersion or metadata is fine; a declared one must have the right type,
    // and a declaration without a type fails as well.
    if (const auto* kind = s.Properties.find("kind"); kind && kind->Type != "string")
      out.push_back(
          InvalidError(q.Child("properties").Key("kind").Child("type"), strconv::Quote(kind->Type), "must be string"));
    if (const auto* av = s.Properties.find("apiVersion"); av && av->Type != "string")
      out.push_back(InvalidError(q.Child("properties").Key("apiVersion").Child("type"), strconv::Quote(av->Type),
                                 "must be string"));
    if (const auto* md = s.Properties.find("metadata"); md && md->Type != "object")
      out.push_back(InvalidError(q.Child("properties").Key("metadata").Child("type"), strconv::Quote(md->Type),
                                 "must be object"));
  }
  if (lvl == Level::Root) {
    // Holds for the root alone: the metadata of an embedded resource may describe further fields.
    if (const auto* md = s.Properties.find("metadata"); md && !MetadataOnlyNames(*md))
      out.push_back(ForbiddenError(q.Child("properties").Key("metadata"),
                                   "must not specify anything other than name and generateName, but metadata is implicitly specified"));
  }
  // Without properties and without preserved unknown fields, the schema would say nothing about
  // the content of the embedded object.
  if (s.XEmbeddedResource && !preserve && s.Properties.empty())
    out.push_back(RequiredError(q.Child("properties"),
                                "must not be empty if x-kubernetes-embedded-resource is true without x-kubernetes-preserve-unknown-fields"));
}

// The errors of one schema location are sorted afterwards, so the order in
// which the rules run does not show.
void ValidateInvariants(const in::JSONSchemaProps& s, Level lvl, const FieldPath& q, FieldErrors& out) {
  if (const auto* item = ItemSchema(s)) InvariantsOfChild(*item, Level::Item, q, "items", nullptr, out);
  for (const auto& [k, c] : s.Properties) InvariantsOfChild(c, Level::Field, q, "properties", &k, out);
  // Values of a map count as fields, so a missing type gets the wording for object fields.
  if (s.AdditionalProperties && s.AdditionalProperties->Schema)
    InvariantsOfChild(*s.AdditionalProperties->Schema, Level::Field, q, "additionalProperties", nullptr, out);
  // Both int-or-string forms are recognised on the node itself: the anyOf directly, or inside the
  // first allOf entry, which leaves room for more allOf entries.
  const bool skipAnyOf = IntOrStringAnyOf(s.AnyOf);
  // The emptiness test has to come first, since AllOf[0] does not exist in an empty list.
  const bool skipFirstAllOfAnyOf = !s.AllOf.empty() && IntOrStringAnyOf(s.AllOf[0].AnyOf);
  ValidateValueValidation(s, skipAnyOf, skipFirstAllOfAnyOf, q, out);
  InvariantsOfNode(s, lvl, q, out);
}

// ---- completeness ----

void NestedCompleteness(const in::JSONSchemaProps& v, const in::JSONSchemaProps* s, const FieldPath& sPath,
                        const FieldPath& vPath, FieldErrors& out);

// Here v is the side whose branches are read and s the structural node they must agree with; sPath
// and vPath are the paths of the two.
void BranchCompleteness(const in::JSONSchemaProps& v, const in::JSONSchemaProps* s, const FieldPath& sPath,
                        const FieldPath& vPath, FieldErrors& out) {
  if (!s) {
    out.push_back(RequiredError(sPath, "because it is defined in " + vPath.String()));
    return;
  }
  // A branch describes the same node as its parent, so s and sPath stay as they are and only vPath
  // moves on.
  if (v.Not) NestedCompleteness(*v.Not, s, sPath, vPath.Child("not"), out);
  for (std::size_t i = 0; i < v.AllOf.size(); ++i) NestedCompleteness(v.AllOf[i], s, sPath, vPath.Child("allOf").Index(i), out);
  for (std::size_t i = 0; i < v.AnyOf.size(); ++i) NestedCompleteness(v.AnyOf[i], s, sPath, vPath.Child("anyOf").Index(i), out);
  for (std::size_t i = 0; i < v.OneOf.size(); ++i) NestedCompleteness(v.OneOf[i], s, sPath, vPath.Child("oneOf").Index(i), out);
}

void NestedCompleteness(const in::JSONSchemaProps& v, const in::JSONSchemaProps* s, const FieldPath& sPath,
                        const FieldPath& vPath, FieldErrors& out) {
  // Reached with null when a branch describes items but the structural side has no single item
  // schema. The error is placed where the schema is missing and names the branch that calls for
  // it.
  if (!s) {
    out.push_back(RequiredError(sPath, "because it is defined in " + vPath.String()));
    return;
  }
  // Handles branches within the branch, which are compared with the same structural node.
  BranchCompleteness(v, s, sPath, vPath, out);
  // From here both sides step down together, so that equal positions are compared.
  if (const auto* vItem = ItemSchema(v)) NestedCompleteness(*vItem, ItemSchema(*s), sPath.Child("items"), vPath.Child("items"), out);
  for (const auto& [k, vf] : v.Properties) {
    const FieldPath sp = sPath.Child("properties").Key(k), vp = vPath.Child("properties").Key(k);
    if (const auto* sf = s->Properties.find(k)) {
      NestedCompleteness(vf, sf, sp, vp, out);
    } else {
      // Does not descend any further, so a missing field yields one error here however many
      // properties the branch lists below it. With foo in anyOf[0].properties but not in the
      // node's own properties, the error sits at the node's foo.
      out.push_back(RequiredError(sp, "because it is defined in " + vp.String()));
    }
  }
}

}  // namespace

Status ValidateStructural(const in::JSONSchemaProps& root, const FieldPath& path, FieldErrors& out) {
  // Must come first: the later rules rely on unsupported fields being gone, and returning here
  // leaves out untouched.
  ZZ_TRY(CheckBuildable(root));
  FieldErrors errs;
  ValidateInvariants(root, Level::Root, path, errs);
  // The root stands on both sides, because its branches may mention only fields that it specifies
  // outside them.
  BranchCompleteness(root, &root, path, path, errs);
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(errs.size());
  // Each text is built once and paired with its index, so the sort does not have to rebuild texts
  // or move whole errors.
  for (std::size_t i = 0; i < errs.size(); ++i) keys.emplace_back(errs[i].Text(), i);
  // Compares the text only; errors with equal text keep the order in which they were found.
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Every index occurs exactly once in keys, so no error is read after it has been moved from.
  for (const auto& [text, i] : keys) out.push_back(std::move(errs[i]));
  return Ok();
}

}  // namespace zuziradi::kube::validation
