// .Files in chart templates: Helm's engine.files, a map from each file's
// name to its bytes with the methods Get, GetBytes, Glob, Lines, AsConfig
// and AsSecrets; and the glob patterns of Glob (gobwas/glob 0.2.3, "/" the
// separator).
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "helm/chart.hpp"
#include "template/value.hpp"
#include "zuziradi/error.hpp"

namespace zuziradi::helm {

// The type engine.files (map[string][]uint8 with Helm's methods).
const tmpl::TypeRef& FilesType();

// A chart's .Files: its other files by name.
tmpl::Value MakeFiles(const std::vector<File>& files);

// A compiled glob pattern: "*" any run of characters but "/", "**" any
// run, "?" one character but "/", "[abc]", "[a-z]", "[!...]" classes,
// "{a,b}" alternatives, "\" escapes the next character; compiled and
// matched as gobwas/glob does it, quirks included.
class Glob {
 public:
  // Fails on what the library refuses (an unclosed class, "[]", "[z-a]",
  // invalid UTF-8, ...).
  static Result<Glob> Compile(std::string_view pattern);
  // The pattern "**".
  static Glob MatchAll();

  // Whether name matches; fails with Go's runtime error where the
  // library's matchers index past the end of a text.
  Result<bool> Match(std::string_view name) const;

 private:
  struct Program;
  Glob() = default;
  std::shared_ptr<const Program> program_;
};

}  // namespace zuziradi::helm
