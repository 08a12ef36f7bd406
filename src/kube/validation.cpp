// CustomResourceDefinition validation: object metadata, spec, status, API
// approval and preserveUnknownFields. Schemas: validation_schema.cpp.
#include "kube/validation.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "gostd/fmt.hpp"
#include "gostd/unicode.hpp"
#include "gostd/url.hpp"
#include "gostd/utf8.hpp"
#include "kube/semantic_equal.hpp"
#include "kube/validation_internal.hpp"

namespace zuziradi::kube {
namespace validation {
namespace {

// Relaxes the checks for the exact string "v1beta1"; any other version, "v1" or an empty string
// alike, keeps the defaults of Options. The result is a starting point: ValidateSpec may turn
// requireStructuralSchema back on for a v1beta1 request, while v1Request decides about the last
// checks of ValidateCustomResourceDefinition.
Options OptionsFor(std::string_view requestVersion) {
  Options o;
  if (requestVersion == "v1beta1") {
    o.allowDefaults = false;
    o.disallowDefaultsReason =
        "(cannot set default values in apiextensions.k8s.io/v1beta1 CRDs, must use apiextensions.k8s.io/v1)";
    o.requireOpenAPISchema = false;
    o.requireValidPropertyType = false;
    o.requireStructuralSchema = false;
    o.v1Request = false;
  }
  return o;
}

// ---- metadata ----

std::string MaskTrailingDash(std::string_view name) {
  // A generateName is a prefix that gets a suffix later, so a dash at its end is acceptable. The
  // dash and the character before it give way to one "a": "foo-" is checked as "foa". A lone "-"
  // stays as it is.
  if (name.size() > 1 && name.back() == '-') return std::string(name.substr(0, name.size() - 2)) + "a";
  return std::string(name);
}

// Errors carry the path of the whole list, without an index, so two references with the same
// problem can yield equal errors. controllerName and haveController last across the loop to find a
// second controller.
void ValidateOwnerReferences(const List<OwnerReference>& refs, const FieldPath& path, FieldErrors& out) {
  std::string controllerName;
  bool haveController = false;
  for (const auto& ref : refs) {
    std::string group, version;
    bool parsed = true;
    // Splits the API version the way Go's ParseGroupVersion does: "apps/v1" gives group "apps" and
    // version "v1", while "v1" gives an empty group. An empty string, "/" and a text with two or
    // more slashes leave version empty and are reported just below.
    if (!ref.APIVersion.empty() && ref.APIVersion != "/") {
      auto n = std::count(ref.APIVersion.begin(), ref.APIVersion.end(), '/');
      if (n == 0) {
        version = ref.APIVersion;
      } else if (n == 1) {
        auto s = ref.APIVersion.find('/');
        group = ref.APIVersion.substr(0, s);
        version = ref.APIVersion.substr(s + 1);
      } else {
        parsed = false;
      }
    }
    if (!parsed) group.clear();
    if (version.empty())
      out.push_back(
          InvalidError(path.Child("apiVersion"), strconv::Quote(ref.APIVersion), "version must not be empty"));
    if (ref.Kind.empty())
      out.push_back(InvalidError(path.Child("kind"), strconv::Quote(ref.Kind), "kind must not be empty"));
    if (ref.Name.empty())
      out.push_back(InvalidError(path.Child("name"), strconv::Quote(ref.Name), "name must not be empty"));
    if (ref.UID.empty())
      out.push_back(InvalidError(path.Child("uid"), strconv::Quote(ref.UID), "uid must not be empty"));
    // Only the core group is meant: an Event of a named group has a non-empty group and passes.
    if (group.empty() && version == "v1" && ref.Kind == "Event")
      out.push_back(InvalidError(path, DumpOwnerReference(ref), "/v1, Kind=Event is disallowed from being an owner"));
    if (ref.Controller && *ref.Controller) {
      // The first controller stays the point of comparison: with controllers a, b and c, b and c
      // are each reported against a. If the remembered name is empty, which was already reported
      // above, the next controller takes its place instead.
      if (haveController && !controllerName.empty()) {
        out.push_back(
            InvalidError(path, DumpOwnerReferences(refs),
                         "Only one reference can have Controller set to true. Found \"true\" in references for " +
                             controllerName + " and " + ref.Name));
      } else {
        controllerName = ref.Name;
        haveController = true;
      }
    }
  }
}

// The runes of s that unicode.IsPrint rejects, at their byte offsets.
template <class F>
void ForEachNonPrintable(std::string_view s, const F& f) {
  for (std::size_t i = 0; i < s.size();) {
    // i is a byte offset and moves by the encoded length of each rune, so the position handed to
    // the callback counts bytes: a control character after one two-byte letter is at 2. The
    // callback returns false to end the scan.
    const auto [r, size] = gostd::utf8::DecodeRune(s.substr(i));
    if (!gostd::unicode::IsPrint(r)) {
      if (!f(r, i)) return;
    }
    i += static_cast<std::size_t>(size);
  }
}

// Entries are checked independently, each under its own index. Operation is mandatory, whereas an
// empty FieldsType is accepted. The limits on Manager and Subresource count bytes and are
// inclusive, so a manager of exactly 128 bytes passes.
void ValidateManagedFields(const List<ManagedFieldsEntry>& entries, const FieldPath& path, FieldErrors& out) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    const FieldPath ep = path.Index(i);
    if (e.Operation != "Apply" && e.Operation != "Update")
      out.push_back(InvalidError(ep.Child("operation"), strconv::Quote(e.Operation), "must be `Apply` or `Update`"));
    if (!e.FieldsType.empty() && e.FieldsType != "FieldsV1")
      out.push_back(InvalidError(ep.Child("fieldsType"), strconv::Quote(e.FieldsType), "must be `FieldsV1`"));
    if (e.Manager.size() > 128) out.push_back(TooLongError(ep.Child("manager"), 128));
    ForEachNonPrintable(e.Manager, [&](char32_t r, std::size_t at) {
      out.push_back(
          InvalidError(ep.Child("manager"), strconv::Quote(e.Manager),
                       gostd::fmt::Sprintf("invalid character %#U (at position %d)", gostd::fmt::Arg::Rune(r), at)));
      // Going on reports each unprintable character as its own error, unlike the deprecation
      // warning, which stops at the first.
      return true;
    });
    if (e.Subresource.size() > 256) out.push_back(TooLongError(ep.Child("subresource"), 256));
  }
}

void ValidateMetadata(const in::CustomResourceDefinition& crd, FieldErrors& out) {
  const ObjectMeta& m = crd.Metadata;
  const FieldPath path("metadata");
  // The object's name is fixed by the spec: plural "widgets" in group "example.com" requires
  // "widgets.example.com".
  const std::string required = crd.Spec.Names.Plural + "." + crd.Spec.Group;
  // Shared by generateName and name. The mask applies to the DNS check alone; the comparison with
  // the required name uses the text as written, so a prefix ending in a dash still fails it. Each
  // message becomes an error of its own.
  auto nameMessages = [&](std::string_view name, bool prefix) {
    auto msgs = IsDNS1123Subdomain(prefix ? MaskTrailingDash(name) : std::string(name));
    if (name != required) msgs.push_back("must be spec.names.plural+\".\"+spec.group");
    return msgs;
  };
  if (!m.GenerateName.empty()) {
    for (auto& msg : nameMessages(m.GenerateName, true))
      out.push_back(InvalidError(path.Child("generateName"), strconv::Quote(m.GenerateName), msg));
  }
  // An empty name is reported even when generateName is set, since nothing here makes a name from
  // the prefix.
  if (m.Name.empty()) {
    out.push_back(RequiredError(path.Child("name"), "name or generateName is required"));
  } else {
    for (auto& msg : nameMessages(m.Name, false))
      out.push_back(InvalidError(path.Child("name"), strconv::Quote(m.Name), msg));
  }
  // The namespace of this cluster-scoped object is ignored, as the API
  // server clears it.
  if (!m.ClusterName.empty()) {
    for (auto& msg : IsDNS1035Label(m.ClusterName))
      out.push_back(InvalidError(path.Child("clusterName"), strconv::Quote(m.ClusterName), msg));
  }
  if (m.Generation < 0)
    out.push_back(InvalidError(path.Child("generation"), std::to_string(m.Generation), "must be greater than or equal to 0"));
  for (const auto& [k, v] : m.Labels) {
    for (auto& msg : IsQualifiedName(k)) out.push_back(InvalidError(path.Child("labels"), strconv::Quote(k), msg));
    for (auto& msg : IsValidLabelValue(v)) out.push_back(InvalidError(path.Child("labels"), strconv::Quote(v), msg));
  }
  std::size_t total = 0;
  for (const auto& [k, v] : m.Annotations) {
    // Keys are checked in lower case but quoted as written, so the case of a letter is no reason
    // for an error here, unlike for label keys above.
    for (auto& msg : IsQualifiedName(strings::ToLower(k)))
      out.push_back(InvalidError(path.Child("annotations"), strconv::Quote(k), msg));
    // The limit applies to the keys and values of all annotations together, in bytes. A total of
    // exactly 262144 passes.
    total += k.size() + v.size();
  }
  if (total > 262144) out.push_back(TooLongError(path.Child("annotations"), 262144));
  ValidateOwnerReferences(m.OwnerReferences, path.Child("ownerReferences"), out);
  // The conflict can be seen only after the whole list is read, because the two finalizers may
  // stand in either order; it is reported once, with the full list as the value.
  bool orphan = false, foreground = false;
  for (const auto& f : m.Finalizers) {
    for (auto& msg : IsQualifiedName(f)) out.push_back(InvalidError(path.Child("finalizers"), strconv::Quote(f), msg));
    orphan |= f == "orphan";
    foreground |= f == "foregroundDeletion";
  }
  if (orphan && foreground)
    out.push_back(InvalidError(path.Child("finalizers"), DumpStrings(m.Finalizers),
                               "finalizer orphan and foregroundDeletion cannot be both set"));
  ValidateManagedFields(m.ManagedFields, path.Child("managedFields"), out);
}

// ---- names ----

void ValidateNames(const in::CustomResourceDefinitionNames& n, const FieldPath& p, FieldErrors& out) {
  // An empty name is skipped because this function also checks status.acceptedNames, where names
  // may be missing; ValidateSpecNames reports the missing ones of the spec. All messages about one
  // name are joined into a single error.
  auto plain = [&](const std::string& v, std::string_view field) {
    if (v.empty()) return;
    auto errs = IsDNS1035Label(v);
    if (!errs.empty()) out.push_back(InvalidError(p.Child(field), strconv::Quote(v), strings::Join(errs, ",")));
  };
  auto mixed = [&](const std::string& v, std::string_view field) {
    if (v.empty()) return;
    // The label check takes lower case only, so "CronTab" is tested as "crontab", while the error
    // quotes the original.
    auto errs = IsDNS1035Label(strings::ToLower(v));
    if (!errs.empty())
      out.push_back(InvalidError(p.Child(field), strconv::Quote(v),
                                 "may have mixed case, but should otherwise match: " + strings::Join(errs, ",")));
  };
  plain(n.Plural, "plural");
  plain(n.Singular, "singular");
  mixed(n.Kind, "kind");
  mixed(n.ListKind, "listKind");
  // List items get no exemption for being empty, unlike the four single names, so an empty short
  // name or category goes through the label check.
  for (std::size_t i = 0; i < n.ShortNames.size(); ++i) {
    auto errs = IsDNS1035Label(n.ShortNames[i]);
    if (!errs.empty())
      out.push_back(
          InvalidError(p.Child("shortNames").Index(i), strconv::Quote(n.ShortNames[i]), strings::Join(errs, ",")));
  }
  // The comparison is exact, so names that differ in case alone pass, and two empty names are left
  // out.
  if (!n.Kind.empty() && n.Kind == n.ListKind)
    out.push_back(
        InvalidError(p.Child("listKind"), strconv::Quote(n.ListKind), "kind and listKind may not be the same"));
  for (std::size_t i = 0; i < n.Categories.size(); ++i) {
    auto errs = IsDNS1035Label(n.Categories[i]);
    if (!errs.empty())
      out.push_back(
          InvalidError(p.Child("categories").Index(i), strconv::Quote(n.Categories[i]), strings::Join(errs, ",")));
  }
}

// ---- versions, subresources, columns ----

void ValidateDeprecationWarning(bool deprecated, const std::optional<std::string>& warning, const FieldPath& p,
                                FieldErrors& out) {
  // An absent warning needs no check, but an empty one is a set value and is reported. On a
  // version that is not deprecated the warning is wrong as a whole, so its contents are not
  // examined.
  if (!warning) return;
  const std::string& w = *warning;
  if (!deprecated) {
    out.push_back(InvalidError(p, strconv::Quote(w), "can only be set for deprecated versions"));
    return;
  }
  // size() counts bytes, so 129 two-byte letters, 258 bytes in all, are over the limit.
  if (w.size() > 256) out.push_back(InvalidError(p, strconv::Quote(w), "must be <= 256 characters long"));
  if (w.empty()) out.push_back(InvalidError(p, strconv::Quote(w), "must not be an empty string"));
  ForEachNonPrintable(w, [&](char32_t, std::size_t at) {
    out.push_back(InvalidError(
        p, strconv::Quote(w),
        "must only contain printable UTF-8 characters; non-printable character found at index " + std::to_string(at)));
    return false;
  });
  // The scan above cannot find broken encoding: as in Go, an invalid byte decodes to U+FFFD, which
  // counts as printable. That is why the whole string is checked again.
  if (!gostd::utf8::ValidString(w))
    out.push_back(InvalidError(p, strconv::Quote(w), "must only contain printable UTF-8 characters"));
}

// The error of a path that is not a simple JSON path, if any.
std::optional<FieldError> SimpleJSONPathError(const std::string& s, const FieldPath& p) {
  // Gives at most one error, and nullopt for an acceptable path. The empty case must come first
  // because the next line reads s[0]. Past the leading dot the path is not examined; callers add
  // their own prefix rules.
  if (s.empty()) return InvalidError(p, strconv::Quote(s), "must not be empty");
  if (s[0] != '.') return InvalidError(p, strconv::Quote(s), "must be a simple json path starting with .");
  return std::nullopt;
}

void ValidateSubresources(const std::optional<in::CustomResourceSubresources>& sub, const FieldPath& p, FieldErrors& out) {
  // Only the scale subresource has contents to check; status alone passes.
  if (!sub || !sub->Scale) return;
  const auto& scale = *sub->Scale;
  // Reports the first problem of a mandatory path: missing, then no leading dot, then the wrong
  // prefix. The prefix ends in a dot, so ".spec.replicas" passes and a bare ".spec" does not.
  auto replicas = [&](const std::string& v, std::string_view field, std::string_view prefix, std::string_view detail) {
    const FieldPath fp = p.Child(field);
    if (v.empty()) {
      out.push_back(RequiredError(fp, ""));
    } else if (auto err = SimpleJSONPathError(v, fp)) {
      out.push_back(std::move(*err));
    } else if (!strings::HasPrefix(v, prefix)) {
      out.push_back(InvalidError(fp, strconv::Quote(v), std::string(detail)));
    }
  };
  replicas(scale.SpecReplicasPath, "scale.specReplicasPath", ".spec.", "should be a json path under .spec");
  replicas(scale.StatusReplicasPath, "scale.statusReplicasPath", ".status.", "should be a json path under .status");
  // The selector path is optional, so an absent and an empty one are both accepted. A set one may
  // lie under either part of the object.
  if (scale.LabelSelectorPath && !scale.LabelSelectorPath->empty()) {
    const std::string& v = *scale.LabelSelectorPath;
    const FieldPath fp = p.Child("scale.labelSelectorPath");
    if (auto err = SimpleJSONPathError(v, fp)) {
      out.push_back(std::move(*err));
    } else if (!strings::HasPrefix(v, ".spec.") && !strings::HasPrefix(v, ".status.")) {
      out.push_back(InvalidError(fp, strconv::Quote(v), "should be a json path under either .spec or .status"));
    }
  }
}

// Name, type and JSONPath are mandatory, format is optional. type and JSONPath yield at most one
// error each: the missing value, or else the wrong one. The texts of the messages repeat the
// contents of kTypes and kFormats, so a change to a set needs the same change in its message.
void ValidateColumn(const in::CustomResourceColumnDefinition& c, const FieldPath& p, FieldErrors& out) {
  static const std::set<std::string, std::less<>> kTypes = {"boolean", "date", "integer", "number", "string"};
  static const std::set<std::string, std::less<>> kFormats = {"byte",  "date",  "date-time", "double",
                                                              "float", "int32", "int64",     "password"};
  if (c.Name.empty()) out.push_back(RequiredError(p.Child("name"), ""));
  const std::string typeDetail = "must be one of boolean,date,integer,number,string";
  if (c.Type.empty()) {
    out.push_back(RequiredError(p.Child("type"), typeDetail));
  } else if (!kTypes.count(c.Type)) {
    out.push_back(InvalidError(p.Child("type"), strconv::Quote(c.Type), typeDetail));
  }
  if (!c.Format.empty() && !kFormats.count(c.Format))
    out.push_back(InvalidError(p.Child("format"), strconv::Quote(c.Format),
                               "must be one of byte,date,date-time,double,float,int32,int64,password"));
  if (c.JSONPath.empty()) {
    out.push_back(RequiredError(p.Child("JSONPath"), ""));
  } else if (auto err = SimpleJSONPathError(c.JSONPath, p.Child("JSONPath"))) {
    out.push_back(std::move(*err));
  }
}

void ValidateColumns(const List<in::CustomResourceColumnDefinition>& cols, const FieldPath& p, FieldErrors& out) {
  for (std::size_t i = 0; i < cols.size(); ++i) ValidateColumn(cols[i], p.Index(i), out);
}

// ---- conversion ----

void ValidateWebhookURL(const std::string& raw, const FieldPath& p, FieldErrors& out) {
  const std::string form = "; desired format: https://host[/path]";
  // A text that does not parse has no parts to look at, so that error stands alone. The checks
  // after it are independent: a URL with scheme http, a user, a query and a fragment gives four
  // errors.
  auto parsed = gostd::url::Parse(raw);
  if (!parsed.ok()) {
    out.push_back(RequiredError(p, "url must be a valid URL: " + parsed.error().message() + form));
    return;
  }
  const gostd::url::URL& u = *parsed;
  if (u.scheme != "https")
    out.push_back(InvalidError(p, strconv::Quote(u.scheme), "'https' is the only allowed URL scheme" + form));
  if (u.host.empty()) out.push_back(InvalidError(p, strconv::Quote(u.host), "host must be provided" + form));
  if (u.user) {
    out.push_back(InvalidError(p, strconv::Quote(u.user->String()), "user information is not permitted in the URL"));
  }
  if (!u.fragment.empty())
    out.push_back(InvalidError(p, strconv::Quote(u.fragment), "fragments are not permitted in the URL"));
  if (!u.rawQuery.empty())
    out.push_back(InvalidError(p, strconv::Quote(u.rawQuery), "query parameters are not permitted in the URL"));
}

// Name, namespace and port are checked first and do not stop one another; the rest of the function
// deals with the optional path and returns early when there is nothing more to say about it.
void ValidateWebhookService(const in::ServiceReference& s, const FieldPath& p, FieldErrors& out) {
  if (s.Name.empty()) out.push_back(RequiredError(p.Child("name"), "service name is required"));
  if (s.Namespace.empty()) out.push_back(RequiredError(p.Child("namespace"), "service namespace is required"));
  if (s.Port < 1 || s.Port > 65535)
    out.push_back(InvalidError(p.Child("port"), std::to_string(s.Port),
                              "port is not valid: must be between 1 and 65535, inclusive"));
  if (!s.Path) return;
  const std::string& path = *s.Path;
  const FieldPath pp = p.Child("path");
  // Both mean the root and have no segments. Leaving here also guarantees a non-empty path for the
  // substr(1) below.
  if (path.empty() || path == "/") return;
  if (path == "//") {
    out.push_back(InvalidError(pp, strconv::Quote(path), "segment[0] may not be empty"));
    return;
  }
  if (!strings::HasPrefix(path, "/")) out.push_back(InvalidError(pp, strconv::Quote(path), "must start with a '/'"));
  // Drops the first character and one closing slash before splitting: "/a/b/" gives the segments
  // "a" and "b", and "/a//b" has an empty segment[1]. A path without the leading slash also loses
  // its first character, so "foo/bar" is split into "oo" and "bar" after its own error.
  const auto steps = strings::Split(strings::TrimSuffix(std::string_view(path).substr(1), "/"), "/");
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const std::string segment = "segment[" + std::to_string(k) + "]";
    if (steps[k].empty()) {
      out.push_back(InvalidError(pp, strconv::Quote(path), segment + " may not be empty"));
      continue;
    }
    for (auto& m : IsDNS1123Subdomain(steps[k]))
      out.push_back(InvalidError(pp, strconv::Quote(path), segment + ": " + m));
  }
}

void ValidateReviewVersions(const List<std::string>& versions, const FieldPath& p, FieldErrors& out) {
  if (versions.empty()) {
    out.push_back(RequiredError(p, ""));
    return;
  }
  std::set<std::string, std::less<>> seen;
  bool accepted = false;
  for (std::size_t i = 0; i < versions.size(); ++i) {
    const auto& v = versions[i];
    // A repeated version gets just the duplicate error and skips the label check, which its first
    // occurrence has had. For "v2", "v2" the result is a duplicate at index 1 and, after the loop,
    // the missing accepted version.
    if (!seen.insert(v).second) {
      out.push_back(InvalidError(p.Index(i), strconv::Quote(v), "duplicate version"));
      continue;
    }
    for (auto& m : IsDNS1035Label(v)) out.push_back(InvalidError(p.Index(i), strconv::Quote(v), m));
    // One known version is enough; others may stand beside it.
    accepted |= v == "v1" || v == "v1beta1";
  }
  if (!accepted) out.push_back(InvalidError(p, DumpStrings(versions), "must include at least one of v1, v1beta1"));
}

void ValidateConversion(const std::optional<in::CustomResourceConversion>& conv, const FieldPath& p, FieldErrors& out) {
  if (!conv) return;
  if (conv->Strategy.empty()) {
    out.push_back(RequiredError(p.Child("strategy"), ""));
  } else if (conv->Strategy != "None" && conv->Strategy != "Webhook") {
    out.push_back(NotSupportedError(p.Child("strategy"), strconv::Quote(conv->Strategy), {"None", "Webhook"}));
  }
  const FieldPath cc = p.Child("webhookClientConfig");
  // A missing or unsupported strategy takes the else branch, like "None": webhook settings given
  // with it are reported as forbidden in addition to the strategy itself.
  if (conv->Strategy == "Webhook") {
    if (!conv->WebhookClientConfig) {
      out.push_back(RequiredError(cc, "required when strategy is set to Webhook"));
    } else {
      const auto& c = *conv->WebhookClientConfig;
      // Equal answers mean both are set or neither is. Past this test exactly one is present, so
      // the branches below can dereference it.
      if (c.URL.has_value() == c.Service.has_value()) {
        out.push_back(RequiredError(cc, "exactly one of url or service is required"));
      } else if (c.URL) {
        ValidateWebhookURL(*c.URL, cc.Child("url"), out);
      } else {
        ValidateWebhookService(*c.Service, cc.Child("service"), out);
      }
    }
    ValidateReviewVersions(conv->ConversionReviewVersions, p.Child("conversionReviewVersions"), out);
  } else {
    if (conv->WebhookClientConfig) out.push_back(ForbiddenError(cc, "should not be set when strategy is not set to Webhook"));
    if (!conv->ConversionReviewVersions.empty())
      out.push_back(ForbiddenError(p.Child("conversionReviewVersions"), "should not be set when strategy is not set to Webhook"));
  }
}

// ---- spec ----

bool HasStatus(const std::optional<in::CustomResourceSubresources>& s) { return s && s->Status.has_value(); }

// True as soon as pred accepts a node of the top-level schema or of a version's schema. The
// optional and the box inside it are both tested first, since a validation may be present without
// a schema.
bool AnySpecSchemaNode(const in::CustomResourceDefinitionSpec& spec, const auto& pred) {
  if (spec.Validation && spec.Validation->OpenAPIV3Schema && AnySchemaNode(*spec.Validation->OpenAPIV3Schema, pred))
    return true;
  for (const auto& v : spec.Versions)
    if (v.Schema && v.Schema->OpenAPIV3Schema && AnySchemaNode(*v.Schema->OpenAPIV3Schema, pred)) return true;
  return false;
}

// preserveUnknownFields as the checks read it: unset counts as true where
// defaults and conversion need pruning, and as false where pruning asks for
// schemas.
bool PreserveUnknownFieldsUnsetOrTrue(const in::CustomResourceDefinitionSpec& spec) {
  return !spec.PreserveUnknownFields || *spec.PreserveUnknownFields;
}

// An unset value satisfies both this and PreserveUnknownFieldsUnsetOrTrue. A spec that leaves it
// open therefore has to meet the demands of pruning and may not use what needs pruning.
bool PreserveUnknownFieldsUnsetOrFalse(const in::CustomResourceDefinitionSpec& spec) {
  return !spec.PreserveUnknownFields || !*spec.PreserveUnknownFields;
}

bool HasDefault(const in::JSONSchemaProps& s) { return s.Default.has_value(); }

bool UsesKubernetesExtension(const in::JSONSchemaProps& s) {
  // For the optional members being set is what counts, so an explicit false in
  // XPreserveUnknownFields is a use of the extension too.
  return s.XEmbeddedResource || s.XPreserveUnknownFields.has_value() || s.XIntOrString || !s.XListMapKeys.empty() ||
         s.XListType.has_value();
}

// Each test presumes the one before it, so a group yields one error at most. "example" is a valid
// subdomain and fails on the missing dot alone.
void ValidateGroup(const std::string& group, const FieldPath& p, FieldErrors& out) {
  if (group.empty()) {
    out.push_back(RequiredError(p, ""));
  } else if (auto errs = IsDNS1123Subdomain(group); !errs.empty()) {
    out.push_back(InvalidError(p, strconv::Quote(group), strings::Join(errs, ",")));
  } else if (!strings::Contains(group, ".")) {
    out.push_back(InvalidError(p, strconv::Quote(group), "should be a domain with at least one dot"));
  }
}

void ValidateScope(const std::string& scope, const FieldPath& p, FieldErrors& out) {
  if (scope.empty()) {
    out.push_back(RequiredError(p, ""));
  } else if (scope != "Cluster" && scope != "Namespaced") {
    out.push_back(NotSupportedError(p, strconv::Quote(scope), {"Cluster", "Namespaced"}));
  }
}

// Without a top-level schema, every version needs one: always for v1
// requests, and for the served versions when unknown fields are pruned.
void ValidateSchemasPresent(const in::CustomResourceDefinitionSpec& spec, const Options& opts, const FieldPath& p,
                            FieldErrors& out) {
  if (spec.Validation && spec.Validation->OpenAPIV3Schema) return;
  // The versions need no schema only if both reasons are absent: the request does not demand one,
  // and preserveUnknownFields is explicitly true.
  if (!opts.requireOpenAPISchema && !PreserveUnknownFieldsUnsetOrFalse(spec)) return;
  for (std::size_t i = 0; i < spec.Versions.size(); ++i) {
    const auto& v = spec.Versions[i];
    if (v.Schema && v.Schema->OpenAPIV3Schema) continue;
    const FieldPath sp = p.Child("versions").Index(i).Child("schema").Child("openAPIV3Schema");
    if (opts.requireOpenAPISchema) {
      out.push_back(RequiredError(sp, "schemas are required"));
    } else if (v.Served) {
      out.push_back(RequiredError(sp, "because otherwise all fields are pruned"));
    }
  }
}

// Whether the status subresource is enabled for the version with this name.
bool StatusEnabledFor(const in::CustomResourceDefinitionSpec& spec, bool perVersionSubresources,
                      std::string_view name) {
  // Once any version has subresources of its own, the top-level ones no longer count: a version
  // without them then has no status, even if spec.subresources enables it. Versions with the same
  // name all get the answer of the first.
  if (!perVersionSubresources) return HasStatus(spec.Subresources);
  for (const auto& w : spec.Versions)
    if (w.Name == name) return HasStatus(w.Subresources);
  return false;
}

bool AnyPerVersionSubresources(const in::CustomResourceDefinitionSpec& spec) {
  for (const auto& v : spec.Versions)
    if (v.Subresources) return true;
  return false;
}

// The checks of each entry of spec.versions.
void ValidateVersionEntries(const in::CustomResourceDefinitionSpec& spec, const Options& opts, const FieldPath& p,
                            FieldErrors& out) {
  // Worked out once for the whole list, because one version's entry changes how the status of the
  // others is decided.
  const bool perVersionSubresources = AnyPerVersionSubresources(spec);
  for (std::size_t i = 0; i < spec.Versions.size(); ++i) {
    const auto& v = spec.Versions[i];
    const FieldPath vp = p.Index(i);
    if (auto errs = IsDNS1035Label(v.Name); !errs.empty())
      out.push_back(InvalidError(vp.Child("name"), strconv::Quote(v.Name), strings::Join(errs, ",")));
    ValidateDeprecationWarning(v.Deprecated, v.DeprecationWarning, vp.Child("deprecationWarning"), out);
    if (v.Schema)
      ValidateSchemaLocation(*v.Schema, vp.Child("schema"), StatusEnabledFor(spec, perVersionSubresources, v.Name),
                             opts, out);
    ValidateSubresources(v.Subresources, vp.Child("subresources"), out);
    ValidateColumns(v.AdditionalPrinterColumns, vp.Child("additionalPrinterColumns"), out);
  }
}

// Schemas, subresources and printer columns are set either at the top level
// or per version.
void ValidateTopLevelOrPerVersion(const in::CustomResourceDefinitionSpec& spec, const FieldPath& p, FieldErrors& out) {
  // One version with its own value is enough for a conflict with the top level. The two sides need
  // not differ, and what they contain is not looked at.
  bool perVersionSchema = false, perVersionColumns = false;
  for (const auto& v : spec.Versions) {
    perVersionSchema |= v.Schema.has_value();
    perVersionColumns |= !v.AdditionalPrinterColumns.empty();
  }
  if (spec.Validation && perVersionSchema)
    out.push_back(ForbiddenError(p.Child("validation"), "top-level and per-version schemas are mutually exclusive"));
  if (spec.Subresources && AnyPerVersionSubresources(spec))
    out.push_back(ForbiddenError(p.Child("subresources"), "top-level and per-version subresources are mutually exclusive"));
  if (!spec.AdditionalPrinterColumns.empty() && perVersionColumns)
    out.push_back(ForbiddenError(p.Child("additionalPrinterColumns"),
                                 "top-level and per-version additionalPrinterColumns are mutually exclusive"));
}

// Per-version values that are the same in every version belong at the top
// level; the list of versions needs unique names and one storage version.
void ValidateVersionList(const List<in::CustomResourceDefinitionVersion>& vs, const FieldPath& p, FieldErrors& out) {
  // The three flags start as true, so an empty list would be reported as identical without this
  // test.
  if (!vs.empty()) {
    bool sameSchema = true, sameSub = true, sameCols = true;
    for (const auto& v : vs) {
      // The value has to be present as well as equal, because SemanticEqual takes two absent
      // values as equal; otherwise versions with no schema at all would be reported. A single
      // version equals itself, so with one version a per-version schema is reported too. The next
      // two flags follow the same rule, with an empty column list counting as absent.
      sameSchema = sameSchema && v.Schema && SemanticEqual(v.Schema, vs[0].Schema);
      sameSub = sameSub && v.Subresources && SemanticEqual(v.Subresources, vs[0].Subresources);
      sameCols = sameCols && !v.AdditionalPrinterColumns.empty() &&
                 SemanticEqual(v.AdditionalPrinterColumns, vs[0].AdditionalPrinterColumns);
    }
    if (sameSchema)
      out.push_back(InvalidError(
          p, DumpVersions(vs),
          "per-version schemas may not all be set to identical values (top-level validation should be used instead)"));
    if (sameSub)
      out.push_back(InvalidError(p, DumpVersions(vs),
                                 "per-version subresources may not all be set to identical values (top-level "
                                 "subresources should be used instead)"));
    if (sameCols)
      out.push_back(
          InvalidError(p, DumpVersions(vs),
                       "per-version additionalPrinterColumns may not all be set to identical values (top-level "
                       "additionalPrinterColumns should be used instead)"));
  }
  // The views point into the names held by vs, which outlives the set.
  std::set<std::string_view> names;
  bool uniqueNames = true;
  int storageCount = 0;
  for (const auto& v : vs) {
    // insert runs for each version, and a single repeat makes the result false for good, so any
    // number of repeats gives one error.
    uniqueNames &= names.insert(v.Name).second;
    if (v.Storage) ++storageCount;
  }
  if (!uniqueNames) out.push_back(InvalidError(p, DumpVersions(vs), "must contain unique version names"));
  // This also covers an empty list, whose count is zero.
  if (storageCount != 1)
    out.push_back(InvalidError(p, DumpVersions(vs), "must have exactly one version marked as storage version"));
}

// spec.version, when set, names the first of spec.versions.
void ValidateSpecVersion(const in::CustomResourceDefinitionSpec& spec, const FieldPath& p, FieldErrors& out) {
  if (spec.Version.empty()) return;
  if (auto errs = IsDNS1035Label(spec.Version); !errs.empty())
    out.push_back(InvalidError(p, strconv::Quote(spec.Version), strings::Join(errs, ",")));
  // Independent of the label check above, so a malformed version that also differs from the first
  // entry gets both errors. Without spec.versions there is nothing to match.
  if (!spec.Versions.empty() && spec.Versions[0].Name != spec.Version)
    out.push_back(InvalidError(p, strconv::Quote(spec.Version), "must match the first version in spec.versions"));
}

void ValidateSpecNames(const in::CustomResourceDefinitionNames& names, const FieldPath& p, FieldErrors& out) {
  if (names.Plural.empty()) out.push_back(RequiredError(p.Child("plural"), ""));
  if (names.Singular.empty()) out.push_back(RequiredError(p.Child("singular"), ""));
  if (names.Kind.empty()) out.push_back(RequiredError(p.Child("kind"), ""));
  if (names.ListKind.empty()) out.push_back(RequiredError(p.Child("listKind"), ""));
  // The missing names were reported above; this call skips the empty ones and checks the form of
  // the rest, so no name is reported twice for being absent.
  ValidateNames(names, p, out);
}

// The top-level schema: the status subresource counts as enabled when any
// version enables it.
void ValidateTopLevelSchema(const in::CustomResourceDefinitionSpec& spec, const Options& opts, const FieldPath& p,
                            FieldErrors& out) {
  if (!spec.Validation) return;
  // A top-level schema has no version of its own to ask, so one status subresource anywhere is
  // enough to count.
  bool anyStatus = HasStatus(spec.Subresources);
  for (const auto& v : spec.Versions) anyStatus |= HasStatus(v.Subresources);
  ValidateSchemaLocation(*spec.Validation, p, anyStatus, opts, out);
}

// Takes opts by value because it raises requireStructuralSchema as it learns about the spec,
// without touching the caller's options. The flag only ever goes from false to true, and this has
// to be finished before ValidateVersionEntries and ValidateTopLevelSchema, which hand opts on to
// the schema checks.
void ValidateSpec(const in::CustomResourceDefinitionSpec& spec, Options opts, FieldErrors& out) {
  const FieldPath p("spec");
  ValidateGroup(spec.Group, p.Child("group"), out);
  ValidateScope(spec.Scope, p.Child("scope"), out);
  // Pruning unknown fields, defaulting and the x-kubernetes-* extensions
  // each need structural schemas; defaults also need pruning.
  if (PreserveUnknownFieldsUnsetOrFalse(spec)) opts.requireStructuralSchema = true;
  ValidateSchemasPresent(spec, opts, p, out);
  // Skipped when defaults are not allowed at all, as for v1beta1 requests. Otherwise one default
  // anywhere in the spec demands that preserveUnknownFields is explicitly false; leaving it unset
  // is reported as well.
  if (opts.allowDefaults && AnySpecSchemaNode(spec, HasDefault)) {
    opts.requireStructuralSchema = true;
    if (PreserveUnknownFieldsUnsetOrTrue(spec))
      out.push_back(InvalidError(p.Child("preserveUnknownFields"), "true",
                                 "must be false in order to use defaults in the schema"));
  }
  if (AnySpecSchemaNode(spec, UsesKubernetesExtension)) opts.requireStructuralSchema = true;

  ValidateVersionEntries(spec, opts, p.Child("versions"), out);
  ValidateTopLevelOrPerVersion(spec, p, out);
  ValidateVersionList(spec.Versions, p.Child("versions"), out);
  ValidateSpecVersion(spec, p.Child("version"), out);
  ValidateSpecNames(spec.Names, p.Child("names"), out);
  ValidateTopLevelSchema(spec, opts, p.Child("validation"), out);
  ValidateSubresources(spec.Subresources, p.Child("subresources"), out);
  ValidateColumns(spec.AdditionalPrinterColumns, p.Child("additionalPrinterColumns"), out);
  // An empty strategy differs from "None" too, so it is reported here when unknown fields may be
  // preserved, and again as missing by ValidateConversion.
  if (spec.Conversion && spec.Conversion->Strategy != "None" && PreserveUnknownFieldsUnsetOrTrue(spec))
    out.push_back(InvalidError(p.Child("conversion").Child("strategy"), strconv::Quote(spec.Conversion->Strategy),
                               "must be None if spec.preserveUnknownFields is true"));
  ValidateConversion(spec.Conversion, p.Child("conversion"), out);
}

// ---- status, approval ----

void ValidateStoredVersions(const in::CustomResourceDefinition& crd, FieldErrors& out) {
  const FieldPath p = FieldPath("status").Child("storedVersions");
  const auto& stored = crd.Status.StoredVersions;
  if (stored.empty()) {
    out.push_back(InvalidError(p, DumpStrings(stored), "must have at least one stored version"));
    return;
  }
  std::map<std::string, std::size_t, std::less<>> index;
  // Maps each stored name to its position; a repeated name keeps the last one, so "v1", "v2", "v1"
  // puts v1 at 2.
  for (std::size_t i = 0; i < stored.size(); ++i) index[stored[i]] = i;
  for (const auto& v : crd.Spec.Versions) {
    auto it = index.find(v.Name);
    if (v.Storage && it == index.end())
      out.push_back(InvalidError(p, DumpVersion(v), "must have the storage version " + v.Name));
    // Names that the spec knows are taken out, so what remains after the loop is stored but no
    // longer in spec.versions.
    if (it != index.end()) index.erase(it);
  }
  std::vector<std::pair<std::size_t, std::string>> left;
  for (const auto& [name, i] : index) left.emplace_back(i, name);
  // The map yields names alphabetically; sorting by position restores the order of the list. With
  // "v3", "v2", "v1" stored and only v1 in the spec, v3 is reported at index 0 and then v2 at
  // index 1.
  std::sort(left.begin(), left.end());
  for (const auto& [i, name] : left)
    out.push_back(InvalidError(p.Index(i), strconv::Quote(name), "must appear in spec.versions"));
}

void ValidateAPIApproval(const in::CustomResourceDefinition& crd, FieldErrors& out) {
  const std::string& g = crd.Spec.Group;
  // The suffixes start with a dot, so "batch.k8s.io" is protected and "myk8s.io" is not. Other
  // groups need no approval.
  if (!(g == "k8s.io" || strings::HasSuffix(g, ".k8s.io") || g == "kubernetes.io" ||
        strings::HasSuffix(g, ".kubernetes.io")))
    return;
  const std::string key = "api-approved.kubernetes.io";
  const FieldPath p = FieldPath("metadata").Child("annotations").Key(key);
  const std::string* a = crd.Metadata.Annotations.find(key);
  // find gives a null pointer for a missing key, and a missing annotation is treated like an empty
  // one.
  const std::string value = a ? *a : "";
  if (value.empty()) {
    out.push_back(RequiredError(p, "protected groups must have approval annotation \"api-approved.kubernetes.io\", see "
                                   "https://github.com/kubernetes/enhancements/pull/1111"));
    return;
  }
  if (strings::HasPrefix(value, "unapproved")) return;
  // Parsing alone is not enough: a bare path such as "/approved" is a valid request URI but has
  // neither scheme nor host, so it is reported below.
  if (auto u = gostd::url::ParseRequestURI(value); u.ok() && !u->scheme.empty() && !u->host.empty()) return;
  out.push_back(InvalidError(
      p, strconv::Quote(value),
      "protected groups must have approval annotation \"api-approved.kubernetes.io\" with either a "
      "URL or a reason starting with \"unapproved\", see https://github.com/kubernetes/enhancements/pull/1111"));
}

}  // namespace
}  // namespace validation

// Collects all problems instead of stopping at the first; an empty result means that the
// definition passed. The errors come in the order of the calls, which AggregateText keeps, so
// moving a call changes the text that is shown.
std::vector<FieldError> ValidateCustomResourceDefinition(const internal::CustomResourceDefinition& crd,
                                                         std::string_view requestVersion) {
  using namespace validation;
  const Options opts = OptionsFor(requestVersion);
  FieldErrors out;
  ValidateMetadata(crd, out);
  ValidateSpec(crd.Spec, opts, out);
  // The same rules as for spec.names, but without the demand that the names are present.
  ValidateNames(crd.Status.AcceptedNames, FieldPath("status").Child("acceptedNames"), out);
  ValidateStoredVersions(crd, out);
  if (opts.v1Request) {
    ValidateAPIApproval(crd, out);
    // Only an explicit true is refused here; an unset value passes this check.
    if (crd.Spec.PreserveUnknownFields && *crd.Spec.PreserveUnknownFields)
      out.push_back(InvalidError(FieldPath("spec").Child("preserveUnknownFields"), "true",
                                 "cannot set to true, set x-preserve-unknown-fields to true in spec.versions[*].schema instead"));
  }
  return out;
}

}  // namespace zuziradi::kube
