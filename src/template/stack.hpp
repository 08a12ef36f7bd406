// The stack that parsing and execution recurse on: how much of the current
// thread's stack is left (they stop with an error before it runs out), and
// threads with large stacks for executions that recurse deeply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace zuziradi::tmpl::detail {

class StackGuard {
 public:
  // A guard for the calling thread's stack, keeping a reserve for the
  // functions that run below the last check.
  static StackGuard ForCurrentThread();

  bool Exhausted() const { return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < limit_; }

 private:
  std::uintptr_t limit_ = 0;
};

}  // namespace zuziradi::tmpl::detail

namespace zuziradi::tmpl {

// Runs task to its end on a new thread whose stack holds stackBytes; false
// (task not run) when no such thread can be made. For work that recurses as
// deep as its input nests: template executions, and whatever calls them.
bool RunWithStack(std::size_t stackBytes, const std::function<void()>& task);

}  // namespace zuziradi::tmpl
