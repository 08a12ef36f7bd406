// The codec subsystem: JSON and YAML text <-> JSON DOM with Go-compatible
// reading and writing, and the field tables that map records to the DOM.
//
//   json_text.hpp  ParseJson, ParseFirstJsonValue, WriteJson, EncodeJson,
//                  SortKeys, FormatGoFloat
//   yaml.hpp       ParseYaml, ParseYamlValue, WriteYaml, ParseYamlOrJson
//   fields.hpp     Record<T> field tables, ToJsonValue, FromJsonValue,
//                  FromYamlValue, DecodeInto
//   document.hpp   DecodeYamlOrJson<T>: a Kubernetes-style document to a record
#pragma once

#include "codec/document.hpp"
#include "codec/fields.hpp"
#include "codec/json_text.hpp"
#include "codec/yaml.hpp"
