// Chart.yaml rules: read straight from the file (no defaults, no
// normalising), decoded once into the metadata record and once into a
// generic map for the type checks of version and appVersion.
#include <sys/stat.h>

#include <string>

#include "codec/fields.hpp"
#include "codec/yaml.hpp"
#include "files/files.hpp"
#include "gostd/path.hpp"
#include "helm/chart.hpp"
#include "helm/lint_rules.hpp"
#include "semver/masterminds.hpp"

namespace zuziradi::helm::lint {
namespace {

namespace mm = semver::masterminds;

constexpr std::string_view kChartfile = "Chart.yaml";

// Go's %T of a value decoded from YAML into an interface{}.
std::string goTypeOf(const Json& value) {
  // Integers and floats of each signedness share the default branch, because Go decodes a JSON
  // number into an interface{} as float64. An unquoted version: 1.2 is therefore reported as
  // "version should be of type string but it's of type float64".
  switch (value.type()) {
    case Json::value_t::null:
      return "<nil>";
    case Json::value_t::boolean:
      return "bool";
    case Json::value_t::string:
      return "string";
    case Json::value_t::array:
      return "[]interface {}";
    case Json::value_t::object:
      return "map[string]interface {}";
    default:
      return "float64";
  }
}

// sigs.k8s.io/yaml's Unmarshal of Chart.yaml into the metadata record; the
// YAML document itself is kept for the type checks.
Status loadChartfile(const std::string& path, Metadata& metadata, Json& document) {
  auto text = files::ReadFile(path);
  if (!text.ok()) return text.error();
  auto doc = codec::ParseYamlValue(*text);
  if (!doc.ok()) return Error("error converting YAML to JSON: " + doc.error().message(), doc.error());
  codec::DecodeContext ctx;
  ctx.scalarsAsText = true;
  codec::Codec<Metadata>::decode(*doc, metadata, ctx);
  if (ctx.failed()) return Error("error unmarshaling JSON: while decoding JSON: " + ctx.error->message());
  // Handed over last, so on failure the caller's document is left as it was, while metadata may be
  // partly filled. The document keeps the original YAML types, which the text fields of metadata
  // no longer show.
  document = std::move(doc).value();
  return Ok();
}

// A missing key passes, since its absence is left to other rules. A key that is present but null
// fails, with "<nil>" as its type.
Status typeIsString(const Json& document, std::string_view key) {
  if (!document.is_object()) return Ok();
  auto it = document.find(key);
  if (it == document.end() || it->is_string()) return Ok();
  return Error(std::string(key) + " should be of type string but it's of type " + goTypeOf(*it));
}

Status validateVersion(const Metadata& md) {
  if (md.Version.empty()) return Error("version is required");
  auto version = mm::NewVersion(md.Version);
  if (!version.ok()) return Error("version '" + md.Version + "' is not a valid SemVer");
  // The "-0" suffix gives the bound a pre-release part, which lets pre-release versions be
  // compared too: 0.1.0-alpha passes, while 0.0.0-0 itself does not exceed the bound.
  auto floor = mm::NewConstraint(">0.0.0-0");
  if (floor.ok()) {
    mm::Validation v = floor->Validate(*version);
    // Just the first reason is passed on, so one version yields at most one message here.
    if (!v.ok && !v.reasons.empty()) return Error("version " + v.reasons.front().message(), v.reasons.front());
  }
  return Ok();
}

Status validateAPIVersion(const Metadata& md) {
  if (md.APIVersion.empty()) return Error("apiVersion is required. The value must be either \"v1\" or \"v2\"");
  if (md.APIVersion != kAPIVersionV1 && md.APIVersion != kAPIVersionV2) {
    return Error("apiVersion '" + md.APIVersion + "' is not valid. The value must be either \"v1\" or \"v2\"");
  }
  return Ok();
}

// Stops at the first bad entry, so one run reports one maintainer problem even when several
// entries are wrong. Email and URL are optional and are checked when filled in; the name is
// required.
Status validateMaintainers(const Metadata& md) {
  for (const Box<Maintainer>& m : md.Maintainers) {
    // A null item would stop Helm with a nil dereference; it is reported
    // as an empty entry instead.
    if (!m) return Error("a maintainer entry is empty");
    if (m->Name.empty()) return Error("each maintainer requires a name");
    if (!m->Email.empty() && !IsEmail(m->Email)) {
      return Error("invalid email '" + m->Email + "' for maintainer '" + m->Name + "'");
    }
    if (!m->URL.empty() && !IsURL(m->URL)) {
      return Error("invalid url '" + m->URL + "' for maintainer '" + m->Name + "'");
    }
  }
  return Ok();
}

Status validateSources(const Metadata& md) {
  for (const std::string& source : md.Sources) {
    if (source.empty() || !IsRequestURL(source)) return Error("invalid source URL '" + source + "'");
  }
  return Ok();
}

}  // namespace

void Chartfile(Linter& linter) {
  const std::string path = gostd::path::Join({linter.ChartDir(), kChartfile});
  struct stat st {};
  // Adding this message does not end the function: loadChartfile still runs on the same path and
  // reports its own failure if it can't read it. A failed stat is passed over here for the same
  // reason.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    linter.Add(LintSeverity::Error, kChartfile, "should be a file, not a directory");
  }

  Metadata md;
  Json document;
  // The rules below all need the decoded record, so a load failure gives its one message and ends
  // the group.
  if (Status loaded = loadChartfile(path, md, document); !loaded.ok()) {
    linter.Add(LintSeverity::Error, kChartfile, "unable to parse YAML\n\t" + loaded.error().message());
    return;
  }

  const auto E = LintSeverity::Error;
  // The results of Run are ignored on purpose of independence: each rule adds its own message
  // whether or not an earlier one failed. The order of the calls is the order of the messages.
  linter.Run(E, kChartfile, md.Name.empty() ? Status(Error("name is required")) : Ok());
  linter.Run(E, kChartfile, validateAPIVersion(md));
  linter.Run(E, kChartfile, typeIsString(document, "version"));
  linter.Run(E, kChartfile, validateVersion(md));
  linter.Run(E, kChartfile, typeIsString(document, "appVersion"));
  linter.Run(E, kChartfile, validateMaintainers(md));
  linter.Run(E, kChartfile, validateSources(md));
  linter.Run(LintSeverity::Info, kChartfile, md.Icon.empty() ? Status(Error("icon is recommended")) : Ok());
  if (!md.Icon.empty() && !IsRequestURL(md.Icon)) linter.Add(E, kChartfile, "invalid icon URL '" + md.Icon + "'");
  // An empty apiVersion also differs from v2. A chart with type: library and no apiVersion thus
  // gets two errors, the missing apiVersion from above and this one, which quotes it as ''. The
  // dependencies check below behaves the same way.
  if (!md.Type.empty() && md.APIVersion != kAPIVersionV2) {
    linter.Add(E, kChartfile,
               "chart type is not valid in apiVersion '" + md.APIVersion + "'. It is valid in apiVersion 'v2'");
  }
  if (!md.Dependencies.empty() && md.APIVersion != kAPIVersionV2) {
    linter.Add(E, kChartfile,
               "dependencies are not valid in the Chart file with apiVersion '" + md.APIVersion +
                   "'. They are valid in apiVersion 'v2'");
  }
}

}  // namespace zuziradi::helm::lint
