// zuziradi: read Helm charts, Operator bundles and Talvo packages into one
// service package record and write Talvo packages. Umbrella header.
#pragma once

#include "zuziradi/error.hpp"
#include "zuziradi/values.hpp"
#include "zuziradi/codec.hpp"
#include "zuziradi/model.hpp"
#include "zuziradi/writer.hpp"
#include "zuziradi/kube/intake.hpp"
