// Chart values checked against a chart's values.schema.json, as Helm's
// chartutil does it.
#include "codec/json_text.hpp"
#include "helm/values.hpp"
#include "jsonschema/jsonschema.hpp"

namespace zuziradi::helm {

// A schema text that does not parse or compile, and a check that cannot run, return their own
// error unchanged. Only failed checks are gathered into text: two of them give two lines, each
// ending in a newline.
Status ValidateAgainstSingleSchema(const Json& values, std::string_view schemaText) {
  auto document = codec::ParseFirstJsonValue(schemaText);
  if (!document.ok()) return document.error();
  auto compiled = jsonschema::CompileSchema(*document);
  if (!compiled.ok()) return compiled.error();
  auto errors = compiled->Validate(values.is_null() ? Json::object() : values);
  if (!errors.ok()) return errors.error();
  if (errors->empty()) return Ok();
  std::string text;
  for (const jsonschema::SchemaError& e : *errors) text += "- " + e.String() + "\n";
  return Error(std::move(text));
}

}  // namespace zuziradi::helm
