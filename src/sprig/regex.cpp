// sprig's regular expression functions, over Go's regexp syntax. The plain
// forms fail with the text of Go's MustCompile panic, the must forms with
// the compile error itself.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "gostd/regexp.hpp"
#include "gostd/strconv.hpp"
#include "sprig/sps_internal.hpp"

namespace zuziradi::sprig::textfn {
namespace {

using gostd::regexp::Regexp;
using tmpl::GoInt;
using tmpl::Value;

// regexp.MustCompile's panic: the pattern back-quoted where it can be.
Result<Regexp> MustCompile(std::string_view expr) {
  auto re = Regexp::Compile(expr);
  if (re.ok()) return re;
  const std::string quoted =
      gostd::strconv::CanBackquote(expr) ? "`" + std::string(expr) + "`" : gostd::strconv::Quote(expr);
  return Error("regexp: Compile(" + quoted + "): " + re.error().message(), re.error());
}

// A []string that is nil when empty, as Go's FindAll gives it.
Value StringsOrNil(std::vector<std::string> items) {
  if (items.empty()) return Value::NilList(tmpl::Type::StringSlice());
  return Value::StringList(std::move(items));
}

// Go's Split gives nil for n == 0 only.
Value SplitResult(const Regexp& re, std::string_view s, std::int64_t n) {
  if (n == 0) return Value::NilList(tmpl::Type::StringSlice());
  return Value::StringList(re.Split(s, ClampCount(n)));
}

// Fails before a replacement whose result would exceed the output limit.
// The matches are only looked at when a rough bound (every position
// matching, each "$" standing for the whole text) is too big.
Status CheckReplaceSize(const tmpl::Call& call, const Regexp& re, std::string_view s, std::string_view repl,
                        bool expand) {
  const double dollars = expand ? static_cast<double>(std::count(repl.begin(), repl.end(), '$')) : 0;
  const double len = static_cast<double>(s.size());
  const double limit = static_cast<double>(OutputLimit(call));
  if (len + (len + 1) * (static_cast<double>(repl.size()) + dollars * len) <= limit) return Ok();
  double total = len;
  std::string expanded;
  for (const auto& loc : re.FindAllStringSubmatchIndex(s, -1)) {
    expanded.clear();
    if (expand) re.ExpandString(expanded, repl, s, loc);
    total += static_cast<double>(expand ? expanded.size() : repl.size()) - static_cast<double>(loc[1] - loc[0]);
  }
  return CheckResultSize(call, total);
}

// The pattern compiled as the plain form (MustCompile) or the must form
// (Compile) of a function does it.
Result<Regexp> CompileFor(bool plain, std::string_view expr) {
  return plain ? MustCompile(expr) : Regexp::Compile(expr);
}

// "regexFind" for the plain form, "mustRegexFind" for the must form.
std::string FormName(bool plain, std::string_view name) {
  std::string out(name);
  if (plain) {
    out[0] = static_cast<char>(out[0] - 'A' + 'a');
    return out;
  }
  return "must" + out;
}

void AddCompiledFunctions(tmpl::FuncMap& funcs, bool plain) {
  funcs.Add(FormName(plain, "RegexFind"), [plain](std::string_view expr, std::string_view s) -> Result<std::string> {
    auto re = CompileFor(plain, expr);
    if (!re.ok()) return re.error();
    return re->FindString(s);
  });
  funcs.Add(FormName(plain, "RegexFindAll"),
            [plain](std::string_view expr, std::string_view s, GoInt n) -> Result<Value> {
              auto re = CompileFor(plain, expr);
              if (!re.ok()) return re.error();
              return StringsOrNil(re->FindAllString(s, ClampCount(n)));
            });
  funcs.Add(FormName(plain, "RegexReplaceAll"),
            [plain](tmpl::Call& call, std::string_view expr, std::string_view s,
                    std::string_view repl) -> Result<std::string> {
              auto re = CompileFor(plain, expr);
              if (!re.ok()) return re.error();
              ZZ_TRY(CheckReplaceSize(call, *re, s, repl, true));
              return re->ReplaceAllString(s, repl);
            });
  funcs.Add(FormName(plain, "RegexReplaceAllLiteral"),
            [plain](tmpl::Call& call, std::string_view expr, std::string_view s,
                    std::string_view repl) -> Result<std::string> {
              auto re = CompileFor(plain, expr);
              if (!re.ok()) return re.error();
              ZZ_TRY(CheckReplaceSize(call, *re, s, repl, false));
              return re->ReplaceAllLiteralString(s, repl);
            });
  funcs.Add(FormName(plain, "RegexSplit"),
            [plain](std::string_view expr, std::string_view s, GoInt n) -> Result<Value> {
              auto re = CompileFor(plain, expr);
              if (!re.ok()) return re.error();
              return SplitResult(*re, s, n);
            });
}

}  // namespace

void AddRegexFunctions(tmpl::FuncMap& funcs) {
  funcs.Add("regexMatch", [](std::string_view expr, std::string_view s) {
    auto matched = gostd::regexp::MatchString(expr, s);
    return matched.ok() && *matched;
  });
  funcs.Add("mustRegexMatch",
            [](std::string_view expr, std::string_view s) { return gostd::regexp::MatchString(expr, s); });
  AddCompiledFunctions(funcs, true);
  AddCompiledFunctions(funcs, false);
  funcs.Add("regexQuoteMeta", [](std::string_view s) { return gostd::regexp::QuoteMeta(s); });
}

}  // namespace zuziradi::sprig::textfn
