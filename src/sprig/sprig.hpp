// The template function library of Helm charts: sprig 3.2.3's text functions
// under their names, with sprig's semantics (its panics become call errors).
// Helm adds and replaces a few of them (src/helm/).
//
// The functions come in three groups, each added by one function below and
// written in the files named after its areas.
#pragma once

#include "template/funcs.hpp"

namespace zuziradi::sprig {

// Every sprig text function (sprig's TxtFuncMap) but env and expandenv: the
// tool reads no environment variables, and Helm removes both anyway.
tmpl::FuncMap TxtFuncMap();

// The groups TxtFuncMap is made of.
// Strings, splitting and joining, regular expressions, paths and URLs, types.
void AddStringFunctions(tmpl::FuncMap& funcs);
// Numbers, defaults and flow, dictionaries, lists, semantic versions.
void AddCollectionFunctions(tmpl::FuncMap& funcs);
// Encodings and JSON forms, dates, hashes, ciphers, keys and certificates,
// random values and identifiers.
void AddEncodingFunctions(tmpl::FuncMap& funcs);

}  // namespace zuziradi::sprig
