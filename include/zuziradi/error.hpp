// Errors as values: Error carries a one-line text and an optional cause;
// Result<T> holds either a value or an Error. Wrap adds context to a cause.
#pragma once

#include <cassert>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace zuziradi {

class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}
  // An error whose text already includes the cause's text (printf's %w):
  // the cause stays reachable through cause(). Wrap is the usual way in.
  Error(std::string message, Error cause)
      : message_(std::move(message)), cause_(std::make_shared<Error>(std::move(cause))) {}

  const std::string& message() const { return message_; }
  const Error* cause() const { return cause_.get(); }
  // The innermost error of the cause chain.
  const Error& root() const { return cause_ ? cause_->root() : *this; }

 private:
  std::string message_;
  std::shared_ptr<const Error> cause_;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return std::get<0>(state_); }
  const T& value() const& { assert(ok()); return std::get<0>(state_); }
  T&& value() && { assert(ok()); return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const { assert(!ok()); return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { assert(!ok()); return *error_; }

 private:
  std::optional<Error> error_;
};

using Status = Result<void>;

inline Status Ok() { return {}; }

// "context: cause" (Go's fmt.Errorf("context: %w", cause)), keeping the cause
// reachable. A separator other than ": " serves texts such as Go's
// "error creating path %w".
inline Error Wrap(std::string context, const Error& cause, std::string_view separator = ": ") {
  context += separator;
  context += cause.message();
  return Error(std::move(context), cause);
}

}  // namespace zuziradi

// Returns the error of a Result-valued expression from the enclosing function.
#define ZZ_TRY(expr)                                   \
  do {                                                 \
    if (auto zz_status_ = (expr); !zz_status_.ok()) {  \
      return zz_status_.error();                       \
    }                                                  \
  } while (0)
