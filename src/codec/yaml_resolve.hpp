// Scalar resolution of the Kubernetes ecosystem's YAML library (yaml.v2,
// YAML 1.1): which plain scalars are null, booleans, integers, floats or
// timestamps, and what explicit tags do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zuziradi/error.hpp"
#include "zuziradi/values.hpp"

namespace zuziradi::codec {

enum class ScalarKind { Null, Bool, Int, Uint, Float, Timestamp, String };

struct ResolvedScalar {
  ScalarKind kind = ScalarKind::String;
  bool boolean = false;
  std::int64_t integer = 0;
  std::uint64_t unsignedInteger = 0;
  double number = 0;
};

// What an untagged plain scalar means.
ResolvedScalar ResolvePlainScalar(std::string_view text);

// Whether an untagged plain scalar stays a text (time stamps included).
bool PlainScalarIsText(std::string_view text);

// A scalar event's value: `tag` is the full tag ("" when none); `plainImplicit`
// tells a plain untagged scalar from a quoted one. Fails with yaml.v2's text,
// e.g. "cannot decode !!str `abc` as a !!int".
Result<Json> DecodeScalar(std::string_view text, std::string_view tag, bool plainImplicit);

// Whether a text must be quoted so that it reads back as the same text
// (it would resolve to another kind, or looks like a base-60 float).
bool PlainScalarChangesMeaning(std::string_view text);

// Whether the text is a time stamp in one of the forms yaml.v2 accepts.
bool IsYamlTimestamp(std::string_view text);

}  // namespace zuziradi::codec
