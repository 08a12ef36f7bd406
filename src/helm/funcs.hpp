// Helm's template functions (include, tpl, required, fail, toYaml,
// fromYaml, fromYamlArray, toJson, fromJson, fromJsonArray, toToml,
// lookup) over sprig's, the chartutil.Values type of .Values, and Helm's
// rewriting of template errors.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "helm/loader.hpp"
#include "template/funcs.hpp"
#include "template/set.hpp"
#include "template/value.hpp"
#include "zuziradi/error.hpp"

namespace zuziradi::helm {

// How many nested uses of one name include allows.
inline constexpr int kMaxIncludeNesting = 1000;
// How deeply include (all names together) and tpl may nest. Helm has no
// such limits and runs out of stack instead; each level adds its call to
// the text of an error, so deeper nesting would take long to report.
inline constexpr int kMaxIncludeDepth = 5000;
inline constexpr int kMaxTplNesting = 1000;
// How many include and tpl calls one render may make: templates that call
// each other twice at every level would otherwise run for ages without
// output (Helm runs them to the end).
inline constexpr long kMaxIncludeCalls = 1000000;

// What the functions of one render share.
struct RenderState {
  // `helm lint`'s mode: required and fail note "[INFO] ..." lines in
  // warnings and give "" instead of failing.
  bool lintMode = false;
  Warnings warnings;
  // Nested uses of include, by template name.
  std::map<std::string, int, std::less<>> includes;
  int includeDepth = 0;
  int tplNesting = 0;
  long calls = 0;
  long maxCalls = kMaxIncludeCalls;
  // Every template file of the chart tree, parsed, in the order the render
  // parsed them: tpl builds its set from them.
  std::vector<std::pair<std::string, tmpl::ParsedText>> files;
};

// Helm's function map: sprig's text functions without env and expandenv,
// and Helm's own bound to state.
tmpl::FuncMap HelmFuncMap(const std::shared_ptr<RenderState>& state);

// toYaml: the value through JSON into YAML without its final line break;
// "" when it has no JSON or YAML form.
std::string ToYaml(const tmpl::Value& value);
std::string ToYaml(const Json& value);

// chartutil.Values: map[string]interface {} with the methods AsMap, YAML,
// Table and PathValue.
const tmpl::TypeRef& ValuesType();
// Values.Table and Values.PathValue of a map value (dotted paths).
Result<tmpl::Value> ValuesTable(const tmpl::Value& values, std::string_view path);
Result<tmpl::Value> ValuesPathValue(const tmpl::Value& values, std::string_view path);

// Helm's forms of a parse error ("parse error at (web/templates/x.yaml:3):
// <last part of the message>") and of an execution error (the text as it
// is, or "execution error at (<location>): <message>" for the messages of
// required and fail) of the template called name.
Error CleanupParseError(std::string_view name, const Error& err);
Error CleanupExecError(std::string_view name, const Error& err);

}  // namespace zuziradi::helm
