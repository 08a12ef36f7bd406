// Values given on Helm's command line: "--set" expressions
// (name1=value1,name2=value2, dotted paths, list indexes, {a,b} lists,
// backslash escapes) parsed as Helm 3.9.4's strvals does, with its types
// (true/false/null in any case, integers as int64, the rest text) and its
// error texts, and values files and expressions merged in Helm's order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zuziradi/error.hpp"
#include "zuziradi/values.hpp"

namespace zuziradi::helm {

// The largest list index an expression may set.
inline constexpr long long kMaxSetIndex = 65536;

// Parses one expression into dest (an object), replacing what its keys name.
// asStrings keeps every value as text (--set-string).
Status ParseSetInto(std::string_view expression, Json& dest, bool asStrings);

// Values as `helm template` builds them from its flags: the values files'
// contents (YAML texts, each named by its path for errors) merged in order,
// the later winning key by key through nested maps; then each --set
// expression, then each --set-string one.
struct ValueSources {
  std::vector<std::pair<std::string, std::string>> files;  // path, content
  std::vector<std::string> set;
  std::vector<std::string> setString;
};
Result<Json> MergeValueSources(const ValueSources& sources);
// The same with the values files read from their paths.
Result<Json> ReadValueSources(const std::vector<std::string>& valuesFiles, const std::vector<std::string>& set,
                              const std::vector<std::string>& setString);

}  // namespace zuziradi::helm
