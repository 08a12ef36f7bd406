// The Helm handler: linting, loading and mapping a chart onto a service
// package, and rebuilding old-form Helm packages from their chart archive.
#include "helm_package/handler.hpp"

#include <algorithm>
#include <utility>

#include "archive/archive.hpp"
#include "common/common.hpp"
#include "files/files.hpp"
#include "gostd/path.hpp"
#include "gostd/strings.hpp"
#include "gostd/unicode.hpp"
#include "gostd/utf8.hpp"
#include "helm/lint.hpp"
#include "helm/loader.hpp"
#include "helm_package/release.hpp"

namespace zuziradi::helm {

// Messages below Error are dropped when nothing reaches that severity. Once one does, they are
// listed too: a warning A and an error B give ";A;B" in details.
Status validateChart(const std::string& chartPath) {
  const LintResult linted = LintChart(chartPath);
  if (linted.messages.empty() || linted.highest < LintSeverity::Error) return Ok();
  std::string details;
  for (const LintMessage& message : linted.messages) details += ";" + message.String();
  return Error(errors::Lint, "invalid package format, details: " + details +
               "\nRun `helm(v3.4+) lint` command to fix package before uploading");
}

Status checkChartFolder(const std::string& chartPath) { return files::CheckFolderContained(chartPath, "chart"); }

// ---------------------------------------------------------------------------
// Handler

Result<ServicePackage> Handler::ConvertToServicePack(const std::string& filePath) const {
  // This has to come first, since the linter and the loader below are both given the same folder.
  if (Status safe = checkChartFolder(filePath); !safe.ok()) return Wrap("error loading charts", safe.error());
  ZZ_TRY(validateChart(filePath));
  std::unique_ptr<helmLoader> loader = newLoader();
  // Fills the loader's chart, logo and folder path, which ToServicePack then reads. Each call
  // makes its own loader, so the handler itself keeps no state.
  ZZ_TRY(loader->LoadCharts(filePath));
  return loader->ToServicePack();
}

Result<std::vector<std::string>> Handler::DesireAvailableVersionsToUpgrade(
    const std::string& curVersion, const std::map<std::string, std::string>& versions) const {
  std::vector<std::string> out;
  for (const auto& [version, config] : versions) {
    // Versions are compared as plain text, so "1.0" and "1.0.0" differ and older versions are
    // listed too. A curVersion that is not in the map removes nothing.
    if (version != curVersion) out.push_back(version);
  }
  // The map's order is std::string's, which compares bytes as unsigned, so
  // the list is already in byte order.
  return out;
}

// The returned pointer is to the caller's own package, with no transfer of ownership. The
// assignments to it start only after the last error return.
Result<ServicePackage*> Handler::RawConvertToServicePack(ServicePackage& servicePackage) const {
  if (!common::IsOldHelmType(servicePackage)) return &servicePackage;
  // A copy, so that the package keeps its own Raw until the rebuild has succeeded.
  Bytes raw = servicePackage.Raw;
  if (raw.empty()) {
    auto fromLifecycle = common::ConstructRawFromLifecycle(servicePackage.Lifecycle);
    if (!fromLifecycle.ok()) return fromLifecycle.error();
    raw = std::move(fromLifecycle).value();
  }
  std::unique_ptr<helmLoader> loader = newLoader();
  ZZ_TRY(loader->LoadArchive(raw.data()));
  auto fresh = loader->ToServicePack();
  if (!fresh.ok()) return fresh.error();

  // A chart's package always has its HelmRelease provider; checked rather
  // than assumed.
  if (fresh->Meta.ServiceProviders.empty()) return Error("the rebuilt Helm package has no service provider");
  // The archive just read is stored because fresh->Raw is empty: LoadArchive sets no folder path
  // to pack. A package that came without Raw gets the archive found in its lifecycle.
  servicePackage.Raw = std::move(raw);
  const ResourceMeta& freshProvider = fresh->Meta.ServiceProviders[0];
  if (servicePackage.Meta.ServiceProviders.empty()) {
    // Nothing to update: the package gets the fresh package's provider.
    servicePackage.Meta.ServiceProviders.push_back(freshProvider);
  } else {
    // Only these three fields of the first provider change; its other fields and any further
    // providers stay as they were.
    ResourceMeta& provider = servicePackage.Meta.ServiceProviders[0];
    provider.Example = freshProvider.Example;
    provider.Kind = std::string(common::ReleaseKind);
    provider.APIVersion = helmReleaseAPIVersion();
  }
  InstallDependency& install = servicePackage.Lifecycle.Install;
  install.DeploymentSpecs.setNull();
  install.Permissions.setNull();
  install.ClusterPermissions.setNull();
  install.CustomResourceDefinitions = fresh->Lifecycle.Install.CustomResourceDefinitions;
  // Resources are paired by position. ToServicePack builds exactly one, so for a package with
  // three resources only the first is refreshed, and one with none is left alone. Fields not
  // assigned here keep their values.
  for (std::size_t i = 0; i < servicePackage.Resources.size() && i < fresh->Resources.size(); ++i) {
    Resource& resource = servicePackage.Resources[i];
    const Resource& from = fresh->Resources[i];
    resource.Validation = from.Validation;
    resource.Meta.APIVersion = from.Meta.APIVersion;
    resource.Meta.Kind = from.Meta.Kind;
    resource.Meta.ClusterScoped = from.Meta.ClusterScoped;
    resource.Meta.Example = from.Meta.Example;
  }
  return &servicePackage;
}

// ---------------------------------------------------------------------------
// helmLoader

std::unique_ptr<helmLoader> newLoader() { return std::make_unique<helmLoader>(); }

// The chart and path are already stored when the logo search fails, so a loader that returned an
// error may be partly filled.
Status helmLoader::LoadCharts(const std::string& path) {
  auto chart = LoadChart(path);
  if (!chart.ok()) return Wrap("error loading charts", chart.error());
  cht = std::move(chart).value();
  rawPath = path;
  if (Status found = getLogoData(path); !found.ok()) {
    return Wrap("error converting logo file to base64 data", found.error());
  }
  return Ok();
}

Status helmLoader::LoadArchive(std::string_view rawByte) {
  // The helm:: prefix is needed: without it the name would find this member function, not the
  // library's loader.
  auto chart = helm::LoadArchive(rawByte);
  if (!chart.ok()) return Wrap("error loading charts raw", chart.error());
  cht = std::move(chart).value();
  return Ok();
}

// Needs a successful LoadCharts or LoadArchive first; with no chart loaded it fails just as with
// empty metadata.
Result<ServicePackage> helmLoader::ToServicePack() {
  if (!cht || cht->metadata == Metadata{}) return Error("invalid chart with empty metadata");
  // Must precede the schema and default input steps, which walk the values recursively, one call
  // per nested level.
  ZZ_TRY(checkValuesDepth(*cht));
  auto meta = constructPackageMeta();
  if (!meta.ok()) return meta.error();
  auto crd = constructHelmReleaseCRD();
  if (!crd.ok()) return crd.error();
  // The lifecycle keeps the CRD as text; written first, it lets the resource
  // take the CRD and release each form of its schema once converted.
  auto lifecycle = constructLifecycle(*crd);
  auto resource = wrapHelmReleaseResource(std::move(crd).value());
  if (!resource.ok()) return resource.error();
  // Copies the resource's Meta, so it must run before the resource is moved into the pack below.
  meta->ServiceProviders = List<ResourceMeta>{resource->Meta};
  if (!lifecycle.ok()) return Wrap("error constructing lifecycle", lifecycle.error());
  // Packing comes last, so a chart that fails an earlier step is never archived.
  auto raw = constructRaw(rawPath);
  if (!raw.ok()) return Wrap("error constructing raw", raw.error());

  ServicePackage pack;
  pack.Meta = std::move(meta).value();
  // Moved in: a list built from braces would copy the resource's schema.
  pack.Resources.push_back(std::move(resource).value());
  pack.Lifecycle = std::move(lifecycle).value();
  pack.Raw = std::move(raw).value();
  return pack;
}

// Reads cht without testing it, so a chart must be loaded; ToServicePack checks that before
// calling.
Result<PackageMeta> helmLoader::constructPackageMeta() const {
  const Metadata& chart = cht->metadata;
  PackageMeta meta;
  meta.Name = chart.Name;
  meta.AppVersion = chart.AppVersion;
  meta.Version = chart.Version;
  // Chart "mysql" at version "1.2.3" gives the alias "mysql.1.2.3" and the display name "Mysql".
  meta.Alias = chart.Name + "." + chart.Version;
  meta.DisplayName = packageDisplayName(chart.Name);
  meta.Type = std::string(kServiceTypeHelm);
  meta.BriefDescription = chart.Description;
  for (const File& file : cht->files) {
    // The match is exact, so "readme.md" or "docs/README.md" does not count, and Detail stays
    // empty without a match.
    if (file.name == "README.md") {
      meta.Detail = file.data;
      break;
    }
  }
  meta.Logo = logo;
  for (const Box<Maintainer>& m : chart.Maintainers) {
    // Entries of the list may be null; those are skipped.
    if (m) meta.Maintainers.push_back(zuziradi::Maintainer{m->Name, m->Email});
  }
  if (const std::string* source = chart.Annotations.find("source")) meta.Source = *source;
  if (!chart.Annotations.isNull()) {
    meta.Categories = common::AttributesFromAnnotation(chart.Annotations, "categories");
    meta.Architecture = common::AttributesFromAnnotation(chart.Annotations, "architecture");
    meta.Scenes = common::AttributesFromAnnotation(chart.Annotations, "scenes");
    meta.Industries = common::AttributesFromAnnotation(chart.Annotations, "industries");
    meta.Devices = common::AttributesFromAnnotation(chart.Annotations, "devices");
  }
  return meta;
}

std::string packageDisplayName(std::string_view name) { return toUpperCase(name); }

std::string toUpperCase(std::string_view input) {
  // The first character, not the first byte: upper-casing a lone byte of a
  // multi-byte character would break the text ("élan" must give "Élan").
  const gostd::utf8::Decoded first = gostd::utf8::DecodeRune(input);
  if (first.size == 0) return std::string();
  // Size 1 marks a byte that is not valid UTF-8; a real U+FFFD takes three bytes and goes on.
  // Encoding the error rune would replace the bad byte, so the text is returned as it is.
  if (first.rune == gostd::utf8::RuneError && first.size == 1) return std::string(input);
  std::string out = gostd::utf8::EncodeRune(gostd::unicode::ToUpper(first.rune));
  // Skips the width of the original character, as its upper case may take another: "ı" has two
  // bytes, "I" one.
  out.append(input.substr(static_cast<std::size_t>(first.size)));
  return out;
}

Result<Bytes> constructRaw(const std::string& rawPackagePath) {
  // The case of a chart loaded from bytes, where there is no folder to pack.
  if (rawPackagePath.empty()) return Bytes();
  auto packed = archive::PackThroughTempArchive(rawPackagePath, CompressionType::Tgz, "Helm");
  if (!packed.ok()) return packed.error();
  return Bytes(std::move(packed).value());
}

}  // namespace zuziradi::helm
