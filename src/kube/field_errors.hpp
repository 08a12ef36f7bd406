// Field errors as Kubernetes' validation reports them (apimachinery's
// field.Error) and the aggregate text of a list of errors. The values the
// texts print are formatted with gostd (strconv.Quote, fmt's %v and %#v).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zuziradi::kube {

enum class ErrorType {
  Required,
  Forbidden,
  TooLong,
  Internal,
  Invalid,
  NotSupported,
  Duplicate,
  NotFound,
  TooMany,
};

// "Required value", "Invalid value", ...
std::string_view ErrorTypeText(ErrorType type);

// A field path as Kubernetes prints it: names joined by ".", subscripts
// ("[0]", "[key]", keys unquoted) directly after the previous element.
// Extending a path is O(1) (elements are shared with the parent path); the
// text is built only when asked for, so deep schemas cost no more than
// shallow ones.
class FieldPath {
 public:
  FieldPath() = default;
  explicit FieldPath(std::string_view name);

  FieldPath Child(std::string_view name) const;
  FieldPath Index(std::size_t i) const;
  FieldPath Key(std::string_view key) const;
  std::string String() const;

 private:
  struct Element {
    std::shared_ptr<const Element> parent;
    bool subscript = false;  // "[text]" instead of ".text"
    std::string text;
  };
  FieldPath Append(bool subscript, std::string text) const;

  std::shared_ptr<const Element> last_;
};

// One problem. BadValue holds the value already rendered the way the error
// body prints it (Go's %q, %v or %#v); it is unused for the types that print
// no value (Required, Forbidden, TooLong, Internal).
struct FieldError {
  ErrorType Type = ErrorType::Invalid;
  std::string Field;
  std::string BadValue;
  std::string Detail;

  // "<type>[: <value>][: <detail>]"
  std::string Body() const;
  // "<field>: <body>"
  std::string Text() const;
  friend bool operator==(const FieldError&, const FieldError&) = default;
};

using FieldErrors = std::vector<FieldError>;

FieldError RequiredError(const FieldPath& path, std::string detail);
FieldError ForbiddenError(const FieldPath& path, std::string detail);
FieldError TooLongError(const FieldPath& path, std::int64_t maxBytes);
// renderedValue: the bad value as the error body prints it (see FieldError).
FieldError InvalidError(const FieldPath& path, std::string renderedValue, std::string detail);
FieldError NotSupportedError(const FieldPath& path, std::string renderedValue,
                             const std::vector<std::string_view>& supported);

// The aggregate text of a list of errors: one distinct text alone, several
// distinct texts in order, joined with ", " inside "[...]". Empty for none.
std::string AggregateText(const FieldErrors& errors);

}  // namespace zuziradi::kube
