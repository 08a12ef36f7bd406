#include "helm/chart.hpp"

#include <algorithm>

#include "codec/json_text.hpp"
#include "gostd/path.hpp"
#include "gostd/strconv.hpp"
#include "gostd/strings.hpp"
#include "gostd/unicode.hpp"
#include "gostd/utf8.hpp"

namespace zuziradi::helm {

Chart::Chart(const Chart& other)
    : raw(other.raw),
      metadata(other.metadata),
      lock(other.lock),
      templates(other.templates),
      values(codec::CopyJson(other.values)),
      valuesText(other.valuesText),
      schema(other.schema),
      files(other.files),
      dependencies_(other.dependencies_),
      parent_(other.parent_) {
  Relink();
}

Chart::Chart(Chart&& other) noexcept
    : raw(std::move(other.raw)),
      metadata(std::move(other.metadata)),
      lock(std::move(other.lock)),
      templates(std::move(other.templates)),
      values(std::move(other.values)),
      valuesText(std::move(other.valuesText)),
      schema(std::move(other.schema)),
      files(std::move(other.files)),
      dependencies_(std::move(other.dependencies_)),
      parent_(other.parent_) {
  Relink();
}

Chart& Chart::operator=(const Chart& other) {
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
  dependencies_ = std::move(other.dependencies_);
  parent_ = other.parent_;
  Relink();
  return *this;
}

void Chart::Relink() {
  for (Chart& child : dependencies_) child.parent_ = this;
}

std::string Chart::ChartPath() const { return parent_ ? parent_->ChartPath() + "." + Name() : Name(); }

std::string Chart::ChartFullPath() const { return parent_ ? parent_->ChartFullPath() + "/charts/" + Name() : Name(); }

bool Chart::IsLibrary() const { return gostd::strings::EqualFold(metadata.Type, "library"); }

std::vector<CRD> Chart::CRDObjects() const {
  std::vector<CRD> out;
  for (const File& f : files) {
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

void Chart::AddDependency(Chart chart) {
  dependencies_.push_back(std::move(chart));
  Relink();
}

void Chart::SetDependencies(std::vector<Chart> charts) {
  dependencies_ = std::move(charts);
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

bool IsAliasName(std::string_view alias) {
  return !alias.empty() && std::all_of(alias.begin(), alias.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

}  // namespace

Status ValidateMetadata(Metadata& md) {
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
  for (Box<Dependency>& d : md.Dependencies) {
    if (!d) return ValidationError("dependencies must not contain empty or null nodes");
    Sanitize(d->Name);
    Sanitize(d->Version);
    Sanitize(d->Repository);
    Sanitize(d->Condition);
    SanitizeAll(d->Tags);
    if (!d->Alias.empty() && !IsAliasName(d->Alias)) {
      return ValidationError("dependency " + gostd::strconv::Quote(d->Name) +
                             " has disallowed characters in the alias");
    }
  }
  return Ok();
}

namespace {

// ---- RFC 3339 times, as Go's time.Time reads them from JSON ----

constexpr std::string_view kQuotedRfc3339 = "\"2006-01-02T15:04:05Z07:00\"";

// The quoting of Go's time errors: bytes of characters outside printable
// ASCII as \x escapes.
std::string TimeQuote(std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80 || c < ' ') {
      auto width = static_cast<std::size_t>(gostd::utf8::DecodeRune(s.substr(i)).size);
      for (std::size_t j = 0; j < width; ++j) {
        auto b = static_cast<unsigned char>(s[i + j]);
        out += "\\x";
        out += hex[b >> 4];
        out += hex[b & 0xf];
      }
      i += width;
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += static_cast<char>(c);
    ++i;
  }
  return out + "\"";
}

bool IsDigitAt(std::string_view s, std::size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }

// One or two digits (exactly two when fixed); false when they are not there.
bool GetNum(std::string_view& s, bool fixed, int& out) {
  if (!IsDigitAt(s, 0)) return false;
  if (!IsDigitAt(s, 1)) {
    if (fixed) return false;
    out = s[0] - '0';
    s.remove_prefix(1);
    return true;
  }
  out = (s[0] - '0') * 10 + (s[1] - '0');
  s.remove_prefix(2);
  return true;
}

bool Atoi(std::string_view s, int& out) {
  auto n = gostd::strconv::Atoi(s);
  if (!n.ok()) return false;
  out = static_cast<int>(*n);
  return true;
}

int DaysIn(int month, int year) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) return 29;
  return days[month - 1];
}

// time.Parse of the JSON literal with the quoted RFC 3339 layout.
Status ParseQuotedRfc3339(std::string_view literal) {
  std::string_view value = literal;
  auto cannot = [&](std::string_view valueElem, std::string_view layoutElem) {
    return Error("parsing time " + TimeQuote(literal) + " as " + TimeQuote(kQuotedRfc3339) + ": cannot parse " +
                 TimeQuote(valueElem) + " as " + TimeQuote(layoutElem));
  };
  auto message = [&](std::string_view text) { return Error("parsing time " + TimeQuote(literal) + std::string(text)); };
  struct Step {
    char prefix;  // '\0' for none
    std::string_view element;
  };
  static constexpr Step steps[] = {{'"', "2006"}, {'-', "01"}, {'-', "02"},      {'T', "15"},
                                   {':', "04"},   {':', "05"}, {'\0', "Z07:00"}, {'"', ""}};
  int year = 0, month = 0, day = 0;
  for (const Step& step : steps) {
    if (step.prefix != '\0') {
      if (value.empty() || value[0] != step.prefix) return cannot(value, std::string_view(&step.prefix, 1));
      value.remove_prefix(1);
    }
    std::string_view el = step.element;
    if (el.empty()) {
      if (!value.empty()) return message(": extra text: " + TimeQuote(value));
      break;
    }
    bool ok = true;
    std::string range;
    int n = 0;
    if (el == "2006") {
      if (value.size() < 4 || !IsDigitAt(value, 0)) {
        ok = false;
      } else {
        std::string_view digits = value.substr(0, 4);
        value.remove_prefix(4);
        ok = Atoi(digits, year);
      }
    } else if (el == "01") {
      ok = GetNum(value, true, month);
      if (ok && (month <= 0 || month > 12)) range = "month";
    } else if (el == "02") {
      ok = GetNum(value, true, day);
    } else if (el == "15") {
      ok = GetNum(value, false, n);
      if (ok && n >= 24) range = "hour";
    } else if (el == "04") {
      ok = GetNum(value, true, n);
      if (ok && n >= 60) range = "minute";
    } else if (el == "05") {
      ok = GetNum(value, true, n);
      if (ok && n >= 60) {
        range = "second";
      } else if (ok && value.size() >= 2 && (value[0] == '.' || value[0] == ',') && IsDigitAt(value, 1)) {
        std::size_t end = 2;
        while (IsDigitAt(value, end)) ++end;
        value.remove_prefix(end);
      }
    } else {  // Z07:00
      if (!value.empty() && value[0] == 'Z') {
        value.remove_prefix(1);
      } else if (value.size() < 6 || value[3] != ':') {
        ok = false;
      } else {
        int hh = 0, mm = 0;
        ok = Atoi(value.substr(1, 2), hh) && Atoi(value.substr(4, 2), mm) && (value[0] == '+' || value[0] == '-');
        value.remove_prefix(6);
      }
    }
    if (!range.empty()) return message(": " + range + " out of range");
    if (!ok) return cannot(value, el);
  }
  if (day < 1 || day > DaysIn(month, year)) return message(": day out of range");
  return Ok();
}

}  // namespace

}  // namespace zuziradi::helm

namespace zuziradi::codec {

void Codec<helm::LockTime>::decode(const Json& j, helm::LockTime& v, DecodeContext& ctx) {
  if (j.is_null()) return;
  std::string literal;
  if (j.is_string()) {
    AppendJsonString(literal, j.get_ref<const std::string&>());
  } else {
    Json sorted = CopyJson(j);
    SortKeys(sorted);
    literal = WriteJson(sorted);
  }
  if (Status parsed = helm::ParseQuotedRfc3339(literal); !parsed.ok()) return ctx.fail(parsed.error().message());
  v.text = j.get<std::string>();
}

}  // namespace zuziradi::codec
