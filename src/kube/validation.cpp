// CustomResourceDefinition validation: object metadata, spec, status, API
// approval and preserveUnknownFields. Schemas: validation_schema.cpp.
#include "kube/validation.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "kube/semantic_equal.hpp"
#include "kube/validation_internal.hpp"
#include "kube/validation_url.hpp"

namespace zuziradi::kube {
namespace validation {
namespace {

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
  if (name.size() > 1 && name.back() == '-') return std::string(name.substr(0, name.size() - 2)) + "a";
  return std::string(name);
}

void ValidateMetadata(const in::CustomResourceDefinition& crd, FieldErrors& out) {
  const ObjectMeta& m = crd.Metadata;
  const FieldPath path("metadata");
  const std::string required = crd.Spec.Names.Plural + "." + crd.Spec.Group;
  auto nameMessages = [&](std::string_view name, bool prefix) {
    auto msgs = IsDNS1123Subdomain(prefix ? MaskTrailingDash(name) : std::string(name));
    if (name != required) msgs.push_back("must be spec.names.plural+\".\"+spec.group");
    return msgs;
  };
  if (!m.GenerateName.empty()) {
    for (auto& msg : nameMessages(m.GenerateName, true))
      out.push_back(InvalidError(path.Child("generateName"), GoQuote(m.GenerateName), msg));
  }
  if (m.Name.empty()) {
    out.push_back(RequiredError(path.Child("name"), "name or generateName is required"));
  } else {
    for (auto& msg : nameMessages(m.Name, false)) out.push_back(InvalidError(path.Child("name"), GoQuote(m.Name), msg));
  }
  // The namespace of this cluster-scoped object is ignored, as the API
  // server clears it.
  if (!m.ClusterName.empty()) {
    for (auto& msg : IsDNS1035Label(m.ClusterName))
      out.push_back(InvalidError(path.Child("clusterName"), GoQuote(m.ClusterName), msg));
  }
  if (m.Generation < 0)
    out.push_back(InvalidError(path.Child("generation"), std::to_string(m.Generation), "must be greater than or equal to 0"));
  for (const auto& [k, v] : m.Labels) {
    for (auto& msg : IsQualifiedName(k)) out.push_back(InvalidError(path.Child("labels"), GoQuote(k), msg));
    for (auto& msg : IsValidLabelValue(v)) out.push_back(InvalidError(path.Child("labels"), GoQuote(v), msg));
  }
  std::size_t total = 0;
  for (const auto& [k, v] : m.Annotations) {
    for (auto& msg : IsQualifiedName(AsciiLower(k))) out.push_back(InvalidError(path.Child("annotations"), GoQuote(k), msg));
    total += k.size() + v.size();
  }
  if (total > 262144) out.push_back(TooLongError(path.Child("annotations"), 262144));
  // Owner references.
  std::string controllerName;
  bool haveController = false;
  for (const auto& ref : m.OwnerReferences) {
    const FieldPath rp = path.Child("ownerReferences");
    std::string group, version;
    bool parsed = true;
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
    if (version.empty()) out.push_back(InvalidError(rp.Child("apiVersion"), GoQuote(ref.APIVersion), "version must not be empty"));
    if (ref.Kind.empty()) out.push_back(InvalidError(rp.Child("kind"), GoQuote(ref.Kind), "kind must not be empty"));
    if (ref.Name.empty()) out.push_back(InvalidError(rp.Child("name"), GoQuote(ref.Name), "name must not be empty"));
    if (ref.UID.empty()) out.push_back(InvalidError(rp.Child("uid"), GoQuote(ref.UID), "uid must not be empty"));
    if (group.empty() && version == "v1" && ref.Kind == "Event")
      out.push_back(InvalidError(rp, DumpOwnerReference(ref), "/v1, Kind=Event is disallowed from being an owner"));
    if (ref.Controller && *ref.Controller) {
      if (haveController && !controllerName.empty()) {
        out.push_back(InvalidError(rp, DumpOwnerReferences(m.OwnerReferences),
                                   "Only one reference can have Controller set to true. Found \"true\" in references for " +
                                       controllerName + " and " + ref.Name));
      } else {
        controllerName = ref.Name;
        haveController = true;
      }
    }
  }
  bool orphan = false, foreground = false;
  for (const auto& f : m.Finalizers) {
    for (auto& msg : IsQualifiedName(f)) out.push_back(InvalidError(path.Child("finalizers"), GoQuote(f), msg));
    orphan |= f == "orphan";
    foreground |= f == "foregroundDeletion";
  }
  if (orphan && foreground)
    out.push_back(InvalidError(path.Child("finalizers"), DumpStrings(m.Finalizers),
                               "finalizer orphan and foregroundDeletion cannot be both set"));
  for (std::size_t i = 0; i < m.ManagedFields.size(); ++i) {
    const auto& e = m.ManagedFields[i];
    const FieldPath ep = path.Child("managedFields").Index(i);
    if (e.Operation != "Apply" && e.Operation != "Update")
      out.push_back(InvalidError(ep.Child("operation"), GoQuote(e.Operation), "must be `Apply` or `Update`"));
    if (!e.FieldsType.empty() && e.FieldsType != "FieldsV1")
      out.push_back(InvalidError(ep.Child("fieldsType"), GoQuote(e.FieldsType), "must be `FieldsV1`"));
    if (e.Manager.size() > 128) out.push_back(TooLongError(ep.Child("manager"), 128));
    for (std::size_t k = 0; k < e.Manager.size();) {
      std::size_t w;
      char32_t r = DecodeRune(e.Manager, k, w);
      if (!GoIsPrint(r)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(r));
        out.push_back(InvalidError(ep.Child("manager"), GoQuote(e.Manager),
                                   std::string("invalid character ") + buf + " (at position " + std::to_string(k) + ")"));
      }
      k += w;
    }
    if (e.Subresource.size() > 256) out.push_back(TooLongError(ep.Child("subresource"), 256));
  }
}

// ---- names ----

void ValidateNames(const in::CustomResourceDefinitionNames& n, const FieldPath& p, FieldErrors& out) {
  auto plain = [&](const std::string& v, std::string_view field) {
    if (v.empty()) return;
    auto errs = IsDNS1035Label(v);
    if (!errs.empty()) out.push_back(InvalidError(p.Child(field), GoQuote(v), Join(errs, ",")));
  };
  auto mixed = [&](const std::string& v, std::string_view field) {
    if (v.empty()) return;
    auto errs = IsDNS1035Label(AsciiLower(v));
    if (!errs.empty())
      out.push_back(InvalidError(p.Child(field), GoQuote(v), "may have mixed case, but should otherwise match: " + Join(errs, ",")));
  };
  plain(n.Plural, "plural");
  plain(n.Singular, "singular");
  mixed(n.Kind, "kind");
  mixed(n.ListKind, "listKind");
  for (std::size_t i = 0; i < n.ShortNames.size(); ++i) {
    auto errs = IsDNS1035Label(n.ShortNames[i]);
    if (!errs.empty()) out.push_back(InvalidError(p.Child("shortNames").Index(i), GoQuote(n.ShortNames[i]), Join(errs, ",")));
  }
  if (!n.Kind.empty() && n.Kind == n.ListKind)
    out.push_back(InvalidError(p.Child("listKind"), GoQuote(n.ListKind), "kind and listKind may not be the same"));
  for (std::size_t i = 0; i < n.Categories.size(); ++i) {
    auto errs = IsDNS1035Label(n.Categories[i]);
    if (!errs.empty()) out.push_back(InvalidError(p.Child("categories").Index(i), GoQuote(n.Categories[i]), Join(errs, ",")));
  }
}

// ---- versions, subresources, columns ----

void ValidateDeprecationWarning(bool deprecated, const std::optional<std::string>& warning, const FieldPath& p,
                                FieldErrors& out) {
  if (!warning) return;
  const std::string& w = *warning;
  if (!deprecated) {
    out.push_back(InvalidError(p, GoQuote(w), "can only be set for deprecated versions"));
    return;
  }
  if (w.size() > 256) out.push_back(InvalidError(p, GoQuote(w), "must be <= 256 characters long"));
  if (w.empty()) out.push_back(InvalidError(p, GoQuote(w), "must not be an empty string"));
  bool valid = true;
  for (std::size_t i = 0; i < w.size();) {
    std::size_t width;
    char32_t r = DecodeRune(w, i, width);
    if (r == 0xFFFD && width == 1 && static_cast<unsigned char>(w[i]) >= 0x80) valid = false;
    i += width;
  }
  for (std::size_t i = 0; i < w.size();) {
    std::size_t width;
    char32_t r = DecodeRune(w, i, width);
    if (!GoIsPrint(r)) {
      out.push_back(InvalidError(p, GoQuote(w),
                                 "must only contain printable UTF-8 characters; non-printable character found at index " +
                                     std::to_string(i)));
      break;
    }
    i += width;
  }
  if (!valid) out.push_back(InvalidError(p, GoQuote(w), "must only contain printable UTF-8 characters"));
}

// Errors of a simple JSON path, or none.
bool CheckSimpleJSONPath(const std::string& s, const FieldPath& p, FieldErrors& out) {
  if (s.empty()) {
    out.push_back(InvalidError(p, GoQuote(s), "must not be empty"));
    return false;
  }
  if (s[0] != '.') {
    out.push_back(InvalidError(p, GoQuote(s), "must be a simple json path starting with ."));
    return false;
  }
  return true;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

void ValidateSubresources(const std::optional<in::CustomResourceSubresources>& sub, const FieldPath& p, FieldErrors& out) {
  if (!sub || !sub->Scale) return;
  const auto& scale = *sub->Scale;
  auto replicas = [&](const std::string& v, std::string_view field, std::string_view prefix, std::string_view detail) {
    const FieldPath fp = p.Child(field);
    if (v.empty()) {
      out.push_back(RequiredError(fp, ""));
    } else if (CheckSimpleJSONPath(v, fp, out) && !StartsWith(v, prefix)) {
      out.push_back(InvalidError(fp, GoQuote(v), std::string(detail)));
    }
  };
  replicas(scale.SpecReplicasPath, "scale.specReplicasPath", ".spec.", "should be a json path under .spec");
  replicas(scale.StatusReplicasPath, "scale.statusReplicasPath", ".status.", "should be a json path under .status");
  if (scale.LabelSelectorPath && !scale.LabelSelectorPath->empty()) {
    const std::string& v = *scale.LabelSelectorPath;
    const FieldPath fp = p.Child("scale.labelSelectorPath");
    if (CheckSimpleJSONPath(v, fp, out) && !StartsWith(v, ".spec.") && !StartsWith(v, ".status."))
      out.push_back(InvalidError(fp, GoQuote(v), "should be a json path under either .spec or .status"));
  }
}

void ValidateColumn(const in::CustomResourceColumnDefinition& c, const FieldPath& p, FieldErrors& out) {
  static const std::set<std::string, std::less<>> kTypes = {"boolean", "date", "integer", "number", "string"};
  static const std::set<std::string, std::less<>> kFormats = {"byte",  "date",  "date-time", "double",
                                                              "float", "int32", "int64",     "password"};
  if (c.Name.empty()) out.push_back(RequiredError(p.Child("name"), ""));
  const std::string typeDetail = "must be one of boolean,date,integer,number,string";
  if (c.Type.empty()) {
    out.push_back(RequiredError(p.Child("type"), typeDetail));
  } else if (!kTypes.count(c.Type)) {
    out.push_back(InvalidError(p.Child("type"), GoQuote(c.Type), typeDetail));
  }
  if (!c.Format.empty() && !kFormats.count(c.Format))
    out.push_back(InvalidError(p.Child("format"), GoQuote(c.Format),
                               "must be one of byte,date,date-time,double,float,int32,int64,password"));
  if (c.JSONPath.empty()) {
    out.push_back(RequiredError(p.Child("JSONPath"), ""));
  } else {
    CheckSimpleJSONPath(c.JSONPath, p.Child("JSONPath"), out);
  }
}

void ValidateColumns(const List<in::CustomResourceColumnDefinition>& cols, const FieldPath& p, FieldErrors& out) {
  for (std::size_t i = 0; i < cols.size(); ++i) ValidateColumn(cols[i], p.Index(i), out);
}

// ---- conversion ----

void ValidateWebhookURL(const std::string& raw, const FieldPath& p, FieldErrors& out) {
  const std::string form = "; desired format: https://host[/path]";
  ParsedURL u = ParseURL(raw, false);
  if (!u.error.empty()) {
    out.push_back(RequiredError(p, "url must be a valid URL: " + u.error + form));
    return;
  }
  if (u.scheme != "https") out.push_back(InvalidError(p, GoQuote(u.scheme), "'https' is the only allowed URL scheme" + form));
  if (u.host.empty()) out.push_back(InvalidError(p, GoQuote(u.host), "host must be provided" + form));
  if (u.hasUser) out.push_back(InvalidError(p, GoQuote(u.user), "user information is not permitted in the URL"));
  if (!u.fragment.empty()) out.push_back(InvalidError(p, GoQuote(u.fragment), "fragments are not permitted in the URL"));
  if (!u.rawQuery.empty()) out.push_back(InvalidError(p, GoQuote(u.rawQuery), "query parameters are not permitted in the URL"));
}

void ValidateWebhookService(const in::ServiceReference& s, const FieldPath& p, FieldErrors& out) {
  if (s.Name.empty()) out.push_back(RequiredError(p.Child("name"), "service name is required"));
  if (s.Namespace.empty()) out.push_back(RequiredError(p.Child("namespace"), "service namespace is required"));
  if (s.Port < 1 || s.Port > 65535)
    out.push_back(InvalidError(p.Child("port"), std::to_string(s.Port),
                              "port is not valid: must be between 1 and 65535, inclusive"));
  if (!s.Path) return;
  const std::string& path = *s.Path;
  const FieldPath pp = p.Child("path");
  if (path.empty() || path == "/") return;
  if (path == "//") {
    out.push_back(InvalidError(pp, GoQuote(path), "segment[0] may not be empty"));
    return;
  }
  if (path[0] != '/') out.push_back(InvalidError(pp, GoQuote(path), "must start with a '/'"));
  std::string_view check = std::string_view(path).substr(1);
  if (!check.empty() && check.back() == '/') check.remove_suffix(1);
  std::size_t k = 0;
  for (std::size_t start = 0;; ++k) {
    auto slash = check.find('/', start);
    auto step = check.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (step.empty()) {
      out.push_back(InvalidError(pp, GoQuote(path), "segment[" + std::to_string(k) + "] may not be empty"));
    } else {
      for (auto& m : IsDNS1123Subdomain(step))
        out.push_back(InvalidError(pp, GoQuote(path), "segment[" + std::to_string(k) + "]: " + m));
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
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
    if (!seen.insert(v).second) {
      out.push_back(InvalidError(p.Index(i), GoQuote(v), "duplicate version"));
      continue;
    }
    for (auto& m : IsDNS1035Label(v)) out.push_back(InvalidError(p.Index(i), GoQuote(v), m));
    accepted |= v == "v1" || v == "v1beta1";
  }
  if (!accepted) out.push_back(InvalidError(p, DumpStrings(versions), "must include at least one of v1, v1beta1"));
}

void ValidateConversion(const std::optional<in::CustomResourceConversion>& conv, const FieldPath& p, FieldErrors& out) {
  if (!conv) return;
  if (conv->Strategy.empty()) {
    out.push_back(RequiredError(p.Child("strategy"), ""));
  } else if (conv->Strategy != "None" && conv->Strategy != "Webhook") {
    out.push_back(NotSupportedError(p.Child("strategy"), GoQuote(conv->Strategy), {"None", "Webhook"}));
  }
  const FieldPath cc = p.Child("webhookClientConfig");
  if (conv->Strategy == "Webhook") {
    if (!conv->WebhookClientConfig) {
      out.push_back(RequiredError(cc, "required when strategy is set to Webhook"));
    } else {
      const auto& c = *conv->WebhookClientConfig;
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

bool AnySpecSchemaNode(const in::CustomResourceDefinitionSpec& spec, const auto& pred) {
  if (spec.Validation && spec.Validation->OpenAPIV3Schema && AnySchemaNode(*spec.Validation->OpenAPIV3Schema, pred))
    return true;
  for (const auto& v : spec.Versions)
    if (v.Schema && v.Schema->OpenAPIV3Schema && AnySchemaNode(*v.Schema->OpenAPIV3Schema, pred)) return true;
  return false;
}

void ValidateSpec(const in::CustomResourceDefinitionSpec& spec, Options opts, FieldErrors& out) {
  const FieldPath p("spec");
  // S1 group.
  if (spec.Group.empty()) {
    out.push_back(RequiredError(p.Child("group"), ""));
  } else if (auto errs = IsDNS1123Subdomain(spec.Group); !errs.empty()) {
    out.push_back(InvalidError(p.Child("group"), GoQuote(spec.Group), Join(errs, ",")));
  } else if (spec.Group.find('.') == std::string::npos) {
    out.push_back(InvalidError(p.Child("group"), GoQuote(spec.Group), "should be a domain with at least one dot"));
  }
  // S2 scope.
  if (spec.Scope.empty()) {
    out.push_back(RequiredError(p.Child("scope"), ""));
  } else if (spec.Scope != "Cluster" && spec.Scope != "Namespaced") {
    out.push_back(NotSupportedError(p.Child("scope"), GoQuote(spec.Scope), {"Cluster", "Namespaced"}));
  }
  const bool preserveTrueOrUnset = !spec.PreserveUnknownFields || *spec.PreserveUnknownFields;
  // S3 switch (a).
  if (!spec.PreserveUnknownFields || !*spec.PreserveUnknownFields) opts.requireStructuralSchema = true;
  // S4 schemas present.
  const bool topLevelSchema = spec.Validation && spec.Validation->OpenAPIV3Schema;
  if (opts.requireOpenAPISchema) {
    if (!topLevelSchema) {
      for (std::size_t i = 0; i < spec.Versions.size(); ++i) {
        const auto& v = spec.Versions[i];
        if (!v.Schema || !v.Schema->OpenAPIV3Schema)
          out.push_back(RequiredError(p.Child("versions").Index(i).Child("schema").Child("openAPIV3Schema"), "schemas are required"));
      }
    }
  } else if (!preserveTrueOrUnset || !spec.PreserveUnknownFields) {
    if (!topLevelSchema) {
      for (std::size_t i = 0; i < spec.Versions.size(); ++i) {
        const auto& v = spec.Versions[i];
        if (v.Served && (!v.Schema || !v.Schema->OpenAPIV3Schema))
          out.push_back(RequiredError(p.Child("versions").Index(i).Child("schema").Child("openAPIV3Schema"),
                                      "because otherwise all fields are pruned"));
      }
    }
  }
  // S5 defaults need pruning; switch (b).
  if (opts.allowDefaults && AnySpecSchemaNode(spec, [](const in::JSONSchemaProps& s) { return s.Default.has_value(); })) {
    opts.requireStructuralSchema = true;
    if (preserveTrueOrUnset)
      out.push_back(InvalidError(p.Child("preserveUnknownFields"), "true", "must be false in order to use defaults in the schema"));
  }
  // S5b switch (c).
  if (AnySpecSchemaNode(spec, [](const in::JSONSchemaProps& s) {
        return s.XEmbeddedResource || s.XPreserveUnknownFields.has_value() || s.XIntOrString || !s.XListMapKeys.empty() ||
               s.XListType.has_value();
      }))
    opts.requireStructuralSchema = true;
  // S6 versions.
  bool perVersionSubresources = false;
  for (const auto& v : spec.Versions) perVersionSubresources |= v.Subresources.has_value();
  int storageCount = 0;
  bool uniqueNames = true;
  std::set<std::string, std::less<>> names;
  for (std::size_t i = 0; i < spec.Versions.size(); ++i) {
    const auto& v = spec.Versions[i];
    const FieldPath vp = p.Child("versions").Index(i);
    if (v.Storage) ++storageCount;
    if (!names.insert(v.Name).second) uniqueNames = false;
    if (auto errs = IsDNS1035Label(v.Name); !errs.empty())
      out.push_back(InvalidError(vp.Child("name"), GoQuote(v.Name), Join(errs, ",")));
    bool statusEnabled;
    if (perVersionSubresources) {
      statusEnabled = false;
      for (const auto& w : spec.Versions) {
        if (w.Name == v.Name) {
          statusEnabled = HasStatus(w.Subresources);
          break;
        }
      }
    } else {
      statusEnabled = HasStatus(spec.Subresources);
    }
    ValidateDeprecationWarning(v.Deprecated, v.DeprecationWarning, vp.Child("deprecationWarning"), out);
    if (v.Schema) ValidateSchemaLocation(*v.Schema, vp.Child("schema"), statusEnabled, opts, out);
    ValidateSubresources(v.Subresources, vp.Child("subresources"), out);
    ValidateColumns(v.AdditionalPrinterColumns, vp.Child("additionalPrinterColumns"), out);
  }
  // S7 mutually exclusive.
  bool perVersionSchema = false, perVersionColumns = false;
  for (const auto& v : spec.Versions) {
    perVersionSchema |= v.Schema.has_value();
    perVersionColumns |= !v.AdditionalPrinterColumns.empty();
  }
  if (spec.Validation && perVersionSchema)
    out.push_back(ForbiddenError(p.Child("validation"), "top-level and per-version schemas are mutually exclusive"));
  if (spec.Subresources && perVersionSubresources)
    out.push_back(ForbiddenError(p.Child("subresources"), "top-level and per-version subresources are mutually exclusive"));
  if (!spec.AdditionalPrinterColumns.empty() && perVersionColumns)
    out.push_back(ForbiddenError(p.Child("additionalPrinterColumns"),
                                 "top-level and per-version additionalPrinterColumns are mutually exclusive"));
  // S8 identical per-version values.
  const auto& vs = spec.Versions;
  if (!vs.empty()) {
    bool sameSchema = true, sameSub = true, sameCols = true;
    for (const auto& v : vs) {
      sameSchema = sameSchema && v.Schema && SemanticEqual(v.Schema, vs[0].Schema);
      sameSub = sameSub && v.Subresources && SemanticEqual(v.Subresources, vs[0].Subresources);
      sameCols = sameCols && !v.AdditionalPrinterColumns.empty() &&
                 SemanticEqual(v.AdditionalPrinterColumns, vs[0].AdditionalPrinterColumns);
    }
    if (sameSchema)
      out.push_back(InvalidError(p.Child("versions"), DumpVersions(vs),
                                 "per-version schemas may not all be set to identical values (top-level validation should be used instead)"));
    if (sameSub)
      out.push_back(InvalidError(p.Child("versions"), DumpVersions(vs),
                                 "per-version subresources may not all be set to identical values (top-level subresources should be used instead)"));
    if (sameCols)
      out.push_back(InvalidError(p.Child("versions"), DumpVersions(vs),
                                 "per-version additionalPrinterColumns may not all be set to identical values (top-level "
                                 "additionalPrinterColumns should be used instead)"));
  }
  // S9, S10.
  if (!uniqueNames) out.push_back(InvalidError(p.Child("versions"), DumpVersions(vs), "must contain unique version names"));
  if (storageCount != 1)
    out.push_back(InvalidError(p.Child("versions"), DumpVersions(vs), "must have exactly one version marked as storage version"));
  // S11 version.
  if (!spec.Version.empty()) {
    if (auto errs = IsDNS1035Label(spec.Version); !errs.empty())
      out.push_back(InvalidError(p.Child("version"), GoQuote(spec.Version), Join(errs, ",")));
    if (!vs.empty() && vs[0].Name != spec.Version)
      out.push_back(InvalidError(p.Child("version"), GoQuote(spec.Version), "must match the first version in spec.versions"));
  }
  // S12, S13 names.
  const FieldPath np = p.Child("names");
  if (spec.Names.Plural.empty()) out.push_back(RequiredError(np.Child("plural"), ""));
  if (spec.Names.Singular.empty()) out.push_back(RequiredError(np.Child("singular"), ""));
  if (spec.Names.Kind.empty()) out.push_back(RequiredError(np.Child("kind"), ""));
  if (spec.Names.ListKind.empty()) out.push_back(RequiredError(np.Child("listKind"), ""));
  ValidateNames(spec.Names, np, out);
  // S14 top-level schema.
  bool anyStatus = HasStatus(spec.Subresources);
  for (const auto& v : vs) anyStatus |= HasStatus(v.Subresources);
  if (spec.Validation) ValidateSchemaLocation(*spec.Validation, p.Child("validation"), anyStatus, opts, out);
  // S15, S16.
  ValidateSubresources(spec.Subresources, p.Child("subresources"), out);
  ValidateColumns(spec.AdditionalPrinterColumns, p.Child("additionalPrinterColumns"), out);
  // S17, S18 conversion.
  if (spec.Conversion && spec.Conversion->Strategy != "None" && preserveTrueOrUnset)
    out.push_back(InvalidError(p.Child("conversion").Child("strategy"), GoQuote(spec.Conversion->Strategy),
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
  for (std::size_t i = 0; i < stored.size(); ++i) index[stored[i]] = i;
  for (const auto& v : crd.Spec.Versions) {
    auto it = index.find(v.Name);
    if (v.Storage && it == index.end())
      out.push_back(InvalidError(p, DumpVersion(v), "must have the storage version " + v.Name));
    if (it != index.end()) index.erase(it);
  }
  std::vector<std::pair<std::size_t, std::string>> left;
  for (const auto& [name, i] : index) left.emplace_back(i, name);
  std::sort(left.begin(), left.end());
  for (const auto& [i, name] : left) out.push_back(InvalidError(p.Index(i), GoQuote(name), "must appear in spec.versions"));
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

void ValidateAPIApproval(const in::CustomResourceDefinition& crd, FieldErrors& out) {
  const std::string& g = crd.Spec.Group;
  if (!(g == "k8s.io" || EndsWith(g, ".k8s.io") || g == "kubernetes.io" || EndsWith(g, ".kubernetes.io"))) return;
  const std::string key = "api-approved.kubernetes.io";
  const FieldPath p = FieldPath("metadata").Child("annotations").Key(key);
  const std::string* a = crd.Metadata.Annotations.find(key);
  const std::string value = a ? *a : "";
  if (value.empty()) {
    out.push_back(RequiredError(p, "protected groups must have approval annotation \"api-approved.kubernetes.io\", see "
                                   "https://github.com/kubernetes/enhancements/pull/1111"));
    return;
  }
  if (StartsWith(value, "unapproved")) return;
  ParsedURL u = ParseURL(value, true);
  if (u.error.empty() && !u.scheme.empty() && !u.host.empty()) return;
  out.push_back(InvalidError(p, GoQuote(value),
                             "protected groups must have approval annotation \"api-approved.kubernetes.io\" with either a "
                             "URL or a reason starting with \"unapproved\", see https://github.com/kubernetes/enhancements/pull/1111"));
}

}  // namespace
}  // namespace validation

std::vector<FieldError> ValidateCustomResourceDefinition(const internal::CustomResourceDefinition& crd,
                                                         std::string_view requestVersion) {
  using namespace validation;
  const Options opts = OptionsFor(requestVersion);
  FieldErrors out;
  ValidateMetadata(crd, out);
  ValidateSpec(crd.Spec, opts, out);
  ValidateNames(crd.Status.AcceptedNames, FieldPath("status").Child("acceptedNames"), out);
  ValidateStoredVersions(crd, out);
  if (opts.v1Request) {
    ValidateAPIApproval(crd, out);
    if (crd.Spec.PreserveUnknownFields && *crd.Spec.PreserveUnknownFields)
      out.push_back(InvalidError(FieldPath("spec").Child("preserveUnknownFields"), "true",
                                 "cannot set to true, set x-preserve-unknown-fields to true in spec.versions[*].schema instead"));
  }
  return out;
}

}  // namespace zuziradi::kube
