// .Capabilities: *chartutil.Capabilities with its KubeVersion (printed by
// its String method, with the deprecated GitVersion method), its
// VersionSet of API versions, and the Helm build information.
#include "helm/capabilities.hpp"

#include <array>
#include <string>
#include <vector>

#include "helm/render_objects.hpp"
#include "semver/masterminds.hpp"

namespace zuziradi::helm {

namespace {

using tmpl::Call;
using tmpl::Value;

// The order is kept in the list that templates see. The array size must match the entries: too
// small does not compile, too large leaves empty names at the end.
constexpr std::array<std::string_view, 47> kAPIVersions = {
    "v1",
    "admissionregistration.k8s.io/v1",
    "admissionregistration.k8s.io/v1beta1",
    "internal.apiserver.k8s.io/v1alpha1",
    "apps/v1",
    "apps/v1beta1",
    "apps/v1beta2",
    "authentication.k8s.io/v1",
    "authentication.k8s.io/v1beta1",
    "authorization.k8s.io/v1",
    "authorization.k8s.io/v1beta1",
    "autoscaling/v1",
    "autoscaling/v2",
    "autoscaling/v2beta1",
    "autoscaling/v2beta2",
    "batch/v1",
    "batch/v1beta1",
    "certificates.k8s.io/v1",
    "certificates.k8s.io/v1beta1",
    "coordination.k8s.io/v1beta1",
    "coordination.k8s.io/v1",
    "discovery.k8s.io/v1",
    "discovery.k8s.io/v1beta1",
    "events.k8s.io/v1",
    "events.k8s.io/v1beta1",
    "extensions/v1beta1",
    "flowcontrol.apiserver.k8s.io/v1alpha1",
    "flowcontrol.apiserver.k8s.io/v1beta1",
    "flowcontrol.apiserver.k8s.io/v1beta2",
    "networking.k8s.io/v1",
    "networking.k8s.io/v1beta1",
    "node.k8s.io/v1",
    "node.k8s.io/v1alpha1",
    "node.k8s.io/v1beta1",
    "policy/v1",
    "policy/v1beta1",
    "rbac.authorization.k8s.io/v1",
    "rbac.authorization.k8s.io/v1beta1",
    "rbac.authorization.k8s.io/v1alpha1",
    "scheduling.k8s.io/v1alpha1",
    "scheduling.k8s.io/v1beta1",
    "scheduling.k8s.io/v1",
    "storage.k8s.io/v1beta1",
    "storage.k8s.io/v1",
    "storage.k8s.io/v1alpha1",
    "apiextensions.k8s.io/v1beta1",
    "apiextensions.k8s.io/v1",
};

Value str(std::string_view s) { return Value::String(std::string(s)); }

// The lambdas capture version by value, because the method table lives on after the caller's
// string may be gone.
std::shared_ptr<const tmpl::FuncMap> kubeVersionMethods(const std::string& version) {
  auto m = std::make_shared<tmpl::FuncMap>();
  m->Add("String", [version](Call&) { return version; });
  m->Add("GitVersion", [version](Call&) { return version; });
  return m;
}

// The template fields and the JSON form are filled separately from the same three texts, so a
// field added to one must be added to the other to show in both.
Value kubeVersion(const KubeVersion& kube) {
  StructObject::Shape shape;
  shape.typeName = "chartutil.KubeVersion";
  shape.fields = {{"Version", str(kube.version)}, {"Major", str(kube.major)}, {"Minor", str(kube.minor)}};
  shape.json = Json::object();
  shape.json["Version"] = kube.version;
  shape.json["Major"] = kube.major;
  shape.json["Minor"] = kube.minor;
  // Reached through the capabilities pointer, the field is addressable:
  // templates call its pointer methods and print it through String.
  shape.methods = kubeVersionMethods(kube.version);
  shape.stringer = kube.version;
  return StructObject::Make(std::move(shape));
}

// Field names and JSON keys differ here: templates read GoVersion, the JSON form has go_version.
// GitCommit and GitTreeState are fields but have no JSON key.
Value buildInfo() {
  StructObject::Shape shape;
  shape.typeName = "version.BuildInfo";
  shape.fields = {{"Version", str(kHelmVersion)},
                  {"GitCommit", str("")},
                  {"GitTreeState", str("")},
                  {"GoVersion", str(kHelmGoVersion)}};
  shape.json = Json::object();
  shape.json["version"] = kHelmVersion;
  shape.json["go_version"] = kHelmGoVersion;
  return StructObject::Make(std::move(shape));
}

}  // namespace

// The span views a constant array with static lifetime, so callers may keep it.
std::span<const std::string_view> DefaultAPIVersions() { return kAPIVersions; }

// Built on the first call and then shared, so each list made with it refers to the same type and
// method table.
const tmpl::TypeRef& VersionSetType() {
  static const tmpl::TypeRef kType = [] {
    auto methods = std::make_shared<tmpl::FuncMap>();
    // Compares whole texts in a linear scan: "apps/v1" is found, "apps" alone is not.
    methods->Add("Has", [](Call& c, std::string version) {
      for (const Value& v : c.receiver().list().items()) {
        if (v.text() == version) return true;
      }
      return false;
    });
    return tmpl::Type::Named("chartutil.VersionSet", tmpl::Type::StringSlice(), methods);
  }();
  return kType;
}

// A parse error is handed back unchanged. Major and minor come from the parsed numbers, not cut
// from the text, so they carry no "v".
Result<KubeVersion> ParseKubeVersion(std::string_view version) {
  auto parsed = semver::masterminds::NewVersion(version);
  if (!parsed.ok()) return parsed.error();
  return KubeVersion{"v" + parsed->String(), std::to_string(parsed->Major()), std::to_string(parsed->Minor())};
}

Value MakeCapabilities(const CapabilitiesOptions& options) {
  // The names are gathered once and used for both the template list and the JSON array, which
  // therefore hold the same versions in the same order.
  std::vector<std::string> names(kAPIVersions.begin(), kAPIVersions.end());
  // Extra versions are appended as given, with no check for duplicates; a repeated name appears
  // twice in the list but does not change what Has answers.
  names.insert(names.end(), options.extraAPIVersions.begin(), options.extraAPIVersions.end());
  std::vector<Value> versions;
  versions.reserve(names.size());
  for (const std::string& v : names) versions.push_back(str(v));
  Value apiVersions = Value::List(VersionSetType(), std::move(versions));

  Value kube = kubeVersion(options.kube);
  Value helm = buildInfo();
  StructObject::Shape shape;
  shape.typeName = "chartutil.Capabilities";
  // The capabilities object alone is marked as a pointer; the version and build objects are plain
  // struct values held in its fields.
  shape.pointer = true;
  shape.json = Json::object();
  // The dereference here and for HelmVersion counts on both objects having a JSON form, which
  // kubeVersion and buildInfo set before making them.
  shape.json["KubeVersion"] = *kube.object().ToJson();
  shape.json["APIVersions"] = Json(names);
  shape.json["HelmVersion"] = *helm.object().ToJson();
  shape.fields = {{"KubeVersion", kube}, {"APIVersions", apiVersions}, {"HelmVersion", helm}};
  return StructObject::Make(std::move(shape));
}

}  // namespace zuziradi::helm
