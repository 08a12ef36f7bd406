// Checks of one OpenAPI v3 schema location of a CRD: the root restrictions,
// the walk over every node (keywords, defaults, x-kubernetes-* extensions)
// and, when required, the structural schema rules and default values.
#include <algorithm>
#include <set>

#include "kube/validation_internal.hpp"

namespace zuziradi::kube::validation {
namespace {

// What the walk carries down.
struct WalkContext {
  // Starts from the request options; on the way down it is only ever switched off, so a subtree
  // cannot regain defaults that an ancestor lost.
  bool allowDefaults = true;
  // Appended to "must not be set" after a space; when empty, the message stays bare.
  std::string disallowReason;
  // Set on entering metadata, kind or apiVersion of the root or of an embedded resource, and
  // inherited by everything below, since the helpers copy or pass on the context.
  bool insideResourceMeta = false;
};

bool Zero(const std::string& s) { return s.empty(); }
template <class T>
bool Zero(const std::optional<T>& v) { return !v.has_value(); }
// A list or map counts as unset only when it is null; one that is present but empty counts as set
// and so breaks the status rule.
template <class T>
bool Zero(const List<T>& v) { return v.isNull(); }
template <class T>
bool Zero(const Map<T>& v) { return v.isNull(); }
template <class T>
bool Zero(const Box<T>& v) { return !v.has_value(); }

// With the status subresource, the root may only use some fields. The
// fields are looked at in declaration order; the first one that breaks the
// rule is reported.
void ValidateStatusRoot(const in::JSONSchemaProps& s, const FieldPath& path, FieldErrors& out) {
  const std::string detail =
      "only [Description Type Format Title Maximum ExclusiveMaximum Minimum ExclusiveMinimum MaxLength MinLength "
      "Pattern MaxItems MinItems UniqueItems MultipleOf Required Items Properties ExternalDocs Example "
      "XPreserveUnknownFields] fields are allowed at the root of the schema if the status subresource is enabled";
  // The bad value is a dump of the whole root schema, not of the offending field. Every path calls
  // this at most once, so the function adds one error at the most.
  auto forbidden = [&] { out.push_back(InvalidError(path.Child("openAPIV3Schema"), DumpSchema(s), detail)); };
  // These three are tested before the type because the first offending field decides the message:
  // a root with both an id and type "string" gets the general error, not the one about the type.
  if (!Zero(s.ID) || !Zero(s.Schema) || !Zero(s.Ref)) return forbidden();
  // An empty type passes here. A wrong type ends the check, so a root with type "string" that is
  // also nullable yields the type error alone.
  if (!s.Type.empty() && s.Type != "object") {
    out.push_back(InvalidError(
        path.Child("openAPIV3Schema.type"), strconv::Quote(s.Type),
        "only \"object\" is allowed as the type at the root of the schema if the status subresource is enabled"));
    return;
  }
  // The remaining fields share one message, so a single condition is enough and their order among
  // themselves does not show.
  const bool disallowedSet = s.Nullable || !Zero(s.Default) || !Zero(s.Enum) || !Zero(s.MaxProperties) ||
                             !Zero(s.MinProperties) || !Zero(s.AllOf) || !Zero(s.OneOf) || !Zero(s.AnyOf) ||
                             !Zero(s.Not) || !Zero(s.AdditionalProperties) || !Zero(s.PatternProperties) ||
                             !Zero(s.Dependencies) || !Zero(s.AdditionalItems) || !Zero(s.Definitions) ||
                             s.XEmbeddedResource || s.XIntOrString || !Zero(s.XListMapKeys) || !Zero(s.XListType) ||
                             !Zero(s.XMapType);
  if (disallowedSet) forbidden();
}

// Declared ahead because the helpers below and Walk call each other.
void Walk(const in::JSONSchemaProps& s, const FieldPath& q, const WalkContext& ctx, bool isRoot, const Options& opts,
          FieldErrors& out);

// The keywords of one node: its type, default and the JSON schema keywords
// that CRDs do not support.
ZZ_NOINLINE void ValidateKeywords(const in::JSONSchemaProps& s, const FieldPath& q, const WalkContext& ctx, const Options& opts,
                      FieldErrors& out) {
  static const std::set<std::string, std::less<>> kTypes = {"array", "boolean", "integer", "number", "object", "string"};
  // A type of "null" gets two errors when this check is on: unsupported here, and forbidden
  // further down with the hint to use nullable.
  if (opts.requireValidPropertyType && !s.Type.empty() && !kTypes.count(s.Type))
    out.push_back(NotSupportedError(q.Child("type"), strconv::Quote(s.Type),
                                    {"array", "boolean", "integer", "number", "object", "string"}));
  // Reads the context and not opts, because the position in the schema can forbid a default that
  // the request version allows.
  if (s.Default && !ctx.allowDefaults) {
    std::string detail = "must not be set";
    if (!ctx.disallowReason.empty()) detail += " " + ctx.disallowReason;
    out.push_back(ForbiddenError(q.Child("default"), detail));
  }
  if (!s.ID.empty()) out.push_back(ForbiddenError(q.Child("id"), "id is not supported"));
  if (s.AdditionalItems) out.push_back(ForbiddenError(q.Child("additionalItems"), "additionalItems is not supported"));
  if (!s.PatternProperties.empty())
    out.push_back(ForbiddenError(q.Child("patternProperties"), "patternProperties is not supported"));
  if (!s.Definitions.empty()) out.push_back(ForbiddenError(q.Child("definitions"), "definitions is not supported"));
  // Tests for null, unlike patternProperties and definitions: a dependencies map that is present
  // but empty is still reported.
  if (!s.Dependencies.isNull()) out.push_back(ForbiddenError(q.Child("dependencies"), "dependencies is not supported"));
  if (s.Ref) out.push_back(ForbiddenError(q.Child("$ref"), "$ref is not supported"));
  if (s.Type == "null")
    out.push_back(ForbiddenError(q.Child("type"), "type cannot be set to null, use nullable as an alternative"));
  if (s.Items && !s.Items->JSONSchemas.empty())
    out.push_back(ForbiddenError(q.Child("items"), "items must be a schema object and not an array"));
  if (ctx.insideResourceMeta && s.XEmbeddedResource)
    out.push_back(ForbiddenError(q.Child("x-kubernetes-embedded-resource"), "must not be used inside of resource meta"));
  if (s.UniqueItems)
    out.push_back(ForbiddenError(q.Child("uniqueItems"),
                                 "uniqueItems cannot be set to true since the runtime complexity becomes quadratic"));
  // Next to properties, additionalProperties passes only as a plain true. The value false, or a
  // schema, is an error.
  if (s.AdditionalProperties && !s.Properties.empty() &&
      (!s.AdditionalProperties->Allows || s.AdditionalProperties->Schema))
    out.push_back(ForbiddenError(q.Child("additionalProperties"), "additionalProperties and properties are mutual exclusive"));
}

ZZ_NOINLINE void WalkAdditionalProperties(const in::JSONSchemaProps& child, const FieldPath& q, const WalkContext& ctx,
                                          const Options& opts, FieldErrors& out) {
  // Works on a copy, so the restriction reaches this subtree but not the siblings walked later.
  WalkContext sub = ctx;
  // Within resource metadata, free-form maps lose their defaults, while properties declared by
  // name keep whatever the context allows them.
  if (ctx.insideResourceMeta) {
    sub.allowDefaults = false;
    sub.disallowReason = "inside additionalProperties applying to object metadata";
  }
  Walk(child, q.Child("additionalProperties"), sub, false, opts, out);
}

// isRoot and embedded describe the parent node, not child: they tell whether k is a field of a
// whole Kubernetes object or just a property that happens to have that name.
ZZ_NOINLINE void WalkProperty(const in::JSONSchemaProps& child, const std::string& k, const FieldPath& q,
                              const WalkContext& ctx, bool isRoot, bool embedded, const Options& opts, FieldErrors& out) {
  WalkContext sub = ctx;
  if ((isRoot || embedded) && (k == "metadata" || k == "kind" || k == "apiVersion")) {
    sub.insideResourceMeta = true;
    // At the root the three fields lose their defaults too: a default under metadata is answered
    // with "must not be set in top-level metadata", which replaces the reason from the request
    // options. In an embedded resource, defaults stay as the context has them.
    if (isRoot) {
      sub.allowDefaults = false;
      sub.disallowReason = "in top-level " + k;
    }
  }
  Walk(child, q.Child("properties").Key(k), sub, false, opts, out);
}

ZZ_NOINLINE void WalkList(const List<in::JSONSchemaProps>& list, const FieldPath& q, std::string_view name,
                          const WalkContext& ctx, const Options& opts, FieldErrors& out) {
  // Passes isRoot as false even for branches of the root, so a metadata property inside a root
  // allOf is not treated as top-level metadata. The context itself goes down unchanged.
  for (std::size_t i = 0; i < list.size(); ++i) Walk(list[i], q.Child(name).Index(i), ctx, false, opts, out);
}

ZZ_NOINLINE void WalkNamed(const in::JSONSchemaProps& child, const FieldPath& q, std::string_view name,
                           const WalkContext& ctx, const Options& opts, FieldErrors& out) {
  Walk(child, q.Child(name), ctx, false, opts, out);
}

ZZ_NOINLINE void WalkKeyed(const in::JSONSchemaProps& child, const FieldPath& q, std::string_view name, std::string_view key,
                           const WalkContext& ctx, const Options& opts, FieldErrors& out) {
  Walk(child, q.Child(name).Key(key), ctx, false, opts, out);
}

// The walk into every sub-schema of a node.
void WalkChildren(const in::JSONSchemaProps& s, const FieldPath& q, const WalkContext& ctx, bool isRoot,
                  const Options& opts, FieldErrors& out) {
  // The order of these steps is the order of the errors, as the walk's findings are not sorted.
  // Schemas under additionalItems and patternProperties are not entered; ValidateKeywords already
  // forbids both keywords on the node that holds them.
  if (s.AdditionalProperties && s.AdditionalProperties->Schema)
    WalkAdditionalProperties(*s.AdditionalProperties->Schema, q, ctx, opts, out);
  for (const auto& [k, child] : s.Properties) WalkProperty(child, k, q, ctx, isRoot, s.XEmbeddedResource, opts, out);
  if (s.Not) WalkNamed(*s.Not, q, "not", ctx, opts, out);
  WalkList(s.AllOf, q, "allOf", ctx, opts, out);
  WalkList(s.OneOf, q, "oneOf", ctx, opts, out);
  WalkList(s.AnyOf, q, "anyOf", ctx, opts, out);
  for (const auto& [k, child] : s.Definitions) WalkKeyed(child, q, "definitions", k, ctx, opts, out);
  if (s.Items) {
    if (s.Items->Schema) WalkNamed(*s.Items->Schema, q, "items", ctx, opts, out);
    WalkList(s.Items->JSONSchemas, q, "items", ctx, opts, out);
  }
  // A dependency may be a plain list of property names; without a schema there is nothing to walk
  // into.
  for (const auto& [k, dep] : s.Dependencies)
    if (dep.Schema) WalkKeyed(*dep.Schema, q, "dependencies", k, ctx, opts, out);
}

// The x-kubernetes-* extensions of one node.
ZZ_NOINLINE void ValidateExtensions(const in::JSONSchemaProps& s, const FieldPath& q, const Options& opts, FieldErrors& out) {
  // Unset and true both pass; only an explicit false is an error.
  if (s.XPreserveUnknownFields && !*s.XPreserveUnknownFields)
    out.push_back(InvalidError(q.Child("x-kubernetes-preserve-unknown-fields"), "false", "must be true or undefined"));
  // A missing type is reported as required and a wrong one as invalid; the list type check below
  // makes the same distinction.
  if (s.XMapType && s.Type != "object") {
    const std::string d = "must be object if x-kubernetes-map-type is specified";
    if (s.Type.empty()) out.push_back(RequiredError(q.Child("type"), d));
    else out.push_back(InvalidError(q.Child("type"), strconv::Quote(s.Type), d));
  }
  if (s.XMapType && *s.XMapType != "atomic" && *s.XMapType != "granular")
    out.push_back(
        NotSupportedError(q.Child("x-kubernetes-map-type"), strconv::Quote(*s.XMapType), {"atomic", "granular"}));
  // Null both when items is absent and when it is an array of schemas; the map rules below look at
  // s.Items as well to tell the two apart.
  const in::JSONSchemaProps* item = s.Items && s.Items->Schema ? s.Items->Schema.get() : nullptr;
  if (s.XListType && s.Type != "array") {
    const std::string d = "must be array if x-kubernetes-list-type is specified";
    if (s.Type.empty()) out.push_back(RequiredError(q.Child("type"), d));
    else out.push_back(InvalidError(q.Child("type"), strconv::Quote(s.Type), d));
  } else if (opts.requireAtomicSetType && s.XListType && *s.XListType == "set" && item) {
    // Set members are compared as whole values, so a member that is itself a list or object has to
    // be atomic. Scalar items match neither branch below and need nothing.
    const std::string d = "must be atomic as item of a list with x-kubernetes-list-type=set";
    const std::string itemListType = item->XListType ? strconv::Quote(*item->XListType) : "\"null\"";
    if (item->Type == "array") {
      // An array item without a list type passes, because Kubernetes treats such lists as atomic.
      if (item->XListType && *item->XListType != "atomic")
        out.push_back(InvalidError(q.Child("items").Child("x-kubernetes-list-type"), itemListType, d));
    } else if (item->Type == "object") {
      // An object item has to say atomic itself: a missing map type fails just like granular,
      // which is the Kubernetes default for objects.
      if (!item->XMapType || *item->XMapType != "atomic")
        out.push_back(InvalidError(q.Child("items").Child("x-kubernetes-map-type"), itemListType, d));
    }
  }
  if (s.XListType && *s.XListType != "atomic" && *s.XListType != "set" && *s.XListType != "map")
    out.push_back(
        NotSupportedError(q.Child("x-kubernetes-list-type"), strconv::Quote(*s.XListType), {"atomic", "set", "map"}));
  if (!s.XListMapKeys.empty()) {
    const std::string d = "must be map if x-kubernetes-list-map-keys is non-empty";
    // Keys without a list type make the type required; keys with atomic or set make it invalid.
    // Together with the next block this ties the two together: keys need a map list, and a map
    // list needs keys.
    if (!s.XListType) out.push_back(RequiredError(q.Child("x-kubernetes-list-type"), d));
    else if (*s.XListType != "map")
      out.push_back(InvalidError(q.Child("x-kubernetes-list-type"), strconv::Quote(*s.XListType), d));
  }
  if (s.XListType && *s.XListType == "map") {
    if (s.XListMapKeys.empty())
      out.push_back(RequiredError(q.Child("x-kubernetes-list-map-keys"), "must not be empty if x-kubernetes-list-type is map"));
    if (!s.Items) out.push_back(RequiredError(q.Child("items"), "must have a schema if x-kubernetes-list-type is map"));
    // Reached with items present but without a single schema, so it cannot fire together with the
    // missing items error above.
    if (s.Items && !item)
      out.push_back(InvalidError(q.Child("items"), DumpPropsOrArray(*s.Items),
                                 "must only have a single schema if x-kubernetes-list-type is map"));
    // An item without a type fails here too, since the empty string is not "object".
    if (item && item->Type != "object")
      out.push_back(InvalidError(q.Child("items").Child("type"), strconv::Quote(item->Type),
                                 "must be object if parent array's x-kubernetes-list-type is map"));
    // Keys can be looked up only in the properties of an object item; other item types were
    // reported just above.
    if (item && item->Type == "object") {
      std::set<std::string, std::less<>> seen;
      for (const auto& k : s.XListMapKeys) {
        if (const auto* prop = item->Properties.find(k)) {
          if (prop->Type == "array" || prop->Type == "object")
            out.push_back(InvalidError(q.Child("items").Child("properties").Key(k).Child("type"),
                                       strconv::Quote(item->Type),
                                       "must be a scalar type if parent array's x-kubernetes-list-type is map"));
        } else {
          out.push_back(InvalidError(q.Child("x-kubernetes-list-map-keys"), DumpStrings(s.XListMapKeys),
                                     "entries must all be names of item properties"));
        }
        // Fires once per repetition. With keys [a, a] where the item has no property a, the result
        // is two missing-property errors and one duplicate error.
        if (!seen.insert(k).second)
          out.push_back(InvalidError(q.Child("x-kubernetes-list-map-keys"), DumpStrings(s.XListMapKeys),
                                     "must not contain duplicate entries"));
      }
    }
  }
  // A second group of rules that depends on the request version. It works on the item schema, so a
  // list without a single item schema is skipped here.
  if (opts.requireMapListKeysMapSetValidation && item && s.XListType && (*s.XListType == "set" || *s.XListType == "map")) {
    if (item->Nullable)
      out.push_back(ForbiddenError(q.Child("items").Child("nullable"), "cannot be nullable when x-kubernetes-list-type is " + *s.XListType));
    if (*s.XListType == "map") {
      // The views point into item->Required, which outlives this set.
      std::set<std::string_view> required(item->Required.begin(), item->Required.end());
      for (const auto& k : s.XListMapKeys) {
        const auto* prop = item->Properties.find(k);
        // A key that names no property has no nullability or default to check; for an object item
        // it was reported above.
        if (!prop) continue;
        const FieldPath pp = q.Child("items").Child("properties").Key(k);
        // Every element must end up with a value for each key. With keys [port, protocol] and
        // required [port], protocol passes only if it has a default.
        if (!required.count(k) && !prop->Default)
          out.push_back(RequiredError(pp.Child("default"),
                                      "this property is in x-kubernetes-list-map-keys, so it must have a default or be a required property"));
        if (prop->Nullable)
          out.push_back(ForbiddenError(pp.Child("nullable"), "this property is in x-kubernetes-list-map-keys, so it cannot be nullable"));
      }
    }
  }
}

void Walk(const in::JSONSchemaProps& s, const FieldPath& q, const WalkContext& ctx, bool isRoot, const Options& opts,
          FieldErrors& out) {
  // A node's keyword errors come before those of its descendants and its extension errors after
  // them. Keep the checks in their own functions, since this function and WalkChildren are on the
  // stack once per nesting level.
  ValidateKeywords(s, q, ctx, opts, out);
  WalkChildren(s, q, ctx, isRoot, opts, out);
  ValidateExtensions(s, q, opts, out);
}

}  // namespace

void ValidateSchemaLocation(const in::CustomResourceValidation& validation, const FieldPath& path, bool statusEnabled,
                            const Options& opts, FieldErrors& out) {
  // A location without a schema adds no errors.
  if (!validation.OpenAPIV3Schema) return;
  const in::JSONSchemaProps& root = *validation.OpenAPIV3Schema;
  // Errors are gathered apart from out, which may already hold errors from elsewhere: whether this
  // location has findings of its own decides below if a build failure is reported.
  FieldErrors local;
  if (statusEnabled) ValidateStatusRoot(root, path, local);
  if (root.Nullable) local.push_back(ForbiddenError(path.Child("openAPIV3Schema.nullable"), "nullable cannot be true at the root"));
  WalkContext ctx;
  ctx.allowDefaults = opts.allowDefaults;
  // Serves as the initial reason; top-level fields and metadata maps replace it with their own.
  ctx.disallowReason = opts.disallowDefaultsReason;
  const FieldPath s = path.Child("openAPIV3Schema");
  // The one call with isRoot set to true; the helpers pass false for every child.
  Walk(root, s, ctx, true, opts, local);
  if (opts.requireStructuralSchema) {
    FieldErrors structural;
    if (auto built = ValidateStructural(root, s, structural); !built.ok()) {
      // The API server reports a schema it cannot build only when nothing
      // else was found.
      if (local.empty()) local.push_back(InvalidError(s, strconv::Quote(""), built.error().message()));
    } else if (!structural.empty()) {
      // Already sorted by text, and placed after the walk's errors, which keep their walk order.
      local.insert(local.end(), structural.begin(), structural.end());
    } else {
      // Defaults are checked against the schema only once it has no structural errors. Errors
      // found by the walk alone do not prevent this.
      ValidateDefaults(root, s, opts, local);
    }
  }
  out.insert(out.end(), std::make_move_iterator(local.begin()), std::make_move_iterator(local.end()));
}

}  // namespace zuziradi::kube::validation
