// values.yaml rules: the file is there, decodes as a values map, and meets
// values.schema.json beside it.
#include <sys/stat.h>

#include <string>

#include "files/files.hpp"
#include "gostd/path.hpp"
#include "helm/lint_rules.hpp"
#include "helm/shared_table.hpp"
#include "helm/values.hpp"

namespace zuziradi::helm::lint {
namespace {

constexpr std::string_view kValuesFile = "values.yaml";

Status validateValuesFile(const std::string& valuesPath, const std::string& schemaPath, const Json& overrides) {
  auto text = files::ReadFile(valuesPath);
  if (!text.ok()) return Wrap("unable to parse YAML", text.error());
  auto values = DecodeValues(*text, "chartutil.Values");
  if (!values.ok()) return Wrap("unable to parse YAML", values.error());
  // A schema file that is missing, empty or unreadable is not checked.
  auto schema = files::ReadFile(schemaPath);
  if (!schema.ok() || schema->empty()) return Ok();
  // Only the top level is checked, against the overrides with the file's
  // values merged below them (Helm coalesces tables here, not the chart).
  if (!overrides.is_object() || overrides.empty()) return ValidateAgainstSingleSchema(*values, *schema);
  TableRef merged = CoalesceTables(SharedTable::New(), SharedTable::FromJson(overrides), "", nullptr);
  merged = CoalesceTables(merged, SharedTable::FromJson(*values), "", nullptr);
  return ValidateAgainstSingleSchema(merged->ToJson(), *schema);
}

}  // namespace

void Values(Linter& linter, const Json& overrides) {
  const std::string valuesPath = gostd::path::Join({linter.ChartDir(), kValuesFile});
  struct stat st {};
  if (::stat(valuesPath.c_str(), &st) != 0) {
    linter.Add(LintSeverity::Info, kValuesFile, "file does not exist");
    return;
  }
  const std::string schemaPath = gostd::path::Join({linter.ChartDir(), "values.schema.json"});
  linter.Run(LintSeverity::Error, kValuesFile, validateValuesFile(valuesPath, schemaPath, overrides));
}

}  // namespace zuziradi::helm::lint
