/*
 * Translates RE2's verdict on a pattern into the error texts of Go's regexp package and matches
 * text with the same engine. GoRegexpError and GoRegexpMatch both take their RE2 object from
 * Compiled, a mutex-guarded cache for the whole process, so a pattern checked for errors is
 * normally not compiled again for matching. RE2 error codes go through CodeText, and a code
 * without a text there counts as no error.
 */
#include "kube/validation_regex.hpp"

#include <map>
#include <memory>
#include <mutex>

#include <re2/re2.h>

namespace zuziradi::kube::validation {
namespace {

RE2::Options GoOptions() {
  RE2::Options o;
  o.set_log_errors(false);
  // 256 MiB (256 shifted left by 20 bits); with a smaller budget RE2 refuses large patterns as too
  // big.
  o.set_max_mem(int64_t{256} << 20);
  return o;
}

std::string_view CodeText(RE2::ErrorCode code) {
  switch (code) {
    case RE2::ErrorBadEscape: return "invalid escape sequence";
    case RE2::ErrorBadCharClass: return "invalid character class";
    case RE2::ErrorBadCharRange: return "invalid character class range";
    case RE2::ErrorMissingBracket: return "missing closing ]";
    case RE2::ErrorMissingParen: return "missing closing )";
    case RE2::ErrorUnexpectedParen: return "unexpected )";
    case RE2::ErrorTrailingBackslash: return "trailing backslash at end of expression";
    case RE2::ErrorRepeatArgument: return "missing argument to repetition operator";
    case RE2::ErrorRepeatSize: return "invalid repeat count";
    case RE2::ErrorRepeatOp: return "invalid nested repetition operator";
    case RE2::ErrorBadPerlOp: return "invalid or unsupported Perl syntax";
    case RE2::ErrorBadUTF8: return "invalid UTF-8";
    case RE2::ErrorBadNamedCapture: return "invalid named capture";
    default: return "";
  }
}

// Compiled patterns, shared by the calls of one process: schemas repeat
// their patterns, and default values are matched against them.
std::shared_ptr<const RE2> Compiled(std::string_view pattern) {
  constexpr std::size_t kMaxCached = 4096;
  static std::mutex mu;
  static std::map<std::string, std::shared_ptr<const RE2>, std::less<>> cache;
  std::lock_guard<std::mutex> lock(mu);
  auto it = cache.find(pattern);
  if (it == cache.end()) {
    // Emptying the map destroys no pattern still in use, because callers hold their own
    // shared_ptr.
    if (cache.size() >= kMaxCached) cache.clear();
    it = cache.emplace(std::string(pattern), std::make_shared<const RE2>(pattern, GoOptions())).first;
  }
  return it->second;
}

}  // namespace

std::string GoRegexpError(std::string_view pattern) {
  // \C (any byte) is RE2-only; Go rejects it as an escape.
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] == '\\') {
      if (pattern[i + 1] == 'C') return "error parsing regexp: invalid escape sequence: `\\C`";
      // Steps over the escaped character, so an escaped backslash followed by a plain C is not
      // read as \C.
      ++i;
    }
  }
  auto compiled = Compiled(pattern);
  const RE2& re = *compiled;
  if (re.ok()) return "";
  std::string_view code = CodeText(re.error_code());
  if (code.empty()) return "";  // size limits and internal errors: Go has none of these
  return "error parsing regexp: " + std::string(code) + ": `" + re.error_arg() + "`";
}

bool GoRegexpMatch(std::string_view pattern, std::string_view text) {
  auto re = Compiled(pattern);
  // A pattern that RE2 could not compile counts as matched, so no mismatch is reported for it.
  if (!re->ok()) return true;
  return RE2::PartialMatch(text, *re);
}

}  // namespace zuziradi::kube::validation
