// The kube subsystem: Kubernetes CustomResourceDefinitions as the API server
// reads them, and their flattening into InternalCRD.
//
//   zuziradi/kube/crd_v1.hpp, crd_v1beta1.hpp   the versioned records
//   crd_internal.hpp                            the API server's internal form (private)
//   zuziradi/kube/intake.hpp                    InternalCRD, V1CRDToInternal,
//                                               V1beta1CRDToInternal, IntakeCRD
//   crd_fields.hpp      field tables of the records (and object metadata)
//   crd_intake.hpp      the reading steps with their messages: decode,
//                       default + convert + validate, flatten; ExtractV1CRD,
//                       ExtractV1beta1CRD
//   crd_defaults.hpp    SetDefaults of both versions
//   crd_conversion.hpp  versioned <-> internal conversions, JSON values
//   semantic_equal.hpp  Kubernetes' semantic deep equality
//   validation.hpp      ValidateCustomResourceDefinition
//   field_errors.hpp    field errors and their aggregate text
#pragma once

#include "kube/crd_conversion.hpp"
#include "kube/crd_defaults.hpp"
#include "kube/crd_fields.hpp"
#include "kube/crd_intake.hpp"
#include "kube/field_errors.hpp"
#include "kube/semantic_equal.hpp"
#include "kube/validation.hpp"
