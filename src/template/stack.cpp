// Stack bounds of the running thread, and threads with large stacks for
// executions that recurse deeply.
#include "template/stack.hpp"

#include <pthread.h>

#include <algorithm>

namespace zuziradi::tmpl::detail {

StackGuard StackGuard::ForCurrentThread() {
  StackGuard guard;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return guard;
  void* addr = nullptr;
  std::size_t size = 0;
  if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr != nullptr) {
    // The reserve covers what runs between two checks: function calls,
    // formatting, the C++ library (larger frames under sanitizers).
    std::size_t reserve = std::clamp<std::size_t>(size / 8, 64 * 1024, 2 * 1024 * 1024);
    if (size > reserve) guard.limit_ = reinterpret_cast<std::uintptr_t>(addr) + reserve;
  }
  pthread_attr_destroy(&attr);
  return guard;
}

}  // namespace zuziradi::tmpl::detail

namespace zuziradi::tmpl {
namespace {

void* runTask(void* arg) {
  (*static_cast<std::function<void()>*>(arg))();
  return nullptr;
}

}  // namespace

bool RunWithStack(std::size_t stackBytes, const std::function<void()>& task) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  bool ok = pthread_attr_setstacksize(&attr, stackBytes) == 0;
  pthread_t thread;
  std::function<void()> copy = task;
  ok = ok && pthread_create(&thread, &attr, runTask, &copy) == 0;
  pthread_attr_destroy(&attr);
  if (!ok) return false;
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace zuziradi::tmpl
