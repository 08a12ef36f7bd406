// Glob patterns as gobwas/glob 0.2.3 compiles and matches them with "/" as
// the separator (the patterns of Helm's .Files.Glob).
#pragma once

#include <memory>
#include <string_view>

#include "zuziradi/error.hpp"

namespace zuziradi::glob {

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

}  // namespace zuziradi::glob
