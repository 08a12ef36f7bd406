// The chart linter's driver: the guard on Chart.yaml, then the four rule
// groups over the chart folder's absolute path.
#include "helm/lint.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <utility>

#include "files/files.hpp"
#include "gostd/path.hpp"
#include "helm/lint_rules.hpp"
#include "helm/strvals.hpp"
#include "template/stack.hpp"
#include "zuziradi/helm.hpp"

namespace zuziradi::helm {

std::string_view LintSeverityName(LintSeverity severity) {
  switch (severity) {
    case LintSeverity::Info:
      return "INFO";
    case LintSeverity::Warning:
      return "WARNING";
    case LintSeverity::Error:
      return "ERROR";
    case LintSeverity::Unknown:
      break;
  }
  return "UNKNOWN";
}

namespace lint {

bool Linter::Run(LintSeverity severity, std::string_view path, const Status& rule) {
  if (rule.ok()) return true;
  Add(severity, path, rule.error().message());
  return false;
}

void Linter::Add(LintSeverity severity, std::string_view path, std::string text) {
  result_.messages.push_back({severity, std::string(path), std::move(text)});
  if (severity > result_.highest) result_.highest = severity;
}

}  // namespace lint

namespace {

// The stack the rules run on (reserved address space; only what is used is
// backed by memory).
constexpr std::size_t kLintStackBytes = std::size_t{256} << 20;

}  // namespace

LintResult LintChart(const std::string& chartPath) { return LintChart(chartPath, Json::object(), "mockNamespace"); }

LintResult LintChart(const std::string& chartPath, const Json& overrides, const std::string& releaseNamespace) {
  // Without a Chart.yaml to look at, Helm's driver stops with an error and
  // runs no rule; that error becomes the one message here.
  std::string chartYaml = gostd::path::Join({chartPath, "Chart.yaml"});
  struct stat st {};
  if (::stat(chartYaml.c_str(), &st) != 0) {
    LintResult result;
    result.messages.push_back({LintSeverity::Error, "",
                               "unable to check Chart.yaml file in chart: " +
                                   files::PathError("stat", chartYaml, errno).message()});
    result.highest = LintSeverity::Error;
    return result;
  }
  auto abs = files::Abs(chartPath);
  lint::Linter linter(abs.ok() ? *abs : chartPath);
  // The schema check and the manifest checks recurse as deep as the chart's
  // documents nest (up to their limits), so the rules run on a large stack.
  auto rules = [&] {
    lint::Chartfile(linter);
    lint::Values(linter, overrides);
    lint::Templates(linter, overrides, releaseNamespace);
    lint::Dependencies(linter);
  };
  if (!tmpl::RunWithStack(kLintStackBytes, rules)) rules();
  return linter.Take();
}

}  // namespace zuziradi::helm

namespace zuziradi {

std::string LintMessage::String() const {
  return "[" + std::string(helm::LintSeverityName(severity)) + "] " + path + ": " + text;
}

LintResult LintChart(const std::string& chartPath) { return helm::LintChart(chartPath); }

Result<LintResult> LintChart(const std::string& chartPath, const LintChartOptions& options) {
  auto overrides = helm::ReadValueSources(options.valuesFiles, options.set, options.setString);
  if (!overrides.ok()) return overrides.error();
  return helm::LintChart(chartPath, *overrides, options.releaseNamespace);
}

}  // namespace zuziradi
