// Template rules: the templates folder is there, the chart loads, its
// values meet every schema of the tree, it renders, and then each template
// of the chart itself is checked by name, by source and by its rendered
// documents.
#include <sys/stat.h>

#include <string>

#include "files/files.hpp"
#include "gostd/path.hpp"
#include "gostd/regexp.hpp"
#include "gostd/strconv.hpp"
#include "gostd/strings.hpp"
#include "helm/lint_rules.hpp"
#include "helm/loader.hpp"
#include "helm/render.hpp"
#include "helm/values.hpp"

namespace zuziradi::helm::lint {
namespace {

constexpr std::string_view kTemplatesPath = "templates/";

Status validateTemplatesDir(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Error("directory not found");
  if (!S_ISDIR(st.st_mode)) return Error("not a directory");
  return Ok();
}

// The chart's schema, then its sub-charts' (each against the table under
// its name), depth first; each failing chart adds "<name>:\n" and its lines.
void collectSchemaErrors(const Chart& chart, const Json& values, std::string& out) {
  if (chart.schema) {
    if (Status st = ValidateAgainstSingleSchema(values, *chart.schema); !st.ok()) {
      out += chart.Name() + ":\n" + st.error().message();
    }
  }
  static const Json kEmpty = Json::object();
  for (const Chart& sub : chart.Dependencies()) {
    const Json* table = &kEmpty;
    if (values.is_object()) {
      auto it = values.find(sub.Name());
      if (it != values.end() && it->is_object()) table = &*it;
    }
    collectSchemaErrors(sub, *table, out);
  }
}

Status validateAllowedExtension(std::string_view name) {
  std::string ext = gostd::path::Ext(name);
  if (ext == ".yaml" || ext == ".yml" || ext == ".tpl" || ext == ".txt") return Ok();
  return Error("file extension '" + ext + "' not valid. Valid extensions are .yaml, .yml, .tpl, or .txt");
}

Status validateNoCRDHooks(std::string_view source) {
  static const gostd::regexp::Regexp crdHook = gostd::regexp::Regexp::MustCompile(R"("?helm\.sh/hook"?:\s+crd-install)");
  if (!crdHook.MatchString(source)) return Ok();
  return Error(
      "manifest is a crd-install hook. This hook is no longer supported in v3 and all CRDs should also exist the "
      "crds/ directory at the top level of the chart");
}

Status validateNoReleaseTime(std::string_view source) {
  if (!gostd::strings::Contains(source, ".Release.Time")) return Ok();
  return Error(".Release.Time has been removed in v3, please replace with the `now` function in your templates");
}

// The first line that is not blank must not be indented. Lines are read as
// bufio.Scanner reads them, which gives up on a line of 64 KiB or more.
Status validateTopIndentLevel(std::string_view content) {
  constexpr std::size_t kMaxLine = 64 * 1024;
  while (!content.empty()) {
    std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    if (line.size() >= kMaxLine) return Error("bufio.Scanner: token too long");
    content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (gostd::strings::TrimSpace(line).empty()) continue;
    if (line.starts_with(' ') || line.starts_with('\t')) {
      return Error("document starts with an illegal indent: " + gostd::strconv::Quote(line) +
                   ", which may cause parsing problems");
    }
    return Ok();
  }
  return Ok();
}

}  // namespace

void Templates(Linter& linter, const Json& overrides, const std::string& releaseNamespace) {
  const std::string templatesDir = gostd::path::Join({linter.ChartDir(), kTemplatesPath});
  if (!linter.Run(LintSeverity::Warning, kTemplatesPath, validateTemplatesDir(templatesDir))) return;

  auto chart = LoadDir(linter.ChartDir());
  if (!linter.Run(LintSeverity::Error, kTemplatesPath, chart.ok() ? Ok() : Status(chart.error()))) return;

  // Failures of dependency processing and of coalescing end the group
  // without a message, as in Helm.
  auto values = ComputeValues(*chart, overrides);
  if (!values.ok()) return;

  std::string schemaErrors;
  collectSchemaErrors(*chart, *values, schemaErrors);
  if (!schemaErrors.empty()) {
    // Helm's own wording, so that the message matches `helm lint`.
    linter.Add(LintSeverity::Error, kTemplatesPath,
               "values don't meet the specifications of the schema(s) in the following chart(s):\n" + schemaErrors);
    return;
  }

  RenderOptions options;
  options.lintMode = true;
  options.release.ns = releaseNamespace;
  auto rendered = RenderTemplates(*chart, *values, options);
  if (!linter.Run(LintSeverity::Error, kTemplatesPath, rendered.ok() ? Ok() : Status(rendered.error()))) return;

  for (const File& file : chart->templates) {
    const std::string& path = file.name;
    linter.Run(LintSeverity::Error, path, validateAllowedExtension(path));
    linter.Run(LintSeverity::Warning, path, validateNoCRDHooks(file.data));
    linter.Run(LintSeverity::Error, path, validateNoReleaseTime(file.data));
    // Only .yaml files are checked further (.yml ones are not, as in Helm).
    if (gostd::path::Ext(path) != ".yaml") continue;
    auto it = rendered->find(chart->Name() + "/" + path);
    if (it == rendered->end() || gostd::strings::TrimSpace(it->second).empty()) continue;
    linter.Run(LintSeverity::Warning, path, validateTopIndentLevel(it->second));
    CheckManifest(linter, path, it->second);
  }
}

void Dependencies(Linter& linter) {
  auto chart = LoadDir(linter.ChartDir());
  if (!chart.ok()) {
    linter.Add(LintSeverity::Error, "", "unable to load chart\n\t" + chart.error().message());
    return;
  }
  const auto& declared = chart->metadata.Dependencies;
  auto isDeclared = [&](const std::string& name) {
    for (const Box<Dependency>& d : declared) {
      if (d && d->Name == name) return true;
    }
    return false;
  };
  std::vector<std::string> undeclared;
  for (const Chart& sub : chart->Dependencies()) {
    if (!isDeclared(sub.Name())) undeclared.push_back(sub.Name());
  }
  if (!undeclared.empty()) {
    linter.Add(LintSeverity::Error, linter.ChartDir(),
               "chart metadata is missing these dependencies: " + gostd::strings::Join(undeclared, ","));
  }
  std::vector<std::string> absent;
  for (const Box<Dependency>& d : declared) {
    if (!d) continue;
    bool present = false;
    for (const Chart& sub : chart->Dependencies()) present = present || sub.Name() == d->Name;
    if (!present) absent.push_back(d->Name);
  }
  if (!absent.empty()) {
    linter.Add(LintSeverity::Warning, linter.ChartDir(),
               "chart directory is missing these dependencies: " + gostd::strings::Join(absent, ","));
  }
}

}  // namespace zuziradi::helm::lint
