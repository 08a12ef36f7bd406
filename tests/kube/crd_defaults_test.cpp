// The API server's CRD defaults, each case compared with the document that
// has the defaults written out.
#include <gtest/gtest.h>

#include "kube/crd_defaults.hpp"
#include "kube/crd_intake.hpp"

namespace zuziradi::kube {
namespace {

// Checks the defaulting of v1 and v1beta1 CRDs with two parameterized suites that share one case
// type. Each case decodes two documents, runs SetDefaults on the first only and compares the
// decoded structures as a whole. The expected document must therefore spell out every default, and
// a default that is filled in by mistake fails a case just as a missing one does.
struct DefaultsCase {
  // Becomes the last part of the test name, so it must hold only letters, digits or underscores
  // and be unique within its suite. Both suites can use WrittenValuesKept.
  const char* name;
  std::string input;
  std::string expected;
};

class V1Defaults : public ::testing::TestWithParam<DefaultsCase> {};
// Cases are bound to a fixture by its name, so each version needs its own class to reach its own
// decoder.
class V1beta1Defaults : public ::testing::TestWithParam<DefaultsCase> {};

TEST_P(V1Defaults, Apply) {
  auto crd = DecodeV1CRD(GetParam().input);
  auto expected = DecodeV1CRD(GetParam().expected);
  // Both results are dereferenced below, so a typo in either document has to stop the test here.
  ASSERT_TRUE(crd.ok() && expected.ok());
  // Changes the decoded object in place. The expected one stays as decoded, or a wrong default
  // would appear on both sides and go unnoticed.
  SetDefaults(*crd);
  EXPECT_EQ(*crd, *expected);
}

TEST_P(V1beta1Defaults, Apply) {
  auto crd = DecodeV1beta1CRD(GetParam().input);
  auto expected = DecodeV1beta1CRD(GetParam().expected);
  ASSERT_TRUE(crd.ok() && expected.ok());
  SetDefaults(*crd);
  EXPECT_EQ(*crd, *expected);
}

// Generic over the info type, so both instantiations can pass it. The case VersionOnly runs as
// Cases/V1beta1Defaults.Apply/VersionOnly.
auto caseName = [](const auto& info) { return std::string(info.param.name); };

// In the first case kind Widget gives singular widget, in lower case, and listKind WidgetList.
// Versions b and c are both marked as stored, but only b, the first, enters storedVersions. Values
// already written stay, even an empty strategy, so absent and empty must remain distinct after
// decoding. The webhook service gets port 443, and metadata.namespace has to be gone for the two
// sides to match.
INSTANTIATE_TEST_SUITE_P(
    Cases, V1Defaults,
    ::testing::Values(
        DefaultsCase{"NamesConversionStoredVersions",
                     "spec: {names: {kind: Widget}, versions: [{name: a}, {name: b, storage: true}, "
                     "{name: c, storage: true}]}",
                     "spec: {names: {kind: Widget, singular: widget, listKind: WidgetList}, conversion: {strategy: "
                     "None}, versions: [{name: a}, {name: b, storage: true}, {name: c, storage: true}]}\n"
                     "status: {storedVersions: [b]}"},
        DefaultsCase{"NoKindNoListKind", "spec: {names: {plural: widgets}}",
                     "spec: {names: {plural: widgets}, conversion: {strategy: None}}"},
        DefaultsCase{"WrittenValuesKept",
                     "spec: {names: {kind: Widget, singular: w, listKind: Ws}, conversion: {strategy: \"\"}, "
                     "versions: [{name: v1, storage: true}]}\nstatus: {storedVersions: [old]}",
                     "spec: {names: {kind: Widget, singular: w, listKind: Ws}, conversion: {strategy: \"\"}, "
                     "versions: [{name: v1, storage: true}]}\nstatus: {storedVersions: [old]}"},
        DefaultsCase{"NoStorageVersionLeavesStoredVersionsEmpty",
                     "spec: {versions: [{name: v1}]}\nstatus: {storedVersions: []}",
                     "spec: {conversion: {strategy: None}, versions: [{name: v1}]}\nstatus: {storedVersions: []}"},
        // v1 has no defaults for scope, preserveUnknownFields or review versions.
        DefaultsCase{"WebhookServicePortAndNamespace",
                     "metadata: {name: w, namespace: default}\n"
                     "spec: {conversion: {strategy: Webhook, webhook: {clientConfig: {service: {name: s}}}}}",
                     "metadata: {name: w}\n"
                     "spec: {conversion: {strategy: Webhook, webhook: {clientConfig: {service: {name: s, port: "
                     "443}}}}}"},
        DefaultsCase{"WrittenPortKept",
                     "spec: {conversion: {strategy: Webhook, webhook: {clientConfig: {service: {port: 8443}}}}}",
                     "spec: {conversion: {strategy: Webhook, webhook: {clientConfig: {service: {port: 8443}}}}}"}),
    caseName);

// Version and versions fill each other here. In VersionsOnly the first entry, v2, becomes
// spec.version, while storedVersions takes v1, the entry with storage set. A written version a
// next to a list holding only b is left alone, and a written false for preserveUnknownFields is
// not mistaken for an absent one. With neither version nor versions, as in the webhook case, no
// list is made up.
INSTANTIATE_TEST_SUITE_P(
    Cases, V1beta1Defaults,
    ::testing::Values(
        // The versions list made from version feeds the stored versions.
        DefaultsCase{"VersionOnly", "spec: {version: v1alpha1, names: {kind: Widget}}",
                     "spec: {version: v1alpha1, scope: Namespaced, names: {kind: Widget, singular: widget, "
                     "listKind: WidgetList}, versions: [{name: v1alpha1, served: true, storage: true}], "
                     "conversion: {strategy: None}, preserveUnknownFields: true}\n"
                     "status: {storedVersions: [v1alpha1]}"},
        DefaultsCase{"VersionsOnly", "spec: {versions: [{name: v2, served: true}, {name: v1, storage: true}]}",
                     "spec: {version: v2, scope: Namespaced, versions: [{name: v2, served: true}, {name: v1, "
                     "storage: true}], conversion: {strategy: None}, preserveUnknownFields: true}\n"
                     "status: {storedVersions: [v1]}"},
        DefaultsCase{"WrittenValuesKept",
                     "spec: {scope: Cluster, version: a, versions: [{name: b}], preserveUnknownFields: false}",
                     "spec: {scope: Cluster, version: a, versions: [{name: b}], preserveUnknownFields: false, "
                     "conversion: {strategy: None}}"},
        DefaultsCase{"WebhookReviewVersionsAndPort",
                     "metadata: {namespace: ns}\n"
                     "spec: {scope: Cluster, preserveUnknownFields: false, conversion: {strategy: Webhook, "
                     "webhookClientConfig: {service: {name: s, namespace: n}}}}",
                     "spec: {scope: Cluster, preserveUnknownFields: false, conversion: {strategy: Webhook, "
                     "conversionReviewVersions: [v1beta1], webhookClientConfig: {service: {name: s, namespace: n, "
                     "port: 443}}}}"},
        // Only the exact strategy "Webhook" gets review versions.
        DefaultsCase{"OtherStrategy",
                     "spec: {scope: Cluster, preserveUnknownFields: true, conversion: {strategy: webhook}}",
                     "spec: {scope: Cluster, preserveUnknownFields: true, conversion: {strategy: webhook}}"}),
    caseName);

}  // namespace
}  // namespace zuziradi::kube
