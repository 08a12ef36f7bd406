// The field tables of the HelmRelease records, compiled once here for every
// unit that encodes or decodes them.
#include "helm_package/release.hpp"

#include "codec/record_table.hpp"

namespace zuziradi::codec {

ZZ_RECORD_TABLE(helm::HelmReleaseSpec)
ZZ_RECORD_TABLE(helm::HelmRelease)

}  // namespace zuziradi::codec
