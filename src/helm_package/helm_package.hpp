// The Helm package handler: a chart (folder or archive), linted as Helm
// lints it, read into a service package: its metadata and logo, the
// HelmRelease resource with its definition (a schema made from the chart's
// values) and lifecycle, and the raw chart archive. Built on the Helm
// library (helm/).
//
//   handler.hpp  helm::Handler, the framework's handler for type "helm"
//   release.hpp  the HelmRelease kind, its definition and default instance
//   logo.hpp     the chart's icon as the package logo
#pragma once

#include "helm_package/handler.hpp"
#include "helm_package/logo.hpp"
#include "helm_package/release.hpp"
