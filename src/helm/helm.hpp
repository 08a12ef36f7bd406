// The Helm chart subsystem: loading charts as Helm does and computing the
// values their templates see.
//
//   chart.hpp   Chart (metadata, lock, templates, values, schema, files,
//               sub-charts, ChartFullPath, IsRoot, IsLibrary, CRDObjects),
//               Metadata, Dependency, Maintainer, Lock, ValidateMetadata
//   loader.hpp  LoadChart (folder or archive), LoadDir, LoadArchiveFile,
//               LoadArchive (bytes), LoadArchiveFiles, LoadFiles
//   ignore.hpp  IgnoreRules: .helmignore
//   values.hpp  DecodeValues, Table, PathValue, CoalesceTables,
//               CoalesceValues, ProcessDependencies, ComputeValues,
//               ChartValues (a sub-chart's .Values)
//
// A renderer starts from LoadChart, runs ComputeValues on the loaded tree
// (which also removes disabled sub-charts and names aliased copies), and
// gives each chart ChartValues of its parent's values (the root: the
// computed values themselves).
#pragma once

#include "helm/chart.hpp"
#include "helm/ignore.hpp"
#include "helm/loader.hpp"
#include "helm/values.hpp"
