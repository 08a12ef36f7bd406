// The field tables of the Operator bundle records, compiled once here for
// every unit that decodes them.
#include "operator/types.hpp"

#include "codec/record_table.hpp"

namespace zuziradi::codec {

// Each line supplies the table that ZZ_OPERATOR_RECORD in operator/types.hpp declares extern for
// the same type. The two lists must stay in step: a record added there needs a line here.
// OperatorVersion has no line because it is read by a hand-written Codec, not through a field
// table.
ZZ_RECORD_TABLE(operator_::PackageChannel)
ZZ_RECORD_TABLE(operator_::PackageManifest)
ZZ_RECORD_TABLE(operator_::AppLink)
ZZ_RECORD_TABLE(operator_::Maintainer)
ZZ_RECORD_TABLE(operator_::Icon)
ZZ_RECORD_TABLE(operator_::APIResourceReference)
ZZ_RECORD_TABLE(operator_::Descriptor)
ZZ_RECORD_TABLE(operator_::CRDDescription)
ZZ_RECORD_TABLE(operator_::CustomResourceDefinitions)
ZZ_RECORD_TABLE(operator_::APIServiceDefinitions)
ZZ_RECORD_TABLE(operator_::PolicyRule)
ZZ_RECORD_TABLE(operator_::StrategyDeploymentPermissions)
ZZ_RECORD_TABLE(operator_::StrategyDeploymentSpec)
ZZ_RECORD_TABLE(operator_::StrategyDetailsDeployment)
ZZ_RECORD_TABLE(operator_::NamedInstallStrategy)
ZZ_RECORD_TABLE(operator_::InstallMode)
ZZ_RECORD_TABLE(operator_::RelatedImage)
ZZ_RECORD_TABLE(operator_::CleanupSpec)
ZZ_RECORD_TABLE(operator_::ClusterServiceVersionSpec)
ZZ_RECORD_TABLE(operator_::ClusterServiceVersion)

}  // namespace zuziradi::codec
