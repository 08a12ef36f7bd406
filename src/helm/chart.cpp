/*
 * Keeps the chart tree's parent links right, builds chart paths, lists CRD files, cleans and
 * checks Chart.yaml metadata, and decodes a lock file's time. Sub-charts sit by value in a vector,
 * so copying, moving or adding charts can change addresses; each such step ends in Relink. Paths
 * are not stored but built on demand by climbing the parent links, so they follow a rename or a
 * new parent at once.
 */
#include "helm/chart.hpp"

#include <algorithm>

#include "codec/json_text.hpp"
#include "gostd/path.hpp"
#include "gostd/strconv.hpp"
#include "gostd/strings.hpp"
#include "gostd/time.hpp"
#include "gostd/unicode.hpp"
#include "gostd/utf8.hpp"

namespace zuziradi::helm {

// The values are copied in depth, while sharedValues stays one table for both charts. The copied
// sub-charts still point at other until Relink runs. The copy keeps other's parent until it is
// placed under a new one.
Chart::Chart(const Chart& other)
    : raw(other.raw),
      metadata(other.metadata),
      lock(other.lock),
      templates(other.templates),
      values(codec::CopyJson(other.values)),
      valuesText(other.valuesText),
      schema(other.schema),
      files(other.files),
      sharedValues(other.sharedValues),
      dependencies_(other.dependencies_),
      parent_(other.parent_),
      childrenName_(other.childrenName_) {
  Relink();
}

// Moving the vector leaves the sub-charts where they are, but their parent links still name other,
// hence Relink. Being noexcept lets a growing vector move its charts instead of copying whole
// trees.
Chart::Chart(Chart&& other) noexcept
    : raw(std::move(other.raw)),
      metadata(std::move(other.metadata)),
      lock(std::move(other.lock)),
      templates(std::move(other.templates)),
      values(std::move(other.values)),
      valuesText(std::move(other.valuesText)),
      schema(std::move(other.schema)),
      files(std::move(other.files)),
      sharedValues(std::move(other.sharedValues)),
      dependencies_(std::move(other.dependencies_)),
      parent_(other.parent_),
      childrenName_(std::move(other.childrenName_)) {
  Relink();
}

Chart& Chart::operator=(const Chart& other) {
  // Copies into a temporary first, so a copy that throws leaves this chart unchanged, and other
  // may even be one of this chart's own sub-charts.
  if (this != &other) *this = Chart(other);
  return *this;
}

Chart& Chart::operator=(Chart&& other) noexcept {
  if (this == &other) return *this;
  raw = std::move(other.raw);
  metadata = std::move(other.metadata);
  lock = std::move(other.lock);
  templates = std::move(other.templates);
  values = std::move(other.values);
  valuesText = std::move(other.valuesText);
  schema = std::move(other.schema);
  files = std::move(other.files);
  sharedValues = std::move(other.sharedValues);
  dependencies_ = std::move(other.dependencies_);
  parent_ = other.parent_;
  childrenName_ = std::move(other.childrenName_);
  Relink();
  return *this;
}

// Setting the direct children is enough: each child links its own children whenever it is itself
// copied or moved.
void Chart::Relink() {
  for (Chart& child : dependencies_) child.parent_ = this;
}

std::string Chart::ChartPath() const { return parent_ ? parent_->ChildrenDottedPath() + "." + Name() : Name(); }

std::string Chart::ChartFullPath() const { return parent_ ? parent_->ChildrenPath() + "/charts/" + Name() : Name(); }

// Puts the old name in place of this chart's own. If "db" under "top" is renamed "cache", its own
// path is "top/charts/cache", but its sub-chart "x" still has "top/charts/db/charts/x".
std::string Chart::ChildrenPath() const {
  if (childrenName_.empty()) return ChartFullPath();
  return parent_ ? parent_->ChildrenPath() + "/charts/" + childrenName_ : childrenName_;
}

std::string Chart::ChildrenDottedPath() const {
  if (childrenName_.empty()) return ChartPath();
  return parent_ ? parent_->ChildrenDottedPath() + "." + childrenName_ : childrenName_;
}

void Chart::RenameForAlias(std::string alias) {
  // Keeps the first name only, so a second rename does not change the paths the sub-charts see.
  if (childrenName_.empty()) childrenName_ = metadata.Name;
  metadata.Name = std::move(alias);
}

bool Chart::IsLibrary() const { return gostd::strings::EqualFold(metadata.Type, "library"); }

std::vector<CRD> Chart::CRDObjects() const {
  std::vector<CRD> out;
  for (const File& f : files) {
    // The folder prefix must match in letter case, unlike the extension; deeper files such as
    // "crds/a/b.yaml" count too.
    if (!f.name.starts_with("crds/")) continue;
    std::string ext = gostd::path::Ext(f.name);
    if (!gostd::strings::EqualFold(ext, ".yaml") && !gostd::strings::EqualFold(ext, ".yml") &&
        !gostd::strings::EqualFold(ext, ".json")) {
      continue;
    }
    out.push_back({f.name, gostd::path::Join({ChartFullPath(), f.name}), f.data});
  }
  for (const Chart& sub : dependencies_) {
    auto more = sub.CRDObjects();
    out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  }
  return out;
}

// Growing the vector may move the existing sub-charts, so spans and references from Dependencies()
// do not outlast this call. Clearing childrenName_ puts all sub-charts, old ones included, under
// the current name.
void Chart::AddDependency(Chart chart) {
  dependencies_.push_back(std::move(chart));
  childrenName_.clear();
  Relink();
}

void Chart::SetDependencies(std::vector<Chart> charts) {
  dependencies_ = std::move(charts);
  childrenName_.clear();
  Relink();
}

Error ValidationError(std::string_view text) { return Error("validation: " + std::string(text)); }

namespace {

// White space becomes " ", what cannot be printed is dropped; a byte that is
// not UTF-8 becomes U+FFFD, as Go's strings.Map writes it.
void Sanitize(std::string& text) {
  std::string out;
  out.reserve(text.size());
  std::string_view rest = text;
  // DecodeRune gives a width of at least 1 for a text that is not empty, so the loop always
  // advances.
  while (!rest.empty()) {
    auto [rune, size] = gostd::utf8::DecodeRune(rest);
    rest.remove_prefix(static_cast<std::size_t>(size));
    if (gostd::unicode::IsSpace(rune)) {
      out += ' ';
    } else if (gostd::unicode::IsPrint(rune)) {
      gostd::utf8::AppendRune(out, rune);
    }
  }
  text = std::move(out);
}

void SanitizeAll(List<std::string>& texts) {
  for (std::string& text : texts) Sanitize(text);
}

// Accepts ASCII letters, digits, "_" and "-" only. This keeps out "." and "/", which separate the
// names in chart paths.
bool IsAliasName(std::string_view alias) {
  return !alias.empty() && std::all_of(alias.begin(), alias.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

}  // namespace

Status ValidateMetadata(Metadata& md) {
  // Cleaning comes before the checks because it can empty a text: a name made only of control
  // characters that are not white space is then refused as missing. Version, APIVersion and Type
  // are checked as written.
  for (std::string* text :
       {&md.Name, &md.Description, &md.Home, &md.Icon, &md.Condition, &md.Tags, &md.AppVersion, &md.KubeVersion}) {
    Sanitize(*text);
  }
  SanitizeAll(md.Sources);
  SanitizeAll(md.Keywords);
  if (md.APIVersion.empty()) return ValidationError("chart.metadata.apiVersion is required");
  if (md.Name.empty()) return ValidationError("chart.metadata.name is required");
  if (md.Version.empty()) return ValidationError("chart.metadata.version is required");
  if (!IsValidChartVersion(md.Version)) {
    return ValidationError("chart.metadata.version " + gostd::strconv::Quote(md.Version) + " is invalid");
  }
  if (!md.Type.empty() && md.Type != "application" && md.Type != "library") {
    return ValidationError("chart.metadata.type must be application or library");
  }
  // A null list item would crash Helm; later Helm releases reject it with
  // these texts.
  for (Box<Maintainer>& m : md.Maintainers) {
    if (!m) return ValidationError("maintainers must not contain empty or null nodes");
    Sanitize(m->Name);
    Sanitize(m->Email);
    Sanitize(m->URL);
  }
  // An earlier failed check returns before this loop, leaving the dependencies uncleaned.
  for (Box<Dependency>& d : md.Dependencies) {
    if (!d) return ValidationError("dependencies must not contain empty or null nodes");
    Sanitize(d->Name);
    Sanitize(d->Version);
    Sanitize(d->Repository);
    Sanitize(d->Condition);
    SanitizeAll(d->Tags);
    // An empty alias means none was given. The alias is not cleaned first, so a stray space in it
    // is an error.
    if (!d->Alias.empty() && !IsAliasName(d->Alias)) {
      return ValidationError("dependency " + gostd::strconv::Quote(d->Name) +
                             " has disallowed characters in the alias");
    }
  }
  return Ok();
}

}  // namespace zuziradi::helm

namespace zuziradi::codec {

void Codec<helm::LockTime>::decode(const Json& j, helm::LockTime& v, DecodeContext& ctx) {
  // A null leaves v as it was and is no error.
  if (j.is_null()) return;
  std::string literal;
  if (j.is_string()) {
    // The layout includes the quotes, so the string is written back as a JSON literal before
    // parsing.
    AppendJsonString(literal, j.get_ref<const std::string&>());
  } else {
    // Other kinds of value are written out too, so that the parse error can show them. Keys are
    // sorted on a copy because j is const, which makes the text independent of key order.
    Json sorted = CopyJson(j);
    SortKeys(sorted);
    literal = WriteJson(sorted);
  }
  // Go's time.Time reads JSON with the quoted RFC 3339 layout.
  auto parsed = gostd::time::Parse("\"2006-01-02T15:04:05Z07:00\"", literal);
  if (!parsed.ok()) return ctx.fail(parsed.error().message());
  // Reached only when the literal parsed with its quotes, so j is a string here. The text is kept
  // as written, not reformatted from the parsed time.
  v.text = j.get<std::string>();
}

}  // namespace zuziradi::codec
