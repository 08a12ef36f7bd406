// The field tables of the service package model, compiled once here for
// every unit that encodes or decodes its records.
#include "model/fields.hpp"

#include "codec/record_table.hpp"

namespace zuziradi::codec {

ZZ_RECORD_TABLE(Logo)
ZZ_RECORD_TABLE(AppLink)
ZZ_RECORD_TABLE(Maintainer)
ZZ_RECORD_TABLE(PackageReference)
ZZ_RECORD_TABLE(ResourceMeta)
ZZ_RECORD_TABLE(PackageMeta)
ZZ_RECORD_TABLE(CredentialReference)
ZZ_RECORD_TABLE(ServiceEntry)
ZZ_RECORD_TABLE(Restriction)
ZZ_RECORD_TABLE(Descriptor)
ZZ_RECORD_TABLE(VersionDefinition)
ZZ_RECORD_TABLE(Resource)
ZZ_RECORD_TABLE(StrategyDeploymentSpec)
ZZ_RECORD_TABLE(StrategyPermissions)
ZZ_RECORD_TABLE(InstallDependency)
ZZ_RECORD_TABLE(UpgradeDependency)
ZZ_RECORD_TABLE(LifecycleSpec)
ZZ_RECORD_TABLE(ServicePackage)
ZZ_RECORD_TABLE(CustomResource)

}  // namespace zuziradi::codec
