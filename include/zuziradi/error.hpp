// Errors as values: Error carries a one-line text, an optional cause and an
// optional kind; Result<T> holds either a value or an Error. Wrap adds
// context to a cause; Is tells an error's kind through any wrapping.
#pragma once

#include <cassert>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace zuziradi {

// What kind of failure an error is, known by identity (as Go's sentinel
// errors are to errors.Is): each kind is one object, compared by address.
class ErrorKind {
 public:
  explicit constexpr ErrorKind(std::string_view name) : name_(name) {}
  ErrorKind(const ErrorKind&) = delete;
  ErrorKind& operator=(const ErrorKind&) = delete;
  constexpr std::string_view name() const { return name_; }

 private:
  std::string_view name_;
};

// The kinds a caller of the library can tell failures apart by.
namespace errors {
// An archive that cannot be read, written or safely unpacked.
inline constexpr ErrorKind Archive{"archive"};
// A limit passed: unpacked size or entries, nesting depth.
inline constexpr ErrorKind Limit{"limit"};
// A chart that Helm's linter refuses.
inline constexpr ErrorKind Lint{"lint"};
// A file or folder that does not exist.
inline constexpr ErrorKind NotFound{"not found"};
// A record that fails validation: a CRD, a bundle, a package's layout.
inline constexpr ErrorKind Validation{"validation"};
}  // namespace errors

class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}
  Error(const ErrorKind& kind, std::string message) : message_(std::move(message)), kind_(&kind) {}
  // An error whose text already includes the cause's text (printf's %w):
  // the cause stays reachable through cause(). Wrap is the usual way in.
  Error(std::string message, Error cause)
      : message_(std::move(message)), cause_(std::make_shared<Error>(std::move(cause))) {}
  Error(const ErrorKind& kind, std::string message, Error cause)
      : message_(std::move(message)), cause_(std::make_shared<Error>(std::move(cause))), kind_(&kind) {}

  const std::string& message() const { return message_; }
  const Error* cause() const { return cause_.get(); }
  // The kind given to this error itself, or nullptr (see Is for the chain).
  const ErrorKind* kind() const { return kind_; }
  // The innermost error of the cause chain.
  const Error& root() const { return cause_ ? cause_->root() : *this; }

 private:
  std::string message_;
  std::shared_ptr<const Error> cause_;
  const ErrorKind* kind_ = nullptr;
};

// Whether err or any error in its cause chain is of kind (Go's errors.Is).
inline bool Is(const Error& err, const ErrorKind& kind) {
  for (const Error* e = &err; e != nullptr; e = e->cause()) {
    if (e->kind() == &kind) return true;
  }
  return false;
}

// err's text, of kind, with err as its cause (so err's own kinds hold too).
inline Error Mark(const ErrorKind& kind, const Error& err) { return Error(kind, err.message(), err); }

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
