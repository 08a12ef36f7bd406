// JSON Schema drafts 4, 6 and 7 read and applied the way gojsonschema
// v1.2.0 (Helm's schema library) does, with its error texts, its order of
// checks and its choice of the errors it reports for anyOf and oneOf.
//
//   auto schema = CompileSchema(*ParseFirstJsonValue(text));
//   for (const SchemaError& e : schema->Validate(values)) ... e.String()
//
// Where the library walks a Go map (properties, patternProperties,
// dependencies, definitions, and the keys of an object being checked), its
// order is random; here names are taken in byte order. Patterns are Go
// regular expressions. References resolve within the schema document (JSON
// pointers, "id"/"$id" identifiers); a reference to another document is not
// fetched and fails the schema.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zuziradi/error.hpp"
#include "zuziradi/values.hpp"

namespace zuziradi::jsonschema {

// One failed check: the field ("(root)", "image.tag", "list.0") and the
// description ("Invalid type. Expected: string, given: integer").
struct SchemaError {
  std::string field;
  std::string description;

  // "<field>: <description>".
  std::string String() const;
};

class CompiledSchema {
 public:
  struct Impl;

  // The instance's failed checks, in the library's order; empty when it is
  // valid. Fails only when checking runs away (a schema that refers to
  // itself without end, or nests more deeply than this validator allows).
  Result<std::vector<SchemaError>> Validate(const Json& instance) const;

 private:
  friend Result<CompiledSchema> CompileSchema(const Json& document);
  explicit CompiledSchema(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

  std::shared_ptr<const Impl> impl_;
};

// Reads a schema document. The draft is the one "$schema" names (draft-04,
// -06 or -07); without one, keywords of all three are taken, as the library
// does. Errors read as the library's ("minLength must be of an integer",
// "Invalid regex pattern 'a('", "Object has no key 'x'", ...).
Result<CompiledSchema> CompileSchema(const Json& document);

}  // namespace zuziradi::jsonschema
