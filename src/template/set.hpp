// A set of named templates, as Go's text/template keeps them behind one
// *template.Template: parsing texts into it, cloning it, executing one of
// its templates.
//
//   TemplateSet set("gotpl");
//   set.Funcs(funcs).SetMissingKey(MissingKey::Zero);
//   ZZ_TRY(set.Parse("web/templates/cm.yaml", text));
//   std::string out;
//   ZZ_TRY(set.Execute(out, "web/templates/cm.yaml", data));
//
// Errors carry Go's texts: "template: NAME:LINE: MESSAGE" for parsing,
// "template: NAME:LINE:COL: executing \"NAME\" at <NODE>: MESSAGE" for
// execution.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "template/funcs.hpp"
#include "template/value.hpp"
#include "zuziradi/error.hpp"

namespace zuziradi::tmpl {

// What a missing map key gives (Go's missingkey option).
enum class MissingKey : std::uint8_t {
  Invalid,  // "missingkey=default": no value
  Zero,     // "missingkey=zero": the zero value of the map's element type
  Error,    // "missingkey=error": fails with `map has no entry for key "k"`
};

// Guards against runaway templates. Every execution checks them, nested
// executions (a function's ExecuteTemplate) share the budget of the
// outermost one.
struct Limits {
  // AddressSanitizer puts red zones around the locals of every frame, so a
  // level of recursion takes several times the stack there (clang's more
  // than GCC's).
#if defined(__SANITIZE_ADDRESS__)
  static constexpr std::size_t kStackScale = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  static constexpr std::size_t kStackScale = 4;
#else
  static constexpr std::size_t kStackScale = 1;
#endif
#else
  static constexpr std::size_t kStackScale = 1;
#endif

  // Go's limit on nested {{template}} calls, with its message
  // "exceeded maximum template depth (N)".
  int maxTemplateDepth = 100000;
  // The bytes all outputs of one execution may hold together.
  std::size_t maxOutputBytes = std::size_t{256} << 20;
  // The bytes all executions of the set may write together (a chart's
  // templates rendered one after another), so that many templates each
  // under the limit above cannot fill the memory between them; 0 for none.
  std::size_t maxSetOutputBytes = 0;
  // The actions, pipelines and other nodes one execution may evaluate, so
  // that templates calling each other many times over (which may print
  // nothing) end in an error instead of running for ages.
  std::size_t maxSteps = 10000000;
  // The stack an outermost execution runs on: a thread of its own with a
  // stack of this size, so that deep recursion (a thousand nested includes)
  // fits; 0 runs on the caller's stack. Either way, execution and parsing
  // stop with an error ("stack exhausted ...") before the stack runs out.
  std::size_t stackBytes = (std::size_t{512} << 20) * kStackScale;
};

namespace detail {
struct SetState;
struct Tree;
}  // namespace detail

// The templates of one text (its main template and its defines), parsed
// once and added to any number of sets.
class ParsedText {
 public:
  ParsedText() = default;

 private:
  friend class TemplateSet;
  using Trees = std::vector<std::pair<std::string, std::shared_ptr<const detail::Tree>>>;
  std::shared_ptr<const Trees> trees_;
};

class TemplateSet {
 public:
  // An empty set whose root template is called name (Go's template.New).
  explicit TemplateSet(std::string name);
  // Copies share the set, as Go's *Template pointers do; see Clone().
  TemplateSet(const TemplateSet&) = default;
  TemplateSet& operator=(const TemplateSet&) = default;
  ~TemplateSet();

  const std::string& name() const;

  // Adds functions (replacing those of the same name); parsing checks
  // names against them and the built-ins.
  TemplateSet& Funcs(const FuncMap& funcs);
  TemplateSet& SetMissingKey(MissingKey missingKey);
  // Go's Option("missingkey=zero") and friends.
  Status Option(std::string_view option);
  TemplateSet& SetLimits(const Limits& limits);
  const Limits& limits() const;
  const FuncMap& funcs() const;
  MissingKey missingKey() const;

  // Parses text as the root template (Go's t.Parse(text)).
  Status Parse(std::string_view text);
  // Parses text as the template called name, with its define and block
  // templates (Go's t.New(name).Parse(text)). A later non-empty definition
  // replaces an earlier one; an empty one never replaces a non-empty one.
  // On error nothing is added.
  Status Parse(std::string_view name, std::string_view text);
  // Parses text as Parse(name, text) does, with this set's functions, but
  // adds nothing.
  Result<ParsedText> ParseOnly(std::string_view name, std::string_view text) const;
  // Adds what ParseOnly gave, by the same rules as Parse.
  void Add(const ParsedText& parsed);

  // An empty set called name with this set's functions and limits and
  // default options (Go's template.New(name).Funcs(...)).
  TemplateSet Fresh(std::string name) const;

  // A copy with its own table of templates (the parsed trees are shared):
  // what is parsed into the copy is not seen here. As Go's Clone, the copy
  // has the functions but not the options (missingkey is back to default);
  // the limits stay.
  TemplateSet Clone() const;

  bool Has(std::string_view name) const;
  // The names of the defined templates, sorted.
  std::vector<std::string> Names() const;

  // Executes the named template with data as dot and $, appending to out
  // (partial output stays on error). An unknown name fails with
  // `template: no template "x" associated with template "ROOT"`.
  Status Execute(std::string& out, std::string_view name, const Value& data) const;
  Result<std::string> Execute(std::string_view name, const Value& data) const;

  // Notes a map that a function wrote into (set, merge): a cycle it may
  // now hold is freed when the set goes away (see WriteLog).
  void NoteWrite(const Value& map) const;

  // The tree of a template, for the engine.
  std::shared_ptr<const detail::Tree> Lookup(std::string_view name) const;

 private:
  explicit TemplateSet(std::shared_ptr<detail::SetState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::SetState> state_;
};

// The text of a list of parse trees printed back as template source (Go's
// Tree.Root.String()), for tests and messages.
std::string TreeString(const TemplateSet& set, std::string_view name);

}  // namespace zuziradi::tmpl
