// TOML text of a template value, as Helm's toToml writes it with
// BurntSushi's toml encoder (version 1.2.0).
#pragma once

#include <string>

#include "template/value.hpp"
#include "zuziradi/error.hpp"

namespace zuziradi::toml {

// The value as a TOML document: keys without tables below them first, then
// [tables] and [[arrays of tables]] indented two spaces per level, map keys
// sorted, keys quoted unless made of A-Z a-z 0-9 _ -, floats with at least
// one decimal. Fails as the encoder does ("toml: top-level values must be Go
// maps or structs", "toml: cannot encode array with nil element", ...).
Result<std::string> EncodeToml(const tmpl::Value& value);

}  // namespace zuziradi::toml
