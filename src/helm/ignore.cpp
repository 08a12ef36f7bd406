/*
 * Turns ignore-file text into an ordered list of rules and decides from them whether a path is
 * ignored. Parse cuts the text into lines and AddRule checks each one, strips its markers into
 * flags and appends the rest as a pattern. Ignore walks the rules in the order they were added and
 * stops at the first that decides, so AddDefaults belongs after Parse.
 */
#include "helm/ignore.hpp"

#include "gostd/path.hpp"
#include "gostd/strings.hpp"
#include "helm/loader.hpp"

namespace zuziradi::helm {
namespace {

// A line as long as Go's line scanner's largest token fails the scan.
constexpr std::size_t kMaxLine = 64 * 1024;

}  // namespace

Result<IgnoreRules> IgnoreRules::Parse(std::string_view text) {
  IgnoreRules rules;
  bool first = true;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a final newline, end is npos and the rest of the text is consumed, which ends the
    // loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.size() >= kMaxLine) return Error("bufio.Scanner: token too long");
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (first && line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
    first = false;
    ZZ_TRY(rules.AddRule(line));
  }
  return rules;
}

void IgnoreRules::AddDefaults() { (void)AddRule("templates/.?*"); }

Status IgnoreRules::AddRule(std::string_view line) {
  std::string_view rule = gostd::strings::TrimSpace(line);
  if (rule.empty() || rule.starts_with('#')) return Ok();
  if (rule.find("**") != std::string_view::npos) return Error("double-star (**) syntax is not supported");
  // The whole line, "!" and all, must be a well-formed pattern.
  if (auto checked = gostd::path::Match(rule, "abc"); !checked.ok()) return checked.error();
  Rule r;
  if (rule.starts_with('!')) {
    r.negate = true;
    rule.remove_prefix(1);
  }
  if (rule.ends_with('/')) {
    r.mustDir = true;
    rule.remove_suffix(1);
  }
  if (rule.starts_with('/')) {
    rule.remove_prefix(1);
    r.kind = Kind::Path;
  } else if (rule.find('/') != std::string_view::npos) {
    r.kind = Kind::Path;
  }
  // By now the markers are flags: "!/docs/" is stored as "docs" with negate, mustDir and
  // Kind::Path set.
  r.pattern = rule;
  rules_.push_back(std::move(r));
  return Ok();
}

bool IgnoreRules::Matches(const Rule& rule, std::string_view path) {
  std::string base;
  if (rule.kind == Kind::BaseName) {
    base = gostd::path::Base(path);
    path = base;
  }
  auto matched = gostd::path::Match(rule.pattern, path);
  return matched.ok() && *matched;
}

bool IgnoreRules::Ignore(std::string_view path, bool isDir) const {
  if (path.empty() || path == "." || path == "./") return false;
  for (const Rule& rule : rules_) {
    if (rule.negate) {
      // A file can't match a folder-only pattern, so under negation it counts as a non-match and
      // is ignored.
      if (rule.mustDir && !isDir) return true;
      if (!Matches(rule, path)) return true;
      continue;
    }
    if (rule.mustDir && !isDir) continue;
    if (Matches(rule, path)) return true;
  }
  return false;
}

}  // namespace zuziradi::helm
