// The mapping of a read bundle into a service package: metadata from the
// CSV and the package manifest, one resource per CRD completed from the
// CSV's owned-CRD descriptions and examples, the lifecycle, and the bundle
// packed as a zip.
#include <utility>

#include "archive/archive.hpp"
#include "codec/json_text.hpp"
#include "common/common.hpp"
#include "model/fields.hpp"
#include "operator/handler.hpp"
#include "zuziradi/archive.hpp"
#include "zuziradi/talvo_types.hpp"

namespace zuziradi::operator_ {
namespace {

// The CSV's metadata.annotations[key], or the empty text.
std::string annotation(const ClusterServiceVersion& csv, std::string_view key) {
  // An absent annotation and one with an empty value look the same to callers; operationsFromCSV
  // looks the key up itself because it needs the difference.
  const std::string* value = csv.ObjectMeta.Annotations.find(key);
  return value ? *value : std::string();
}

// Appends to out and returns it. Taking the list by value lets the caller move its present list in
// and get it back extended, without losing entries it already holds.
List<zuziradi::Descriptor> descriptorsFrom(const List<Descriptor>& in, List<zuziradi::Descriptor> out) {
  for (const auto& d : in) {
    zuziradi::Descriptor& o = out.emplace_back();
    o.Path = d.Path;
    o.DisplayName = d.DisplayName;
    o.Description = d.Description;
    o.XDescriptors = d.XDescriptors;
    o.Value = d.Value;
  }
  return out;
}

List<zuziradi::StrategyPermissions> permissionsFrom(const List<StrategyDeploymentPermissions>& in) {
  List<zuziradi::StrategyPermissions> out;
  for (const auto& p : in) {
    zuziradi::StrategyPermissions& o = out.emplace_back();
    o.ServiceAccountName = p.ServiceAccountName;
    // Keeps a null rule list apart from an empty one: a null list stays null, while a present list
    // with no rules becomes an empty list. The loop alone would leave both null.
    if (!p.Rules.isNull()) o.Rules = List<Json>::Empty();
    for (const auto& rule : p.Rules) o.Rules.push_back(codec::ToJsonValue(rule));
  }
  return out;
}

// Numbers as Go reads them into an untyped value: every number a float64.
void numbersAsDoubles(Json& value) {
  // is_number_integer is true for unsigned values too, so the inner test picks the right type to
  // read; reading a large unsigned value as signed would change it. The integer 3 becomes 3.0, and
  // integers beyond 2^53 may be rounded.
  if (value.is_number_integer()) {
    value = value.is_number_unsigned() ? static_cast<double>(value.get<std::uint64_t>())
                                       : static_cast<double>(value.get<std::int64_t>());
  } else if (value.is_structured()) {
    // Covers arrays and objects alike, since iterating an object yields its member values. Texts,
    // booleans, nulls and floating-point numbers stay as they are.
    for (auto& item : value) numbersAsDoubles(item);
  }
}

}  // namespace

// The check for a CSV comes first because the helpers called below dereference csv without testing
// it. Packing the folder comes last, so a bundle that cannot be mapped fails before any archive is
// made. On an error the partly filled package is dropped.
Result<ServicePackage> operatorLoader::ToServicePack() const {
  if (!csv) return Error("no csv file found, please provide one");
  auto meta = constructPackageMeta();
  if (!meta.ok()) return meta.error();
  auto resources = constructResources();
  if (!resources.ok()) return resources.error();

  ServicePackage pack;
  pack.Meta = std::move(meta).value();
  for (auto& r : *resources) {
    // The metadata must be copied before the next line moves the resource away. resourceFromCRD
    // gives every resource this role, so each CRD of the bundle is listed as a service provider.
    if (r.Meta.Role == kRoleServiceEntity) pack.Meta.ServiceProviders.push_back(r.Meta);
    pack.Resources.push_back(std::move(r));
  }
  auto lifecycle = getLifecycle();
  if (!lifecycle.ok()) return lifecycle.error();
  pack.Lifecycle = std::move(lifecycle).value();
  auto raw = constructRaw(filePath);
  if (!raw.ok()) return Wrap("error constructing raw", raw.error());
  pack.Raw = std::move(raw).value();
  return pack;
}

// The parsed version is rendered again, so the text may differ from the one in the CSV: "v1.2"
// comes out as "1.2.0". Package metadata and resource references both use it and therefore agree.
std::string operatorLoader::version() const { return csv ? csv->Spec.Version.Version.String() : std::string(); }

Result<PackageMeta> operatorLoader::constructPackageMeta() const {
  const auto& spec = csv->Spec;
  const auto& annotations = csv->ObjectMeta.Annotations;
  PackageMeta m;
  // The name comes from the package manifest and the CSV's own name becomes the alias: manifest
  // "demo" with CSV "demo.v1.2.0" gives Name "demo" and Alias "demo.v1.2.0". Without a manifest in
  // the bundle the name is empty.
  m.Name = manifest.PackageName;
  m.Version = version();
  m.Alias = csv->ObjectMeta.Name;
  m.DisplayName = spec.DisplayName;
  m.Type = ServiceType(kServiceTypeOperator);
  m.Source = annotation(*csv, "source");
  m.Capabilities = common::AttributesFromAnnotation(annotations, "capabilities");
  m.BriefDescription = annotation(*csv, "description");
  m.Detail = spec.Description;
  m.Categories = common::AttributesFromAnnotation(annotations, "categories");
  m.Architecture = common::AttributesFromAnnotation(annotations, "architecture");
  m.Scenes = common::AttributesFromAnnotation(annotations, "scenes");
  m.Industries = common::AttributesFromAnnotation(annotations, "industries");
  m.Devices = common::AttributesFromAnnotation(annotations, "devices");
  // Only the first icon is used; the test guards front() against an empty list.
  if (!spec.Icon.empty()) {
    m.Logo.Data = spec.Icon.front().Data;
    m.Logo.MediaType = spec.Icon.front().MediaType;
  }
  // Filled by position, name before URL, so the order of members in the target type matters here
  // and in the Links and Maintainers loops.
  m.Provider = {spec.Provider.Name, spec.Provider.URL};
  for (const auto& link : spec.Links) m.Links.push_back({link.Name, link.URL});
  m.Repository = annotation(*csv, "repository");
  m.ContainerImage = annotation(*csv, "containerImage");
  for (const auto& maintainer : spec.Maintainers) m.Maintainers.push_back({maintainer.Name, maintainer.Email});
  ZZ_TRY(validateVersion(m.Version));
  return m;
}

Status validateVersion(std::string_view v) {
  // Only success or failure counts and the parsed value is dropped. The lenient reading accepts
  // short forms such as "v1.2".
  auto parsed = semver::blang::ParseTolerant(v);
  if (!parsed.ok()) return Wrap("invalid version format", parsed.error());
  return Ok();
}

// Must produce the same key as getCSVExamples, which joins apiVersion and kind. Group "demo",
// version "v1" and kind "Foo" give "demo/v1/Foo"; an example with apiVersion "demo/v1" and kind
// "Foo" gets the same key.
std::string getGVK(const InternalCRD& crd) { return crd.Group + "/" + crd.Version + "/" + crd.Kind; }

Result<List<Resource>> operatorLoader::constructResources() const {
  // The examples are read once for all CRDs, and an error in them fails the whole mapping.
  auto examples = getCSVExamples(*csv);
  if (!examples.ok()) return examples.error();
  // The owned descriptions by kind; a later one of the same kind wins.
  std::map<std::string, const CRDDescription*> owned;
  // The map holds pointers into the CSV, which the loader owns and this const method leaves
  // unchanged, so they stay valid for the loop below.
  for (const auto& description : csv->Spec.CustomResourceDefinitions.Owned) owned[description.Kind] = &description;

  List<Resource> resources;
  for (const auto& crd : crds) {
    Resource r = resourceFromCRD(crd);
    // Examples are matched by group, version and kind, the descriptions on the next line by kind
    // alone. A CRD without a match keeps the values set by resourceFromCRD.
    if (auto it = examples->find(getGVK(crd)); it != examples->end()) r.Meta.Example = it->second;
    if (auto it = owned.find(crd.Kind); it != owned.end()) fillCSVRelatedInfoIntoResource(r, *it->second);
    resources.push_back(std::move(r));
  }
  return resources;
}

Resource operatorLoader::resourceFromCRD(const InternalCRD& crd) const {
  Resource r;
  r.Meta.Kind = crd.Kind;
  r.Meta.APIVersion = crd.Group + "/" + crd.Version;
  r.Meta.ClusterScoped = crd.ClusterScoped;
  r.Meta.Role = ResourceRole(kRoleServiceEntity);
  r.Meta.Shareable = false;
  // Takes the manifest name and version() just as constructPackageMeta does, so the reference
  // names the package being built.
  r.Meta.PackageRef = PackageReference{manifest.PackageName, version()};
  r.Validation = crd.Validation;
  return r;
}

// Overwrites the display name and description but appends to the owned resources and descriptors,
// so it should run once for a resource.
void fillCSVRelatedInfoIntoResource(Resource& r, const CRDDescription& csvCRD) {
  r.Meta.DisplayName = csvCRD.DisplayName;
  r.Meta.Description = csvCRD.Description;
  for (const auto& owned : csvCRD.Resources) {
    TypeMeta& t = r.OwnedResources.emplace_back();
    t.Kind = owned.Kind;
    // The reference's version text is stored as the API version unchanged; its Name has no place
    // in TypeMeta and is not carried over.
    t.APIVersion = owned.Version;
  }
  r.SpecDescriptors = descriptorsFrom(csvCRD.SpecDescriptors, std::move(r.SpecDescriptors));
  r.StatusDescriptors = descriptorsFrom(csvCRD.StatusDescriptors, std::move(r.StatusDescriptors));
}

Result<std::map<std::string, std::string>> getCSVExamples(const ClusterServiceVersion& csv) {
  auto dom = codec::ParseJson(annotation(csv, "alm-examples"));
  if (!dom.ok()) return dom.error();
  // Go reads the examples' untyped members with float64 numbers.
  numbersAsDoubles(*dom);
  auto examples = codec::FromJsonValue<List<CustomResource>>(*dom);
  if (!examples.ok()) return examples.error();
  std::map<std::string, std::string> out;
  for (auto& example : *examples) {
    // The spec's untyped maps are written with sorted keys, as Go writes maps.
    for (auto& [key, value] : example.Spec) codec::SortKeys(value);
    // Encoding the decoded record, not the annotation's text, gives all examples one layout
    // whatever spacing the CSV used.
    auto text = codec::EncodeJson(codec::ToJsonValue(example), 1);
    if (!text.ok()) {
      return Wrap("error marshal example input for csv " + csv.ObjectMeta.Name, text.error());
    }
    // When two examples share apiVersion and kind, the later one replaces the earlier.
    out[example.APIVersion + "/" + example.Kind] = std::move(text).value();
  }
  return out;
}

Result<LifecycleSpec> operatorLoader::getLifecycle() const {
  LifecycleSpec lifecycle;
  lifecycle.Install = installDependencyFromCSV();
  // Of the three parts only the upgrade part can fail, because it checks the skip range.
  auto upgrade = upgradeDependencyFromCSV();
  if (!upgrade.ok()) return upgrade.error();
  lifecycle.Upgrade = std::move(upgrade).value();
  lifecycle.Operations = operationsFromCSV();
  return lifecycle;
}

InstallDependency operatorLoader::installDependencyFromCSV() const {
  const auto& strategy = csv->Spec.InstallStrategy;
  InstallDependency install;
  install.StrategyName = strategy.StrategyName;
  // Takes name and spec of each deployment by position; the Label map is not carried over.
  for (const auto& d : strategy.StrategySpec.DeploymentSpecs) install.DeploymentSpecs.push_back({d.Name, d.Spec});
  install.Permissions = permissionsFrom(strategy.StrategySpec.Permissions);
  install.ClusterPermissions = permissionsFrom(strategy.StrategySpec.ClusterPermissions);
  // The complete CRD texts as read from the files, in walk order, not the parsed forms that
  // constructResources uses.
  install.CustomResourceDefinitions = rawCRDs;
  return install;
}

Result<UpgradeDependency> operatorLoader::upgradeDependencyFromCSV() const {
  UpgradeDependency upgrade;
  upgrade.SkipRange = annotation(*csv, "olm.skipRange");
  // An empty range is allowed and means the annotation gave none. Any other text, such as ">=1.0.0
  // <1.2.0", must parse, but the parsed range serves only as a check and the original text is what
  // gets stored.
  if (!upgrade.SkipRange.empty()) {
    if (auto range = semver::blang::ParseRange(upgrade.SkipRange); !range.ok()) {
      return Wrap("invalid version replace range format " + upgrade.SkipRange, range.error());
    }
  }
  // Holds the CSV's name, such as "demo.v1.2.0", not spec.version. OLM's replaces and skips also
  // name CSVs, so the three values can be compared with each other.
  upgrade.Version = csv->ObjectMeta.Name;
  upgrade.Replaces = csv->Spec.Replaces;
  upgrade.Skips = csv->Spec.Skips;
  return upgrade;
}

Map<std::string> operatorLoader::operationsFromCSV() const {
  Map<std::string> operations;
  const std::string key = std::string(PackageApiGroup) + "/logpath";
  // The entry exists only when the annotation does: an empty annotation gives an empty "logPath",
  // an absent one gives no entry.
  if (const std::string* logPath = csv->ObjectMeta.Annotations.find(key)) operations["logPath"] = *logPath;
  return operations;
}

Result<Bytes> constructRaw(const std::string& rawPackagePath) {
  // operatorLoader::filePath is empty until a walk has ended without problems.
  if (rawPackagePath.empty()) return Bytes();
  auto packed = archive::PackThroughTempArchive(rawPackagePath, CompressionType::Zip, "operator");
  if (!packed.ok()) return packed.error();
  return Bytes(std::move(packed).value());
}

}  // namespace zuziradi::operator_
