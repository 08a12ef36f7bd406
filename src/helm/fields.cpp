// The field tables of the chart records (Chart.yaml, Chart.lock), compiled
// once here for every unit that encodes or decodes them.
#include "helm/chart.hpp"

#include "codec/record_table.hpp"

namespace zuziradi::codec {

ZZ_RECORD_TABLE(helm::Maintainer)
ZZ_RECORD_TABLE(helm::Dependency)
ZZ_RECORD_TABLE(helm::Metadata)
ZZ_RECORD_TABLE(helm::Lock)

}  // namespace zuziradi::codec
