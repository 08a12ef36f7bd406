// Reading a Talvo package folder: the structure check, metadata.yaml and
// lifecycle.yaml, the CRD and CSD files of manifests (flat or one sub-folder
// per resource) and the vendor files.

#include <tuple>
#include <utility>

#include "codec/document.hpp"
#include "codec/json_text.hpp"
#include "common/common.hpp"
#include "files/files.hpp"
#include "gostd/fmt.hpp"
#include "gostd/path.hpp"
#include "gostd/strings.hpp"
#include "kube/crd_intake.hpp"
#include "model/fields.hpp"
#include "operator/upgrade.hpp"
#include "talvo/handler.hpp"
#include "model/talvo_fields.hpp"

namespace zuziradi::talvo {
namespace {
using common::kMetadataFile;
using common::kLifecycleFile;
using common::kManifestsFolder;
using common::kVendorFolder;


// Go's %+v of a GVKAndName.
std::string refText(const GVKAndName& ref) {
  return gostd::fmt::Sprintf("{TypeMeta:{Kind:%v APIVersion:%v} Metadata:{Name:%v}}", ref.Kind, ref.APIVersion,
                             ref.Metadata.Name);
}

}  // namespace

// Each read needs a fresh loader: manifests and rawCRDs are only appended to, so a second package
// read into the same one would be mixed with the first.
std::unique_ptr<talvoLoader> newLoader() { return std::make_unique<talvoLoader>(); }

Status validatePackageStructure(const std::vector<std::string>& entries) {
  std::vector<std::string_view> missing;
  // The loop's order fixes the order of the names in the message, whatever the order of the
  // entries. Entries with other names are not an error.
  for (std::string_view name : {kLifecycleFile, kMetadataFile, kManifestsFolder}) {
    if (std::find(entries.begin(), entries.end(), name) == entries.end()) missing.push_back(name);
  }
  if (missing.empty()) return Ok();
  return Error(errors::Validation,
               gostd::fmt::Sprintf("package content [%v] missing", gostd::strings::Join(missing, " ")));
}

Result<ServicePackage> Handler::ConvertToServicePack(const std::string& filePath) const {
  auto loader = newLoader();
  auto entries = files::ReadDirNames(filePath);
  if (!entries.ok())
    return Error(gostd::fmt::Sprintf("unable to read package %v: %v", filePath, entries.error().message()));
  ZZ_TRY(validatePackageStructure(*entries));
  // Links are followed when files are read: one that leads out of the
  // package would read, and pack into Raw, files that are not the package's.
  ZZ_TRY(files::CheckFolderContained(filePath, "package"));
  // The entries may come in any order: metadata, lifecycle and manifests each fill their own
  // members of the loader, and nothing is combined until ToServicePack.
  for (const auto& name : *entries) {
    const std::string path = gostd::path::Join({filePath, name});
    ZZ_TRY(loader->load(path, files::IsDir(path), name));
  }
  // The loading steps take their paths as arguments and do not read this member, so it is enough
  // to set it just before the mapping.
  loader->filePath = filePath;
  return loader->ToServicePack();
}

Result<std::vector<std::string>> Handler::DesireAvailableVersionsToUpgrade(
    const std::string& curVersion, const std::map<std::string, std::string>& versions) const {
  return operator_::DesireAvailableVersionsToUpgrade(curVersion, versions);
}

Status talvoLoader::load(const std::string& path, bool isDir, const std::string& name) {
  if (isDir) {
    if (name == kManifestsFolder) return loadManifestsByStructure(path);
    // Other folders are passed over without an error, and only the one named by kManifestsFolder
    // is descended into.
    return Ok();
  }
  if (name != kLifecycleFile && name != kMetadataFile) return Ok();
  auto raw = files::ReadFile(path);
  if (!raw.ok()) return Error(gostd::fmt::Sprintf("error reading file %v: %v", path, raw.error().message()));
  if (name == kLifecycleFile) return extractLifecycle(*raw);
  return extractPackageMeta(*raw);
}

Status talvoLoader::extractPackageMeta(std::string_view raw) {
  auto meta = codec::DecodeYamlOrJson<PackageMeta>(raw);
  if (!meta.ok()) return Error(gostd::fmt::Sprintf("invalid %v input: %v", kMetadataFile, meta.error().message()));
  metadata = std::move(meta).value();
  // A package that names no type counts as an Operator package. A type that is given is kept as it
  // stands, with no check at this point.
  if (metadata.Type.empty()) metadata.Type = ServiceType(kServiceTypeOperator);
  return Ok();
}

Status talvoLoader::extractLifecycle(std::string_view raw) {
  auto decoded = codec::DecodeYamlOrJson<LifecycleSpec>(raw);
  if (!decoded.ok())
    return Error(gostd::fmt::Sprintf("invalid %v input: %v", kLifecycleFile, decoded.error().message()));
  lifecycle = std::move(decoded).value();
  return Ok();
}

// Takes the vendor folder out of the listing first, since it may stand beside either layout, then
// lets the remaining entries decide between the flat layout and one sub-folder per resource.
Status talvoLoader::loadManifestsByStructure(const std::string& manifestsFolderPath) {
  auto listed = files::ReadDirNames(manifestsFolderPath);
  if (!listed.ok()) return Error("failed loading manifests folder: " + listed.error().message(), listed.error());
  std::vector<std::string> entries = std::move(listed).value();
  if (auto it = std::find(entries.begin(), entries.end(), kVendorFolder); it != entries.end()) {
    const std::string vendorPath = gostd::path::Join({manifestsFolderPath, kVendorFolder});
    if (Status loaded = loadVendorFolder(vendorPath); !loaded.ok()) {
      return Error(gostd::fmt::Sprintf("error loading folder %v: %v", vendorPath, loaded.error().message()));
    }
    // The last entry takes the place of "vendor".
    *it = std::move(entries.back());
    // This reorders the list: [a, vendor, b, c] becomes [a, c, b], and the sub-folder layout
    // yields its manifests in that order. When vendor is itself the last entry, it is moved onto
    // itself and dropped here all the same.
    entries.pop_back();
  }
  // A folder that held nothing but vendor ends here too. The check must stay ahead of
  // isDir.front(), which needs at least one element.
  if (entries.empty()) {
    return Error(
        gostd::fmt::Sprintf("%v folder is not complete, at lease one crd file is necessary", kManifestsFolder));
  }
  std::vector<bool> isDir;
  isDir.reserve(entries.size());
  for (const auto& name : entries) isDir.push_back(files::IsDir(gostd::path::Join({manifestsFolderPath, name})));
  // Comparing neighbours is enough to prove that all entries are alike: folder, folder, file fails
  // at i = 2. A single entry passes without a comparison.
  for (std::size_t i = 1; i < entries.size(); ++i) {
    if (isDir[i] != isDir[i - 1]) {
      return Error(gostd::fmt::Sprintf("%v contains either all sub-folders or all files except vendor folder",
                                       kManifestsFolder));
    }
  }
  if (isDir.front()) return loadManifestsWithSubFolders(manifestsFolderPath, entries);
  return loadManifests(manifestsFolderPath, entries);
}

// Works in two passes: the first files every document under the CRD it belongs to, the second
// checks the pairs and moves them into manifests. A CSD may therefore be read before or after its
// CRD.
Status talvoLoader::loadManifests(const std::string& manifestsFolderPath, const std::vector<std::string>& subInfos) {
  // Keyed by kind, API version and name, in byte order of the three texts,
  // so the resources come out in a stable order.
  using Key = std::tuple<std::string, std::string, std::string>;
  std::map<Key, Manifest> byRef;
  for (const auto& name : subInfos) {
    const std::string path = gostd::path::Join({manifestsFolderPath, name});
    auto raw = files::ReadFile(path);
    if (!raw.ok()) return Error(gostd::fmt::Sprintf("error reading file %v: %v", path, raw.error().message()));
    // A first decoding reads just the kind, API version and name, which decide how the whole text
    // is decoded afterwards.
    auto ref = codec::DecodeYamlOrJson<GVKAndName>(*raw);
    if (!ref.ok()) return Error(gostd::fmt::Sprintf("error reading file %v: %v", path, ref.error().message()));
    GVKAndName key;
    if (ref->Kind == kCustomServiceDefinitionKind) {
      auto csd = codec::DecodeYamlOrJson<CustomServiceDefinition>(*raw);
      if (!csd.ok())
        return Error(gostd::fmt::Sprintf("error extracting csd from file %v: %v", path, csd.error().message()));
      // A CSD is filed under the CRD it refers to, not under its own name, so that it meets that
      // CRD in one Manifest. All three parts must be equal for the two to pair up.
      key = csd->Spec.CRDRef;
      if (key.Kind.empty() && key.APIVersion.empty() && key.Metadata.Name.empty()) {
        return Error("crdRef is not specified in file " + path);
      }
      if (key.Kind != kCustomResourceDefinitionKind && key.Kind != kCustomServiceDefinitionKind) {
        return Error(gostd::fmt::Sprintf("crdRef has illegal kind %v in file %v", key.Kind, path));
      }
    } else if (ref->Kind == kCustomResourceDefinitionKind) {
      key = *ref;
    } else {
      return Error(gostd::fmt::Sprintf("illegal kind %v in file %v", ref->Kind, path));
    }
    // The first document with a key creates an empty Manifest and the second fills its other half.
    // A further document of the same sort with the same key replaces the earlier one.
    Manifest& manifest = byRef[Key{key.Kind, key.APIVersion, key.Metadata.Name}];
    ZZ_TRY(loadCRDorCSD(*ref, *raw, path, manifest.crd, manifest.csd));
  }
  for (auto& [key, manifest] : byRef) {
    const GVKAndName& crdRef = manifest.csd.Spec.CRDRef;
    // An empty crdRef means that no CSD was read for this key, and a CRD alone is accepted. An
    // empty crd.Kind is the sign that the CSD has no CRD beside it.
    if (crdRef != GVKAndName{} && manifest.crd.Kind.empty()) {
      return Error(gostd::fmt::Sprintf("the CRDRef %v doesn't have a corresponding CRD file under manifest folder",
                                       refText(crdRef)));
    }
    manifests.push_back(std::move(manifest));
  }
  return Ok();
}

// The folder does the pairing here: all its files go into one Manifest, so no CRDRef is looked up
// or compared. An empty folder still adds an empty Manifest.
Status talvoLoader::loadManifestsWithSubFolders(const std::string& manifestsFolderPath,
                                                const std::vector<std::string>& subInfos) {
  for (const auto& folder : subInfos) {
    Manifest manifest;
    const std::string folderPath = gostd::path::Join({manifestsFolderPath, folder});
    auto names = files::ReadDirNames(folderPath);
    if (!names.ok()) return Error("error reading directory " + folderPath);
    for (const auto& name : *names) {
      const std::string path = gostd::path::Join({folderPath, name});
      auto raw = files::ReadFile(path);
      if (!raw.ok()) return Error(gostd::fmt::Sprintf("error reading file %v: %v", path, raw.error().message()));
      auto ref = codec::DecodeYamlOrJson<GVKAndName>(*raw);
      if (!ref.ok()) return Error(gostd::fmt::Sprintf("error reading file %v: %v", path, ref.error().message()));
      // Passing Spec selects the decoding of a bare spec, so files in this layout hold the spec
      // without the surrounding CSD document. Any kind other than a CRD, even an empty one, is
      // read this way.
      ZZ_TRY(loadCRDorCSD(*ref, *raw, path, manifest.crd, manifest.csd.Spec));
    }
    manifests.push_back(std::move(manifest));
  }
  return Ok();
}

// Being a template defined in this source file, it can serve the two callers above, but a caller
// in another source file would need an explicit instantiation here.
template <class CSDTarget>
Status talvoLoader::loadCRDorCSD(const GVKAndName& ref, const std::string& raw, const std::string& path,
                                 InternalCRD& crd, CSDTarget& csd) {
  if (ref.Kind == kCustomResourceDefinitionKind) {
    // The text is kept as read, before defaults and flattening, which work on a decoded copy. In
    // the flat layout this list follows the files while manifests follows the keys, so equal
    // indexes need not mean the same CRD.
    rawCRDs.push_back(raw);
    Status extracted;
    if (ref.APIVersion == kube::kCRDAPIVersionV1beta1) {
      extracted = extractV1beta1CRD(raw, crd);
    } else if (ref.APIVersion == kube::kCRDAPIVersionV1) {
      extracted = extractV1CRD(raw, crd);
    } else {
      return Error("unknown CRD version " + ref.APIVersion);
    }
    if (!extracted.ok())
      return Error(gostd::fmt::Sprintf("error extracting crd from file %v: %v", path, extracted.error().message()));
    return Ok();
  }
  auto decoded = codec::DecodeYamlOrJson<CSDTarget>(raw);
  if (!decoded.ok())
    return Error(gostd::fmt::Sprintf("error extracting csd from file %v: %v", path, decoded.error().message()));
  csd = std::move(decoded).value();
  return Ok();
}

// Defaults, conversion and validation come before the flattening, which
// then sees the defaulted document.
Status talvoLoader::extractV1CRD(std::string_view raw, InternalCRD& internalCRD) {
  auto crd = kube::DecodeV1CRD(raw);
  if (!crd.ok()) return crd.error();
  ZZ_TRY(kube::DefaultAndValidate(*crd));
  auto flat = kube::FlattenV1CRD(*crd);
  if (!flat.ok()) return flat.error();
  // The target is assigned after the last step that can fail, so an error leaves internalCRD as it
  // was.
  internalCRD = std::move(flat).value();
  return Ok();
}

// Takes the same steps as extractV1CRD with the v1beta1 decoder and flattener. Both end in an
// InternalCRD, so the callers need not tell the versions apart.
Status talvoLoader::extractV1beta1CRD(std::string_view raw, InternalCRD& internalCRD) {
  auto crd = kube::DecodeV1beta1CRD(raw);
  if (!crd.ok()) return crd.error();
  ZZ_TRY(kube::DefaultAndValidate(*crd));
  auto flat = kube::FlattenV1beta1CRD(*crd);
  if (!flat.ok()) return flat.error();
  internalCRD = std::move(flat).value();
  return Ok();
}

// Turns each vendor file, YAML or JSON, into JSON text by decoding it as a CustomResource and
// encoding that again. The stored text is thus not the file's own bytes.
Status talvoLoader::loadVendorFolder(const std::string& vendorFolderPath) {
  std::map<std::string, std::string> files;
  auto names = files::ReadDirNames(vendorFolderPath);
  if (!names.ok()) return Error("error reading files under path: " + names.error().message(), names.error());
  for (const auto& name : *names) {
    const std::string path = gostd::path::Join({vendorFolderPath, name});
    // Vendor files lie directly in the folder; a single sub-folder fails the whole read.
    if (files::IsDir(path)) return Error("unrecognized dir under path: " + name);
    auto content = files::ReadFile(path);
    if (!content.ok()) return Error(gostd::fmt::Sprintf("cannot open file %v: %v", name, content.error().message()));
    auto object = codec::DecodeYamlOrJson<CustomResource>(*content);
    if (!object.ok()) return Error(gostd::fmt::Sprintf("unable to read file %v: %v", name, object.error().message()));
    // Go writes the members of untyped maps in key order.
    for (auto& [key, value] : object->Spec) codec::SortKeys(value);
    auto json = codec::EncodeJson(codec::ToJsonValue(*object));
    if (!json.ok()) {
      return Error(gostd::fmt::Sprintf("error converting content in file %v into json format: %v", name,
                                       json.error().message()));
    }
    files.emplace(name, std::move(json).value());
  }
  // The results replace the member in one step after every file has succeeded, so a failure part
  // way leaves no partial set behind.
  vendor = std::move(files);
  return Ok();
}

}  // namespace zuziradi::talvo
