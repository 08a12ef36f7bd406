// Kubernetes 1.24 knowledge the template rules need: which naming rule an
// object's kind has, and which API versions of built-in kinds are
// deprecated.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "gostd/regexp.hpp"
#include "gostd/strings.hpp"
#include "helm/lint_rules.hpp"

namespace zuziradi::helm::lint {
namespace {

// The three patterns carry no anchors because their text is also quoted in the messages below.
// matchesWhole adds the anchors when it compiles them, so changing a pattern changes both the
// check and the message.
constexpr std::string_view kSubdomainPattern = R"([a-z0-9]([-a-z0-9]*[a-z0-9])?(\.[a-z0-9]([-a-z0-9]*[a-z0-9])?)*)";
constexpr std::string_view kLabelPattern = "[a-z0-9]([-a-z0-9]*[a-z0-9])?";
constexpr std::string_view kDNS1035Pattern = "[a-z]([-a-z0-9]*[a-z0-9])?";

// Whether the whole text matches one of the three name patterns.
bool matchesWhole(std::string_view pattern, std::string_view text) {
  // Compiled once, on the first call, and kept for the life of the program. The (?:...) group
  // makes both anchors apply to the pattern as a whole.
  static const gostd::regexp::Regexp subdomain =
      gostd::regexp::Regexp::MustCompile("^(?:" + std::string(kSubdomainPattern) + ")$");
  static const gostd::regexp::Regexp label =
      gostd::regexp::Regexp::MustCompile("^(?:" + std::string(kLabelPattern) + ")$");
  static const gostd::regexp::Regexp dns1035 =
      gostd::regexp::Regexp::MustCompile("^(?:" + std::string(kDNS1035Pattern) + ")$");
  // The pattern is compared by its text and serves as a key to the compiled forms. Whatever is not
  // one of the first two falls to dns1035, so a fourth pattern needs its own branch here.
  const gostd::regexp::Regexp& re = pattern == kSubdomainPattern ? subdomain : pattern == kLabelPattern ? label : dns1035;
  return re.MatchString(text);
}

// Length and form are checked separately, so a name of 300 characters with a capital letter gets
// two messages. An empty name fails the form check, since the pattern needs at least one
// character.
std::vector<std::string> dns1123Subdomain(std::string_view name) {
  std::vector<std::string> errs;
  if (name.size() > 253) errs.push_back("must be no more than 253 characters");
  if (!matchesWhole(kSubdomainPattern, name)) {
    errs.push_back(
        "a lowercase RFC 1123 subdomain must consist of lower case alphanumeric characters, '-' or '.', and must "
        "start and end with an alphanumeric character (e.g. 'example.com', regex used for validation is '" +
        std::string(kSubdomainPattern) + "')");
  }
  return errs;
}

// Stricter than the subdomain rule in two ways: the limit is 63 and dots are not allowed. "my.app"
// is a valid subdomain but fails here.
std::vector<std::string> dns1123Label(std::string_view name) {
  std::vector<std::string> errs;
  if (name.size() > 63) errs.push_back("must be no more than 63 characters");
  if (!matchesWhole(kLabelPattern, name)) {
    // Two examples are joined with two spaces before "or", byte for byte
    // what the Kubernetes library writes.
    errs.push_back(
        "a lowercase RFC 1123 label must consist of lower case alphanumeric characters or '-', and must start and "
        "end with an alphanumeric character (e.g. 'my-name',  or '123-abc', regex used for validation is '" +
        std::string(kLabelPattern) + "')");
  }
  return errs;
}

// Differs from the RFC 1123 label in its first character, which must be a letter: "123-abc" passes
// there and fails here.
std::vector<std::string> dns1035Label(std::string_view name) {
  std::vector<std::string> errs;
  if (name.size() > 63) errs.push_back("must be no more than 63 characters");
  if (!matchesWhole(kDNS1035Pattern, name)) {
    errs.push_back(
        "a DNS-1035 label must consist of lower case alphanumeric characters or '-', start with an alphabetic "
        "character, and end with an alphanumeric character (e.g. 'my-name',  or 'abc-123', regex used for "
        "validation is '" +
        std::string(kDNS1035Pattern) + "')");
  }
  return errs;
}

// The loosest of the naming rules: capitals, colons and even an empty name pass, so "system:admin"
// is accepted. "." and ".." are refused at once with a single message, while "a/b%c" collects both
// of the later ones.
std::vector<std::string> pathSegment(std::string_view name) {
  if (name == ".") return {"may not be '.'"};
  if (name == "..") return {"may not be '..'"};
  std::vector<std::string> errs;
  if (name.find('/') != std::string_view::npos) errs.push_back("may not contain '/'");
  if (name.find('%') != std::string_view::npos) errs.push_back("may not contain '%'");
  return errs;
}

// One deprecated API type: the release it was deprecated in, the one it
// is gone in, and what replaces it (empty when nothing does).
struct Deprecated {
  // Compared with a document's apiVersion as a whole and case-sensitively, so it must be spelled
  // exactly as manifests write it.
  std::string_view groupVersion;
  std::string_view kind;
  // Minor numbers under major version 1; DeprecationWarning puts "v1." in front, so 16 is printed
  // as "v1.16+".
  int deprecatedMinor;
  int removedMinor;
  // When this is empty, the warning ends without a "; use ..." part and replacementKind is not
  // looked at.
  std::string_view replacementGroupVersion;
  std::string_view replacementKind;  // "" with a replacement group: the same kind
};

// Every built-in type deprecated at or before Kubernetes 1.24 (all in
// major version 1). Each kind's List type follows the same lifecycle.
constexpr std::array kDeprecated = {
    Deprecated{"extensions/v1beta1", "Deployment", 8, 16, "apps/v1", ""},
    Deprecated{"extensions/v1beta1", "DaemonSet", 8, 16, "apps/v1", ""},
    Deprecated{"extensions/v1beta1", "ReplicaSet", 8, 16, "apps/v1", ""},
    Deprecated{"extensions/v1beta1", "NetworkPolicy", 9, 16, "networking.k8s.io/v1", ""},
    Deprecated{"extensions/v1beta1", "PodSecurityPolicy", 11, 16, "policy/v1beta1", ""},
    Deprecated{"extensions/v1beta1", "Ingress", 14, 22, "networking.k8s.io/v1", ""},
    Deprecated{"extensions/v1beta1", "DeploymentRollback", 8, 16, "", ""},
    Deprecated{"extensions/v1beta1", "Scale", 2, 16, "", ""},
    Deprecated{"apps/v1beta1", "Deployment", 8, 16, "apps/v1", ""},
    Deprecated{"apps/v1beta1", "StatefulSet", 8, 16, "apps/v1", ""},
    Deprecated{"apps/v1beta1", "ControllerRevision", 8, 16, "apps/v1", ""},
    Deprecated{"apps/v1beta1", "DeploymentRollback", 8, 16, "apps/v1", ""},
    Deprecated{"apps/v1beta1", "Scale", 8, 16, "autoscaling/v1", ""},
    Deprecated{"apps/v1beta2", "Deployment", 9, 16, "apps/v1", ""},
    Deprecated{"apps/v1beta2", "DaemonSet", 9, 16, "apps/v1", ""},
    Deprecated{"apps/v1beta2", "ReplicaSet", 9, 16, "apps/v1", ""},
    Deprecated{"apps/v1beta2", "StatefulSet", 9, 16, "apps/v1", ""},
    Deprecated{"apps/v1beta2", "ControllerRevision", 9, 16, "apps/v1", ""},
    Deprecated{"apps/v1beta2", "Scale", 9, 16, "autoscaling/v1", ""},
    Deprecated{"admissionregistration.k8s.io/v1beta1", "MutatingWebhookConfiguration", 16, 22,
               "admissionregistration.k8s.io/v1", ""},
    Deprecated{"admissionregistration.k8s.io/v1beta1", "ValidatingWebhookConfiguration", 16, 22,
               "admissionregistration.k8s.io/v1", ""},
    Deprecated{"rbac.authorization.k8s.io/v1beta1", "Role", 17, 22, "rbac.authorization.k8s.io/v1", ""},
    Deprecated{"rbac.authorization.k8s.io/v1beta1", "ClusterRole", 17, 22, "rbac.authorization.k8s.io/v1", ""},
    Deprecated{"rbac.authorization.k8s.io/v1beta1", "RoleBinding", 17, 22, "rbac.authorization.k8s.io/v1", ""},
    Deprecated{"rbac.authorization.k8s.io/v1beta1", "ClusterRoleBinding", 17, 22, "rbac.authorization.k8s.io/v1",
               ""},
    Deprecated{"storage.k8s.io/v1beta1", "CSINode", 17, 22, "storage.k8s.io/v1", ""},
    Deprecated{"storage.k8s.io/v1beta1", "StorageClass", 19, 22, "storage.k8s.io/v1", ""},
    Deprecated{"storage.k8s.io/v1beta1", "VolumeAttachment", 19, 22, "storage.k8s.io/v1", ""},
    Deprecated{"storage.k8s.io/v1beta1", "CSIDriver", 19, 22, "storage.k8s.io/v1", ""},
    Deprecated{"storage.k8s.io/v1beta1", "CSIStorageCapacity", 24, 27, "storage.k8s.io/v1", ""},
    Deprecated{"storage.k8s.io/v1alpha1", "VolumeAttachment", 21, 24, "storage.k8s.io/v1", ""},
    Deprecated{"storage.k8s.io/v1alpha1", "CSIStorageCapacity", 21, 24, "storage.k8s.io/v1beta1", ""},
    Deprecated{"scheduling.k8s.io/v1beta1", "PriorityClass", 14, 22, "scheduling.k8s.io/v1", ""},
    Deprecated{"networking.k8s.io/v1beta1", "Ingress", 19, 22, "networking.k8s.io/v1", ""},
    // The library names the List type as IngressClass's replacement.
    Deprecated{"networking.k8s.io/v1beta1", "IngressClass", 19, 22, "networking.k8s.io/v1", "IngressClassList"},
    Deprecated{"authentication.k8s.io/v1beta1", "TokenReview", 19, 22, "authentication.k8s.io/v1", ""},
    Deprecated{"authorization.k8s.io/v1beta1", "SubjectAccessReview", 19, 22, "authorization.k8s.io/v1", ""},
    Deprecated{"authorization.k8s.io/v1beta1", "SelfSubjectAccessReview", 19, 22, "authorization.k8s.io/v1", ""},
    Deprecated{"authorization.k8s.io/v1beta1", "LocalSubjectAccessReview", 19, 22, "authorization.k8s.io/v1", ""},
    Deprecated{"authorization.k8s.io/v1beta1", "SelfSubjectRulesReview", 19, 22, "authorization.k8s.io/v1", ""},
    Deprecated{"certificates.k8s.io/v1beta1", "CertificateSigningRequest", 19, 22, "certificates.k8s.io/v1", ""},
    Deprecated{"coordination.k8s.io/v1beta1", "Lease", 19, 22, "coordination.k8s.io/v1", ""},
    Deprecated{"flowcontrol.apiserver.k8s.io/v1alpha1", "FlowSchema", 20, 21, "flowcontrol.apiserver.k8s.io/v1beta2",
               ""},
    Deprecated{"flowcontrol.apiserver.k8s.io/v1alpha1", "PriorityLevelConfiguration", 20, 21,
               "flowcontrol.apiserver.k8s.io/v1beta2", ""},
    Deprecated{"flowcontrol.apiserver.k8s.io/v1beta1", "FlowSchema", 23, 26, "flowcontrol.apiserver.k8s.io/v1beta2",
               ""},
    Deprecated{"flowcontrol.apiserver.k8s.io/v1beta1", "PriorityLevelConfiguration", 23, 26,
               "flowcontrol.apiserver.k8s.io/v1beta2", ""},
    Deprecated{"batch/v1beta1", "CronJob", 21, 25, "batch/v1", ""},
    Deprecated{"batch/v1beta1", "JobTemplate", 22, 25, "", ""},
    Deprecated{"discovery.k8s.io/v1beta1", "EndpointSlice", 21, 25, "discovery.k8s.io/v1", ""},
    Deprecated{"policy/v1beta1", "PodDisruptionBudget", 21, 25, "policy/v1", ""},
    Deprecated{"policy/v1beta1", "PodSecurityPolicy", 21, 25, "", ""},
    Deprecated{"policy/v1beta1", "Eviction", 22, 25, "", ""},
    Deprecated{"events.k8s.io/v1beta1", "Event", 22, 25, "", ""},
    Deprecated{"node.k8s.io/v1beta1", "RuntimeClass", 22, 25, "", ""},
    Deprecated{"autoscaling/v2beta1", "HorizontalPodAutoscaler", 22, 25, "autoscaling/v2", ""},
    Deprecated{"autoscaling/v2beta2", "HorizontalPodAutoscaler", 23, 26, "autoscaling/v2", ""},
};

// Types without a List form among the deprecated ones: they are not
// registered as lists.
bool hasListType(std::string_view kind) {
  // Takes the kind with its "List" suffix already removed. "ScaleList" is thus looked up as
  // "Scale", refused here, and draws no warning. A new table row whose type has no List form must
  // be added to this condition too.
  return kind != "DeploymentRollback" && kind != "Scale" && kind != "Eviction" && kind != "TokenReview" &&
         kind != "SubjectAccessReview" && kind != "SelfSubjectAccessReview" && kind != "LocalSubjectAccessReview" &&
         kind != "SelfSubjectRulesReview" && kind != "JobTemplate";
}

}  // namespace

// Picks the naming rule by kind and returns its complaints; an empty vector means that the name is
// acceptable. validateMetadataName turns the entries into one message.
std::vector<std::string> NameErrors(std::string_view kind, std::string_view name) {
  // Kinds are matched without regard to case here, so "service" gets the Service rule, whereas
  // DeprecationWarning compares kinds exactly.
  auto is = [&](std::string_view k) { return gostd::strings::EqualFold(kind, k); };
  if (is("Service")) return dns1035Label(name);
  if (is("Namespace")) return dns1123Label(name);
  if (is("Role") || is("ClusterRole") || is("RoleBinding") || is("ClusterRoleBinding")) return pathSegment(name);
  // No rule is applied to this kind, so even an empty name passes.
  if (is("CertificateSigningRequest")) return {};
  // The fallback for kinds not named above, including custom resources and an empty kind.
  return dns1123Subdomain(name);
}

// Returns the full warning text, or an empty string when there is nothing to report; CheckManifest
// adds a message just for non-empty text. It does not compare against a cluster version, so a
// listed type is reported whatever the target cluster runs.
std::string DeprecationWarning(std::string_view apiVersion, std::string_view kind) {
  // "group/version" or a core "version"; more than one "/" names no type.
  if (std::count(apiVersion.begin(), apiVersion.end(), '/') > 1) return "";
  // A linear search that returns at the first matching row. Were a group version and kind listed
  // twice, the later row would have no effect.
  for (const Deprecated& d : kDeprecated) {
    if (d.groupVersion != apiVersion) continue;
    // "IngressList" has 11 characters, so its first 7 are compared with d.kind and match
    // "Ingress". The size test keeps the bare kind "List" from being cut to an empty name.
    bool isList = kind.size() > 4 && kind.ends_with("List") && kind.substr(0, kind.size() - 4) == d.kind &&
                  hasListType(d.kind);
    if (kind != d.kind && !isList) continue;
    std::string text = std::string(apiVersion) + " " + std::string(kind) + " is deprecated in v1." +
                       std::to_string(d.deprecatedMinor) + "+, unavailable in v1." + std::to_string(d.removedMinor) +
                       "+";
    if (!d.replacementGroupVersion.empty()) {
      // The kind is repeated as the document wrote it, so a list is pointed to a list:
      // extensions/v1beta1 IngressList gives "extensions/v1beta1 IngressList is deprecated in
      // v1.14+, unavailable in v1.22+; use networking.k8s.io/v1 IngressList". A row with its own
      // replacementKind overrides this for both the single and the List form.
      std::string replacement = d.replacementKind.empty() ? std::string(kind) : std::string(d.replacementKind);
      text += "; use " + std::string(d.replacementGroupVersion) + " " + replacement;
    }
    return text;
  }
  return "";
}

}  // namespace zuziradi::helm::lint
