// The Talvo package writer: raw package, metadata.yaml, the CRD, CSD and
// vendor files under manifests, and lifecycle.yaml.

#include <algorithm>
#include <set>
#include <vector>

#include "codec/yaml.hpp"
#include "common/common.hpp"
#include "files/files.hpp"
#include "gostd/fmt.hpp"
#include "gostd/path.hpp"
#include "gostd/strconv.hpp"
#include "gostd/strings.hpp"
#include "writer/writer.hpp"
#include "zuziradi/archive.hpp"

namespace zuziradi::writer {
namespace {
using common::kMetadataFile;
using common::kLifecycleFile;
using common::kManifestsFolder;
using common::kVendorFolder;
using common::kRawFolder;

// Just the parts of a CustomResourceDefinition (v1 or v1beta1) that the
// writer reads: kind, apiVersion, metadata.name and spec.names.kind.
struct CRDNames {
  // The kind that the definition introduces. processCRDs finds the matching resources by it and
  // derives the file names from it.
  std::string Kind;
  friend bool operator==(const CRDNames&, const CRDNames&) = default;
};
struct CRDSpec {
  CRDNames Names;
};
// The inherited Kind is that of the document itself, while Spec.Names.Kind is the kind it defines.
// The CSD's reference takes the first, file names and resource matching the second.
struct CRDHead : TypeMeta {
  ObjectMeta Metadata;
  CRDSpec Spec;
};

}  // namespace
}  // namespace zuziradi::writer

namespace zuziradi::codec {

// These specializations stand in the codec namespace, between two blocks of the writer's, because
// C++ wants them declared before the FromJsonValue<CRDHead> call in processCRDs instantiates them.
template <>
struct Record<writer::CRDNames> {
  using T = writer::CRDNames;
  static constexpr std::string_view name = "CustomResourceDefinitionNames", package = "v1";
  static constexpr auto fields = std::make_tuple(field("kind", &T::Kind));
};

template <>
struct Record<writer::CRDSpec> {
  using T = writer::CRDSpec;
  static constexpr std::string_view name = "CustomResourceDefinitionSpec", package = "v1";
  static constexpr auto fields = std::make_tuple(always("names", &T::Names));
};

template <>
struct Record<writer::CRDHead> {
  using T = writer::CRDHead;
  static constexpr std::string_view name = "CustomResourceDefinition", package = "v1";
  // Kind and APIVersion are named through T although they are members of the TypeMeta base.
  static constexpr auto fields = std::make_tuple(field("kind", &T::Kind), field("apiVersion", &T::APIVersion),
                                                 always("metadata", &T::Metadata), always("spec", &T::Spec));
};

}  // namespace zuziradi::codec

namespace zuziradi::writer {
namespace {


// The raw archive goes into a fresh file of a unique name in the working
// directory, created exclusively (never through an existing file or link).
// The suffix tells the unpacker the format.
Result<std::string> writeTemporaryArchive(const Bytes& raw, std::string_view suffix) {
  auto temp = files::CreateTemp("", "compressedPackage-", suffix);
  if (!temp.ok()) return temp.error();
  // The open descriptor is handed over here and is not used afterwards; what remains is the path.
  ZZ_TRY(files::WriteAndClose(std::move(temp->fd), temp->path, raw.data()));
  // The file now belongs to the caller, who has to remove it after unpacking.
  return temp->path;
}

// Unpacks the raw archive into dir and names the unpacked package folder "raw".
Status writeRawPackage(const ServicePackage& pack, const std::string& dir) {
  const std::string& type = pack.Meta.Type;
  // Every type other than Helm is unpacked as a zip.
  const std::string suffix = type == kServiceTypeHelm ? ".tgz" : ".zip";
  const std::string target = gostd::path::Clean(dir);

  // Entries already in dir are told apart from what the archive brings.
  std::set<std::string> before;
  // If the folder can't be listed, for instance because it doesn't exist yet, the set stays empty
  // and every entry found later counts as new.
  if (auto existing = files::ReadDirNames(target); existing.ok()) before.insert(existing->begin(), existing->end());

  auto archive = writeTemporaryArchive(pack.Raw, suffix);
  if (!archive.ok()) {
    return Wrap(gostd::fmt::Sprintf("error writing Raw to a compressed %v Package", type), archive.error());
  }
  if (auto unpacked = UnWrapArchivePackage(*archive, target); !unpacked.ok()) {
    // The temporary archive sits in the working directory: it goes whatever
    // the unpacking ended in.
    (void)files::Remove(*archive);
    // The unpacking error is the one reported; the outcome of the removal is dropped so that it
    // can't hide the cause.
    return Wrap(gostd::fmt::Sprintf("error decompressed %v package", type), unpacked.error());
  }
  if (auto removed = files::Remove(*archive); !removed.ok()) {
    return Wrap(gostd::fmt::Sprintf("error removing temporary compressed %v package", type), removed.error());
  }
  // Listed again after unpacking, to be compared with the names in before.
  auto entries = files::ReadDirNames(dir);
  if (!entries.ok()) return Wrap(gostd::fmt::Sprintf("error reading path %v", dir), entries.error());
  // The package folder is the first entry that the archive added, in name
  // order. When it added none (its folder merged into one already there),
  // an existing "raw" is kept; entries that were there before are never
  // renamed.
  std::string unpacked;
  // With metadata.yaml there before and metadata.yaml and pkg-1 there now, pkg-1 is picked and
  // later renamed to "raw".
  for (const auto& name : *entries) {
    if (!before.contains(name)) {
      unpacked = name;
      break;
    }
  }
  if (unpacked.empty()) {
    if (std::find(entries->begin(), entries->end(), kRawFolder) == entries->end()) {
      return Error(gostd::fmt::Sprintf("error decompressed %v package: the archive holds no entry", type));
    }
    unpacked = kRawFolder;
  }
  // The folder already has its final name, either from the archive or from the fallback above, so
  // there is nothing to rename.
  if (unpacked == kRawFolder) return Ok();
  std::string from = gostd::path::Join({dir, unpacked});
  std::string to = gostd::path::Join({dir, kRawFolder});
  if (auto renamed = files::Rename(from, to); !renamed.ok()) {
    return Wrap(gostd::fmt::Sprintf("error renaming %v package to 'raw'", type), renamed.error());
  }
  return Ok();
}

}  // namespace

// Matches the kind exactly, including case. An unknown kind gives an empty name rather than an
// error, so the caller has to cope with that.
std::string vendorFileName(std::string_view capabilityKind) {
  static constexpr std::pair<std::string_view, std::string_view> kVendorFiles[] = {
      {"MonitorConfig", "monitor_config.yaml"},
      {"AlarmConfig", "alarm_config.yaml"},
      {"LogConfig", "log_config.yaml"},
  };
  for (const auto& [kind, file] : kVendorFiles) {
    if (kind == capabilityKind) return std::string(file);
  }
  return "";
}

// Fills in what can be taken straight from the resource. The capability and dependency lists are
// just prepared here; constructCSDAndVendorFolderFromResource fills them, because each of their
// entries goes with a file to be written.
CustomServiceDefinitionSpec constructCSDSpec(const GVKAndName& crdRef, const Resource& r) {
  CustomServiceDefinitionSpec spec;
  spec.CRDRef = crdRef;
  spec.DisplayName = r.Meta.DisplayName;
  spec.Description = r.Meta.Description;
  spec.Role = r.Meta.Role;
  spec.Shareable = r.Meta.Shareable;
  spec.CapabilityRequirements = List<CapabilityRequirement>::Empty();
  // Room for one entry per reference, as the caller appends exactly one for each that it accepts.
  spec.CapabilityRequirements.reserve(r.CapabilityRef.size());
  spec.ServiceEntityDependencies = List<ServiceEntityDependency>::Empty();
  spec.ServiceEntityDependencies.reserve(r.ServiceEntityRef.size());
  spec.ServiceEntries = r.ServiceEntries;
  // Carries over kind and API version; the member between them is left empty.
  for (const auto& owned : r.OwnedResources) spec.OwnedResources.push_back({owned.Kind, "", owned.APIVersion});
  spec.Descriptors.Spec = r.SpecDescriptors;
  spec.Descriptors.Status = r.StatusDescriptors;
  // The resource's example serves as the default configuration, whereas the examples of referenced
  // resources go into vendor files.
  spec.DefaultConfiguration = r.Meta.Example;
  spec.VersionDefinition = r.VersionDefinition;
  return spec;
}

// Builds the CSD for one resource and writes the files it points to, but not the CSD itself, which
// processCRDs stores. The index i is zero-based and used for file names and messages. An error
// ends the work at once, and vendor files written before it stay on disk.
Result<CustomServiceDefinition> constructCSDAndVendorFolderFromResource(std::size_t i, const Resource& r,
                                                                        const GVKAndName& crdRef,
                                                                        std::string_view crdKind,
                                                                        const std::string& path) {
  CustomServiceDefinitionSpec csdSpec = constructCSDSpec(crdRef, r);
  const std::string vendorDir = gostd::path::Join({path, kManifestsFolder, kVendorFolder});
  // Made before the loops since they write into it; a resource without any references still gets
  // the folder.
  if (auto made = files::MkdirAll(vendorDir, files::kDocumentFolderMode); !made.ok()) {
    return Wrap("error creating path", made.error(), " ");
  }
  auto writeVendorFile = [&](const std::string& fileName, std::string_view text) -> Status {
    std::string file = gostd::path::Join({vendorDir, fileName});
    if (auto written = files::WriteFile(file, text); !written.ok()) {
      return Wrap("unable to write data into file " + file, written.error());
    }
    return Ok();
  };

  for (const ResourceMeta& capability : r.CapabilityRef) {
    std::string fileName = vendorFileName(capability.Kind);
    CapabilityRequirement requirement;
    requirement.Kind = capability.Kind;
    requirement.APIVersion = capability.APIVersion;
    // The path is relative to the manifests folder, where the CSD file is put too, while the file
    // itself is written below path.
    requirement.DefaultPath = gostd::path::Join({kVendorFolder, fileName});
    csdSpec.CapabilityRequirements.push_back(std::move(requirement));
    // A kind without a vendor file name points at the vendor folder itself,
    // which cannot be written as a file: such a capability fails here.
    ZZ_TRY(writeVendorFile(fileName, capability.Example));
  }

  for (std::size_t j = 0; j < r.ServiceEntityRef.size(); ++j) {
    const Box<Resource>& ref = r.ServiceEntityRef[j];
    // The box may be empty, so it is tested before anything is read through it. Messages count
    // from 1, as the file names do.
    if (!ref)
      return Error(
          gostd::fmt::Sprintf("service entity reference %v of resource %v refers to no resource", j + 1, i + 1));
    // The package reference is required here because its name becomes the dependency's Service
    // below.
    if (!ref->Meta.PackageRef) {
      return Error(gostd::fmt::Sprintf("service entity reference %v of resource %v (kind %v) has no package reference",
                                       j + 1, i + 1, ref->Meta.Kind));
    }
    // The first reference of the third resource has i = 2 and j = 0 and gives dependency_file_3_1.
    // The resource number keeps files of different resources apart in the shared vendor folder.
    std::string fileName = gostd::fmt::Sprintf("dependency_file_%v_%v", i + 1, j + 1);
    ServiceEntityDependency dependency;
    dependency.Kind = ref->Meta.Kind;
    dependency.APIVersion = ref->Meta.APIVersion;
    dependency.DefaultPath = gostd::path::Join({kVendorFolder, fileName});
    dependency.Service = ref->Meta.PackageRef->Name;
    csdSpec.ServiceEntityDependencies.push_back(std::move(dependency));
    ZZ_TRY(writeVendorFile(fileName, ref->Meta.Example));
  }

  CustomServiceDefinition csd;
  csd.APIVersion = std::string(PackageApiGroup) + "/v1beta1";
  csd.Kind = kCustomServiceDefinitionKind;
  // Lowercased like the file names: kind Widget gives widget-csd.
  csd.Metadata.Name = gostd::strings::ToLower(crdKind) + "-csd";
  csd.Spec = std::move(csdSpec);
  return csd;
}

// Handles the definitions one by one: parse the text, store it, then write a CSD for the resources
// of the same kind. Errors stop the loop, so definitions after a bad one are not processed, and
// files of earlier ones remain.
Status processCRDs(const ServicePackage& servicePackage, const std::string& dir) {
  for (const std::string& text : servicePackage.Lifecycle.Install.CustomResourceDefinitions) {
    auto document = codec::ParseYamlOrJson(text);
    // Folds a parse error and a decoding error into one result, so both are reported with the same
    // message below.
    Result<CRDHead> crd = document.ok() ? codec::FromJsonValue<CRDHead>(*document) : Result<CRDHead>(document.error());
    if (!crd.ok()) {
      return Wrap("servicePackage.Lifecycle.Install.CustomResourceDefinitions is invalid", crd.error());
    }
    const std::string& crdKind = crd->Spec.Names.Kind;
    // The kind names files inside manifests; it must not lead elsewhere.
    if (crdKind.find('/') != std::string::npos || crdKind.find('\0') != std::string::npos) {
      return Error("servicePackage.Lifecycle.Install.CustomResourceDefinitions is invalid: kind " +
                   gostd::strconv::Quote(crdKind) + " cannot name a file");
    }
    const std::string lowerKind = gostd::strings::ToLower(crdKind);
    const std::string manifests = gostd::path::Join({dir, kManifestsFolder});
    // Kind Widget gives manifests/widget_crd.yaml.
    const std::string crdFile = gostd::path::Join({manifests, lowerKind + "_crd.yaml"});
    if (auto made = files::MkdirAll(manifests, files::kDocumentFolderMode); !made.ok()) {
      return Wrap("error creating path", made.error(), " ");
    }
    // The text is stored as it came in, not rebuilt from CRDHead, which holds just a few of its
    // fields and would lose the rest.
    if (auto written = files::WriteFile(crdFile, text); !written.ok()) {
      return Wrap("unable to write data into file " + crdFile, written.error());
    }

    GVKAndName crdRef;
    crdRef.Kind = crd->Kind;
    crdRef.APIVersion = crd->APIVersion;
    crdRef.Metadata.Name = crd->Metadata.Name;

    const auto& resources = servicePackage.Resources;
    for (std::size_t i = 0; i < resources.size(); ++i) {
      // Compares the kind as written, not the lowercased one. A definition that no resource
      // matches leaves just its _crd.yaml file.
      if (resources[i].Meta.Kind != crdKind) continue;
      auto csd = constructCSDAndVendorFolderFromResource(i, resources[i], crdRef, crdKind, dir);
      if (!csd.ok()) return Wrap("error constructing from Resource", csd.error());
      const std::string csdFile = gostd::path::Join({dir, kManifestsFolder, lowerKind + "_csd.yaml"});
      if (auto written = common::WriteStructToYAMLFile(*csd, csdFile); !written.ok()) {
        return Wrap("unable to write data into file " + csdFile, written.error());
      }
    }
  }
  return Ok();
}

}  // namespace zuziradi::writer

namespace zuziradi {

// Takes the package by value, as fields are cleared below before they are written. The steps run
// in a fixed order and the first error returns at once, leaving the files written so far in dir.
Status ConvertServicePackToTalvoPackage(ServicePackage servicePackage, std::string dir) {
  // A package without raw bytes skips the unpacking and gets no "raw" folder from here. It runs
  // first, so the files written below aren't among the entries that writeRawPackage compares.
  if (!servicePackage.Raw.empty()) ZZ_TRY(writer::writeRawPackage(servicePackage, dir));

  // Leaves the providers out of what metadata.yaml is written from.
  servicePackage.Meta.ServiceProviders.setNull();
  const std::string metadataFile = gostd::path::Join({dir, writer::kMetadataFile});
  if (auto written = common::WriteStructToYAMLFile(servicePackage.Meta, metadataFile); !written.ok()) {
    return Wrap(gostd::fmt::Sprintf("error writing %v file", writer::kMetadataFile), written.error());
  }

  ZZ_TRY(writer::processCRDs(servicePackage, dir));

  // Must come after processCRDs, which reads this list; cleared earlier, no CRD or CSD files would
  // be written. The definitions now have files of their own under manifests, so lifecycle.yaml is
  // written without them.
  servicePackage.Lifecycle.Install.CustomResourceDefinitions.setNull();
  servicePackage.Lifecycle.Upgrade.Version.clear();
  const std::string lifecycleFile = gostd::path::Join({dir, writer::kLifecycleFile});
  if (auto written = common::WriteStructToYAMLFile(servicePackage.Lifecycle, lifecycleFile); !written.ok()) {
    return Wrap(gostd::fmt::Sprintf("error writing %v file", writer::kLifecycleFile), written.error());
  }
  return Ok();
}

}  // namespace zuziradi
