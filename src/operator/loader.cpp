// Reading an Operator bundle folder: one walk over the tree that recognises
// every file by its kind and apiVersion and gathers every problem met.
#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

#include "codec/document.hpp"
#include "gostd/path.hpp"
#include "kube/crd_intake.hpp"
#include "operator/handler.hpp"
#include "operator/upgrade.hpp"

namespace zuziradi::operator_ {
namespace {

// A record from a document already parsed, with the messages of
// codec::DecodeYamlOrJson: the text is parsed once for all the readings of
// a file.
template <class T>
Result<T> decodeDocument(const Result<Json>& dom, bool fromYaml) {
  // The parse error travels inside dom, so each reading of a file that did not parse returns that
  // same error and the value is never touched.
  if (!dom.ok()) return dom.error();
  return fromYaml ? codec::FromYamlValue<T>(*dom) : codec::FromJsonValue<T>(*dom);
}

}  // namespace

std::unique_ptr<operatorLoader> newLoader() {
  auto loader = std::make_unique<operatorLoader>();
  // List tells null from empty, so both lists start as empty ones: a bundle without CRDs then
  // hands on an empty list, not a null one.
  loader->rawCRDs = List<std::string>::Empty();
  loader->crds = List<InternalCRD>::Empty();
  return loader;
}

// Needs at least one problem, which ConvertToServicePack checks first. Repeated texts are dropped
// and first-seen order is kept: "a", "b", "a" gives "[a, b]", while "a", "a" gives plain "a".
Error joinProblems(const std::vector<Error>& problems) {
  std::vector<std::string> texts;
  std::unordered_set<std::string> seen;  // one problem per bundle file: many
  for (const auto& p : problems) {
    if (seen.insert(p.message()).second) texts.push_back(p.message());
  }
  // With one distinct text the first Error itself is returned rather than a new one built from its
  // message, so a cause attached to it is kept.
  if (texts.size() == 1) return problems.front();
  std::string joined = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) joined += ", ";
    joined += texts[i];
  }
  return Error(joined + "]");
}

// Runs in two phases over one loader: the walk fills it, then ToServicePack maps it. The mapping
// relies on a walk without problems, so a single problem is enough to stop before it.
Result<ServicePackage> Handler::ConvertToServicePack(const std::string& filePath) const {
  auto loader = newLoader();
  std::vector<Error> problems;
  // Every problem is collected and the walk goes on, so that one run
  // reports all of them.
  Status walked = files::Walk(
      filePath, [&](const std::string& path, const files::FileInfo* info, const Error* err) -> Result<files::WalkNext> {
        auto next = loader->LoadOperatorWalkFunc(filePath, path, info, err);
        // Passes on SkipDir as well as Continue, which is how hidden folders are left out of the
        // walk.
        if (next.ok()) return next;
        problems.push_back(next.error());
        return files::WalkNext::Continue;
      });
  // A failure of the walk itself is reported together with the problems of the single files.
  if (!walked.ok()) problems.push_back(walked.error());
  if (!problems.empty()) return joinProblems(problems);
  // ToServicePack packs this folder into Raw; with an empty path the package would get no raw
  // bytes.
  loader->filePath = filePath;
  return loader->ToServicePack();
}

Result<std::vector<std::string>> Handler::DesireAvailableVersionsToUpgrade(
    const std::string& curVersion, const std::map<std::string, std::string>& versions) const {
  // The namespace qualifier is needed: the bare name would find this member function first and not
  // the free function of upgrade.hpp.
  return operator_::DesireAvailableVersionsToUpgrade(curVersion, versions);
}

// The pointer refers to the caller's own object, so nothing is copied and the caller must keep the
// package alive while using it.
Result<ServicePackage*> Handler::RawConvertToServicePack(ServicePackage& servicePackage) const {
  return &servicePackage;
}

Result<files::WalkNext> operatorLoader::LoadOperatorWalkFunc(const std::string& root, const std::string& path,
                                                             const files::FileInfo* f, const Error* lstatErr) {
  const std::string name = gostd::path::Base(path);
  // Without file information there is nothing to classify, so the entry becomes a problem.
  // lstatErr may be null too, and then the message ends after the colon.
  if (f == nullptr) {
    return Error("invalid file " + name + ": " + (lstatErr ? lstatErr->message() : std::string()));
  }
  if (f->IsDir()) {
    // The bundle folder itself is read whatever its name ("." included);
    // hidden folders below it, such as ".git", are skipped whole.
    if (path != root && !f->name.empty() && f->name[0] == '.') return files::WalkNext::SkipDir;
    return files::WalkNext::Continue;
  }
  if (!f->name.empty() && f->name[0] == '.') return files::WalkNext::Continue;

  auto content = files::ReadFile(path);
  if (!content.ok()) return Error("error reading file " + path + ": " + content.error().message(), content.error());

  // One parse serves every decoding below. fromYaml is decided from the same text, because YAML
  // and JSON scalars are decoded by different rules.
  const auto dom = codec::ParseYamlOrJson(*content);
  const bool fromYaml = !codec::LooksLikeJson(*content);
  auto meta = decodeDocument<TypeMeta>(dom, fromYaml);
  // A kind decides the route. A document without one, or one that did not decode, is tried as a
  // package manifest further down, since PackageManifest has no kind member.
  if (meta.ok() && !meta->Kind.empty()) {
    if (meta->Kind == "ClusterServiceVersion") {
      ZZ_TRY(extractCSV(decodeDocument<ClusterServiceVersion>(dom, fromYaml)));
    } else {
      // CRDs are handed on as text, not as the parsed document, because the loader keeps the whole
      // text and the CRD extractors read from text.
      ZZ_TRY(loadCSVAndCRDs(*meta, *content));
    }
    return files::WalkNext::Continue;
  }
  // Files that did not parse also end here and are reported as unrecognized, with the path telling
  // the reader which file it was.
  if (Status manifest = extractPackageManifest(decodeDocument<PackageManifest>(dom, fromYaml)); !manifest.ok()) {
    return Wrap("path [" + path + "]", manifest.error());
  }
  return files::WalkNext::Continue;
}

Status operatorLoader::loadCSVAndCRDs(const TypeMeta& meta, const std::string& raw) {
  if (meta.Kind == "ClusterServiceVersion") return extractCSV(raw);
  // Other kinds that a bundle may carry, such as a Service or a Role, are accepted and ignored.
  if (meta.Kind != "CustomResourceDefinition") return Ok();
  // Stored before the version is looked at. A CRD that then fails adds a problem that prevents the
  // mapping, so whenever the mapping runs, rawCRDs and crds have the same length and order.
  rawCRDs.push_back(raw);
  if (meta.APIVersion == kube::kCRDAPIVersionV1) return extractV1CRD(raw);
  if (meta.APIVersion == kube::kCRDAPIVersionV1beta1) return extractV1beta1CRD(raw);
  return Error("unknown CRD version " + meta.APIVersion);
}

Status operatorLoader::extractCSV(std::string_view raw) {
  return extractCSV(codec::DecodeYamlOrJson<ClusterServiceVersion>(raw));
}

// Decoding is checked before duplication, so a malformed second CSV is reported as invalid, not as
// a duplicate. After a duplicate the first CSV stays in place.
Status operatorLoader::extractCSV(Result<ClusterServiceVersion> decoded) {
  if (!decoded.ok()) return Wrap("invalid cluster service version input", decoded.error());
  if (csv) return Error("duplicated csv specified");
  csv = std::make_unique<ClusterServiceVersion>(std::move(decoded).value());
  return Ok();
}

Status operatorLoader::extractPackageManifest(std::string_view raw) {
  return extractPackageManifest(codec::DecodeYamlOrJson<PackageManifest>(raw));
}

Status operatorLoader::extractPackageManifest(Result<PackageManifest> decoded) {
  // The package name is the only mark by which a manifest is known, so a decoding error and a
  // missing name give the same message.
  if (!decoded.ok() || decoded->PackageName.empty()) return Error("unrecognized file");
  // A later manifest replaces an earlier one, unlike a second CSV, which is an error.
  manifest = std::move(decoded).value();
  return Ok();
}

Status operatorLoader::extractV1CRD(std::string_view raw) {
  auto crd = kube::ExtractV1CRD(raw);
  if (!crd.ok()) return crd.error();
  crds.push_back(std::move(crd).value());
  return Ok();
}

Status operatorLoader::extractV1beta1CRD(std::string_view raw) {
  auto crd = kube::ExtractV1beta1CRD(raw);
  if (!crd.ok()) return crd.error();
  crds.push_back(std::move(crd).value());
  return Ok();
}

}  // namespace zuziradi::operator_
