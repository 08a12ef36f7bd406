// The Helm library: loading charts as Helm does, computing the values their
// templates see, rendering the templates and linting charts. The Helm
// package handler built on it is helm_package/.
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
//   render.hpp  RenderTemplates, RenderForLint, RenderLoadedChart: Helm's
//               template engine over the loaded tree (the public entry is
//               zuziradi::RenderChart in include/zuziradi/helm.hpp)
//   funcs.hpp   Helm's template functions and function map, chartutil.Values,
//               Helm's error rewriting
//   files.hpp   .Files (engine.files); its patterns are glob/'s
//   strvals.hpp --set expressions and values files merged as helm template does
//   capabilities.hpp, render_objects.hpp: .Capabilities and .Chart (Go
//               structs as tmpl::StructObject; toToml writes them through toml/)
//   lint.hpp    LintChart: `helm lint` of a chart folder (rules in
//               lint_rules.hpp; values.schema.json through jsonschema/)
//
// A renderer starts from LoadChart, runs ComputeValues on the loaded tree
// (which also removes disabled sub-charts and names aliased copies), and
// gives each chart ChartValues of its parent's values (the root: the
// computed values themselves).
#pragma once

#include "helm/chart.hpp"
#include "helm/ignore.hpp"
#include "helm/lint.hpp"
#include "helm/loader.hpp"
#include "helm/render.hpp"
#include "helm/values.hpp"
