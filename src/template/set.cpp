// Template sets: parsing into them with Go's redefinition rules, cloning,
// options, and the outermost execution (on a thread with a large stack).
#include "template/set.hpp"

#include <algorithm>

#include "gostd/strconv.hpp"
#include "template/engine.hpp"

namespace zuziradi::tmpl {

TemplateSet::TemplateSet(std::string name) : state_(std::make_shared<detail::SetState>()) {
  state_->name = std::move(name);
}

TemplateSet::~TemplateSet() = default;

const std::string& TemplateSet::name() const { return state_->name; }

TemplateSet& TemplateSet::Funcs(const FuncMap& funcs) {
  state_->funcs.Merge(funcs);
  return *this;
}

TemplateSet& TemplateSet::SetMissingKey(MissingKey missingKey) {
  state_->missingKey = missingKey;
  return *this;
}

// Splits at the first '=', so missingkey=zero gives the key missingkey and the value zero.
// Anything unknown returns an error and leaves the current setting alone.
Status TemplateSet::Option(std::string_view option) {
  if (option.empty()) return Error("empty option string");
  std::string_view key, value;
  if (auto eq = option.find('='); eq != std::string_view::npos) {
    key = option.substr(0, eq);
    value = option.substr(eq + 1);
    if (key == "missingkey") {
      if (value == "invalid" || value == "default") {
        state_->missingKey = MissingKey::Invalid;
        return Ok();
      }
      if (value == "zero") {
        state_->missingKey = MissingKey::Zero;
        return Ok();
      }
      if (value == "error") {
        state_->missingKey = MissingKey::Error;
        return Ok();
      }
    }
  }
  return Error("unrecognized option: " + std::string(option));
}

TemplateSet& TemplateSet::SetLimits(const Limits& limits) {
  state_->limits = limits;
  return *this;
}

const Limits& TemplateSet::limits() const { return state_->limits; }
const FuncMap& TemplateSet::funcs() const { return state_->funcs; }
MissingKey TemplateSet::missingKey() const { return state_->missingKey; }

Status TemplateSet::Parse(std::string_view text) { return Parse(state_->name, text); }

// The whole text is parsed before Add runs, so a text that fails to parse leaves the set's
// templates as they were.
Status TemplateSet::Parse(std::string_view name, std::string_view text) {
  auto parsed = ParseOnly(name, text);
  if (!parsed.ok()) return parsed.error();
  Add(*parsed);
  return Ok();
}

Result<ParsedText> TemplateSet::ParseOnly(std::string_view name, std::string_view text) const {
  detail::ParseEnv env{&state_->funcs, &detail::Builtins()};
  Result<detail::TreeSet> trees = detail::ParseText(name, text, env);
  if (!trees.ok()) return trees.error();
  ParsedText parsed;
  // Held as const behind a shared pointer, so one ParsedText can be added to several sets without
  // parsing again.
  parsed.trees_ = std::make_shared<const ParsedText::Trees>(trees->begin(), trees->end());
  return parsed;
}

void TemplateSet::Add(const ParsedText& parsed) {
  if (!parsed.trees_) return;
  for (const auto& [treeName, tree] : *parsed.trees_) {
    auto it = state_->templates.find(treeName);
    // An empty definition never replaces a non-empty one.
    if (it != state_->templates.end() && detail::IsEmptyTree(tree->root.get())) continue;
    // A new name goes in even when its body is empty; a known name reaches this line only with a
    // non-empty one.
    state_->templates.insert_or_assign(treeName, tree);
  }
}

// Carries over functions and limits but no templates, missingKey setting or count of written
// bytes. The writes pointer is shared, so NoteWrite on either set reaches the same record.
TemplateSet TemplateSet::Fresh(std::string name) const {
  auto fresh = std::make_shared<detail::SetState>();
  fresh->name = std::move(name);
  fresh->funcs = state_->funcs;
  fresh->limits = state_->limits;
  fresh->writes = state_->writes;
  return TemplateSet(std::move(fresh));
}

void TemplateSet::NoteWrite(const Value& map) const { state_->writes->Note(map); }

TemplateSet TemplateSet::Clone() const {
  // The template map is copied but the trees are shared, so a later Add to one set does not show
  // in the other. The written count is copied too, so earlier output still counts against the
  // clone's set limit.
  auto copy = std::make_shared<detail::SetState>(*state_);
  // Go's Clone starts with default options.
  copy->missingKey = MissingKey::Invalid;
  return TemplateSet(std::move(copy));
}

bool TemplateSet::Has(std::string_view name) const { return state_->templates.contains(name); }

std::vector<std::string> TemplateSet::Names() const {
  std::vector<std::string> names;
  names.reserve(state_->templates.size());
  for (const auto& [name, tree] : state_->templates) names.push_back(name);
  return names;
}

std::shared_ptr<const detail::Tree> TemplateSet::Lookup(std::string_view name) const {
  auto it = state_->templates.find(name);
  return it == state_->templates.end() ? nullptr : it->second;
}

Status TemplateSet::Execute(std::string& out, std::string_view name, const Value& data) const {
  auto tree = Lookup(name);
  if (!tree) {
    return Error("template: no template " + gostd::strconv::Quote(name) + " associated with template " +
                 gostd::strconv::Quote(state_->name));
  }
  const Limits& limits = state_->limits;
  detail::Budget budget;
  budget.maxOutput = limits.maxOutputBytes;
  if (limits.maxSetOutputBytes != 0) {
    // The min keeps the unsigned subtraction from wrapping: with a set limit of 100, 70 bytes
    // written leave 30 and 130 leave 0. If 30 are left and a run may write 50, the run gets 30,
    // and setLimit records that the set's limit is the one in force.
    const std::size_t left = limits.maxSetOutputBytes - std::min(state_->written, limits.maxSetOutputBytes);
    if (left < budget.maxOutput) {
      budget.maxOutput = left;
      budget.setLimit = limits.maxSetOutputBytes;
    }
  }
  budget.maxDepth = limits.maxTemplateDepth;
  budget.maxSteps = limits.maxSteps;
  Status result;
  auto task = [&] {
    // Taken inside the task because it describes the thread that runs it, which need not be the
    // caller's.
    budget.stack = detail::StackGuard::ForCurrentThread();
    result = detail::ExecuteTree(*this, *tree, data, out, budget);
  };
  // A false return is taken to mean that the task has not run, so it runs on the calling thread
  // instead.
  if (limits.stackBytes == 0 || !RunWithStack(limits.stackBytes, task)) task();
  // Added whatever the result, so a failed run also uses up the set's allowance.
  state_->written += budget.written;
  return result;
}

Result<std::string> TemplateSet::Execute(std::string_view name, const Value& data) const {
  std::string out;
  ZZ_TRY(Execute(out, name, data));
  return out;
}

// An unknown name and a tree without a root both give an empty string; Has tells them apart.
std::string TreeString(const TemplateSet& set, std::string_view name) {
  auto tree = set.Lookup(name);
  if (!tree || !tree->root) return "";
  return detail::NodeString(*tree->root);
}

}  // namespace zuziradi::tmpl
