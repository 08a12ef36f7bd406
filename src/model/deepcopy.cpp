// Deep copies of the service package records. A copy never shares anything
// with its source; lists and maps that the copy makes anew are present (empty,
// not absent) even where the source's are absent.
#include <memory>

#include "zuziradi/model.hpp"

namespace zuziradi {
namespace {

// A present list with a copy of every element.
template <class T>
List<T> freshList(const List<T>& in) {
  // Elements are copied by their own copy constructor, so a list nested in an element keeps its
  // absence. Use deepList where that must not happen.
  List<T> out = List<T>::Empty();
  out.reserve(in.size());
  for (const auto& item : in) out.push_back(item);
  return out;
}

// A present list whose elements are copied with their own DeepCopyInto.
template <class T>
List<T> deepList(const List<T>& in) {
  List<T> out = List<T>::Empty();
  out.reserve(in.size());
  // Each element is first added in its default state and then filled in place, so the rules of its
  // own DeepCopyInto also hold for lists nested inside it.
  for (const auto& item : in) item.DeepCopyInto(out.emplace_back());
  return out;
}

template <class V>
Map<V> freshMap(const Map<V>& in) {
  Map<V> out = Map<V>::Empty();
  for (const auto& [key, value] : in) out[key] = value;
  return out;
}

}  // namespace

void ResourceMeta::DeepCopyInto(ResourceMeta& out) const { out = *this; }

void PackageMeta::DeepCopyInto(PackageMeta& out) const {
  // The assignment has to come first: it carries over the plain fields, but also any absent list,
  // which the lines below then replace. A new list field needs its own line here to be present in
  // the copy.
  out = *this;
  out.Capabilities = freshList(Capabilities);
  out.Categories = freshList(Categories);
  out.Architecture = freshList(Architecture);
  out.Scenes = freshList(Scenes);
  out.Industries = freshList(Industries);
  out.Devices = freshList(Devices);
  out.Links = freshList(Links);
  out.Maintainers = freshList(Maintainers);
  out.ServiceProviders = deepList(ServiceProviders);
}

void CredentialReference::DeepCopyInto(CredentialReference& out) const {
  out = *this;
  out.Keys = freshList(Keys);
}

// The target must be a different object, because the reset would otherwise drop the source's own
// credential before it is read.
void ServiceEntry::DeepCopyInto(ServiceEntry& out) const {
  out.EntryName = EntryName;
  out.EntryType = EntryType;
  out.Endpoint = Endpoint;
  // The target may already hold a credential from earlier use, and it must end with none when the
  // source has none.
  out.Credential.reset();
  if (Credential) Credential->DeepCopyInto(out.Credential.emplace());
}

void Descriptor::DeepCopyInto(Descriptor& out) const {
  out = *this;
  out.XDescriptors = freshList(XDescriptors);
}

void Resource::DeepCopyInto(Resource& out) const {
  // Copying onto itself changes nothing, so lists that are absent stay absent in that one case.
  if (this == &out) return;
  Meta.DeepCopyInto(out.Meta);
  out.OwnedResources = freshList(OwnedResources);
  out.CapabilityRef = deepList(CapabilityRef);
  // An element that refers to no resource stays so in the copy.
  List<Box<Resource>> refs = List<Box<Resource>>::Empty();
  refs.reserve(ServiceEntityRef.size());
  for (const auto& ref : ServiceEntityRef) {
    Box<Resource>& copy = refs.emplace_back();
    // This calls the same method again for each resource referred to, so nested references are
    // copied to their full depth.
    if (ref) ref->DeepCopyInto(copy.emplace());
  }
  out.ServiceEntityRef = std::move(refs);
  out.ServiceEntries = deepList(ServiceEntries);
  out.Validation = Validation;
  out.SpecDescriptors = deepList(SpecDescriptors);
  out.StatusDescriptors = deepList(StatusDescriptors);
  out.VersionDefinition = VersionDefinition;
}

void StrategyPermissions::DeepCopyInto(StrategyPermissions& out) const {
  out = *this;
  out.Rules = freshList(Rules);
}

// There is no whole-record assignment here, so a field that is not named below would be missing
// from the copy.
void InstallDependency::DeepCopyInto(InstallDependency& out) const {
  out.StrategyName = StrategyName;
  out.DeploymentSpecs = freshList(DeploymentSpecs);
  out.Permissions = deepList(Permissions);
  out.ClusterPermissions = deepList(ClusterPermissions);
  out.CustomResourceDefinitions = freshList(CustomResourceDefinitions);
}

void UpgradeDependency::DeepCopyInto(UpgradeDependency& out) const {
  out = *this;
  out.Skips = freshList(Skips);
}

void LifecycleSpec::DeepCopyInto(LifecycleSpec& out) const {
  Install.DeepCopyInto(out.Install);
  Upgrade.DeepCopyInto(out.Upgrade);
  out.Operations = freshMap(Operations);
}

void ServicePackage::DeepCopyInto(ServicePackage& out) const {
  if (this == &out) return;
  Meta.DeepCopyInto(out.Meta);
  out.Resources = deepList(Resources);
  Lifecycle.DeepCopyInto(out.Lifecycle);
  out.Raw = Raw;
}

// Each record listed below gets a DeepCopy that fills a default object, so it must be default
// constructible and have a DeepCopyInto.
#define ZZ_DEFINE_DEEP_COPY(T) \
  T T::DeepCopy() const {      \
    T out;                     \
    DeepCopyInto(out);         \
    return out;                \
  }
ZZ_DEFINE_DEEP_COPY(ResourceMeta)
ZZ_DEFINE_DEEP_COPY(PackageMeta)
ZZ_DEFINE_DEEP_COPY(CredentialReference)
ZZ_DEFINE_DEEP_COPY(ServiceEntry)
ZZ_DEFINE_DEEP_COPY(Descriptor)
ZZ_DEFINE_DEEP_COPY(Resource)
ZZ_DEFINE_DEEP_COPY(StrategyPermissions)
ZZ_DEFINE_DEEP_COPY(InstallDependency)
ZZ_DEFINE_DEEP_COPY(UpgradeDependency)
ZZ_DEFINE_DEEP_COPY(LifecycleSpec)
ZZ_DEFINE_DEEP_COPY(ServicePackage)
#undef ZZ_DEFINE_DEEP_COPY

std::unique_ptr<ServicePackage> DeepCopy(const ServicePackage* in) {
  // A null source gives a null result. Otherwise the caller owns the new package.
  if (!in) return nullptr;
  auto out = std::make_unique<ServicePackage>();
  in->DeepCopyInto(*out);
  return out;
}

}  // namespace zuziradi
