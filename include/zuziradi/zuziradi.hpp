// zuziradi: read Helm charts, Operator bundles and Talvo packages into one
// service package record and write Talvo packages. Umbrella header: it
// includes every public header.
#pragma once

#include "zuziradi/error.hpp"
#include "zuziradi/values.hpp"
#include "zuziradi/codec.hpp"
#include "zuziradi/kube/meta.hpp"
#include "zuziradi/kube/json_schema.hpp"
#include "zuziradi/kube/crd_v1.hpp"
#include "zuziradi/kube/crd_v1beta1.hpp"
#include "zuziradi/kube/intake.hpp"
#include "zuziradi/model.hpp"
#include "zuziradi/archive.hpp"
#include "zuziradi/framework.hpp"
#include "zuziradi/handlers.hpp"
#include "zuziradi/helm.hpp"
#include "zuziradi/talvo_types.hpp"
#include "zuziradi/writer.hpp"
#include "zuziradi/convert.hpp"
#include "zuziradi/cli.hpp"
