// What the template set and the executor share inside the subsystem.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "template/set.hpp"
#include "template/stack.hpp"
#include "template/tree.hpp"

namespace zuziradi::tmpl::detail {

struct SetState {
  std::string name;
  std::map<std::string, std::shared_ptr<const Tree>, std::less<>> templates;
  FuncMap funcs;
  MissingKey missingKey = MissingKey::Invalid;
  Limits limits;
  // The bytes all executions have written, for Limits::maxSetOutputBytes.
  std::size_t written = 0;
  // Shared with clones: maps written into by functions, whose cycles are
  // freed when the last set that could have made them goes away.
  std::shared_ptr<WriteLog> writes = std::make_shared<WriteLog>();
};

// The limits of one outermost execution, shared by the executions that
// functions start inside it.
struct Budget {
  std::size_t written = 0;
  std::size_t maxOutput = 0;
  // Limits::maxSetOutputBytes when what the set has left of it, rather
  // than the limit of one execution, is maxOutput; 0 otherwise.
  std::size_t setLimit = 0;
  std::size_t steps = 0;
  std::size_t maxSteps = 0;
  int maxDepth = 0;
  StackGuard stack;
};

// Executes tree (the template called name in set) with data, appending to
// out.
Status ExecuteTree(const TemplateSet& set, const Tree& tree, const Value& data, std::string& out, Budget& budget);

}  // namespace zuziradi::tmpl::detail
