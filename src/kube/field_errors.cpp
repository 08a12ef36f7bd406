/*
 * Builds field paths and validation errors and renders them as message text. A path is a chain of
 * immutable elements, each pointing to its parent, so extending one leaves the original usable and
 * siblings share their common prefix. The error makers turn the path into text at once, so a
 * FieldError keeps no link to it. AggregateText then renders a whole list through Text and Body.
 */
#include "kube/field_errors.hpp"

#include <set>

#include "gostd/strconv.hpp"
#include "gostd/strings.hpp"

namespace zuziradi::kube {

std::string_view ErrorTypeText(ErrorType type) {
  switch (type) {
    case ErrorType::Required: return "Required value";
    case ErrorType::Forbidden: return "Forbidden";
    case ErrorType::TooLong: return "Too long";
    case ErrorType::Internal: return "Internal error";
    case ErrorType::Invalid: return "Invalid value";
    case ErrorType::NotSupported: return "Unsupported value";
    case ErrorType::Duplicate: return "Duplicate value";
    case ErrorType::NotFound: return "Not found";
    case ErrorType::TooMany: return "Too many";
  }
  return "";
}

FieldPath::FieldPath(std::string_view name) : last_(std::make_shared<const Element>(Element{nullptr, false, std::string(name)})) {}

// On a path without elements last_ is null, so the new element becomes the root.
FieldPath FieldPath::Append(bool subscript, std::string text) const {
  FieldPath p;
  p.last_ = std::make_shared<const Element>(Element{last_, subscript, std::move(text)});
  return p;
}

FieldPath FieldPath::Child(std::string_view name) const { return Append(false, std::string(name)); }

FieldPath FieldPath::Index(std::size_t i) const { return Append(true, std::to_string(i)); }

// The key goes between the brackets unquoted, so Key("0") and Index(0) render alike.
FieldPath FieldPath::Key(std::string_view key) const { return Append(true, std::string(key)); }

// The chain can only be walked from leaf to root, so elements are collected first and written in
// reverse: spec, versions, index 0, name gives "spec.versions[0].name".
std::string FieldPath::String() const {
  std::vector<const Element*> elements;
  std::size_t size = 0;
  for (const Element* e = last_.get(); e; e = e->parent.get()) {
    elements.push_back(e);
    // Two extra characters cover the brackets, or the dot with one to spare.
    size += e->text.size() + 2;
  }
  std::string out;
  out.reserve(size);
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    const Element& e = **it;
    if (e.subscript) {
      out += '[';
      out += e.text;
      out += ']';
    } else {
      if (!out.empty()) out += '.';
      out += e.text;
    }
  }
  return out;
}

std::string FieldError::Body() const {
  std::string s(ErrorTypeText(Type));
  switch (Type) {
    case ErrorType::Required:
    case ErrorType::Forbidden:
    case ErrorType::TooLong:
    case ErrorType::Internal:
      break;
    // Other kinds print the value even when it is empty, so the second colon still appears.
    default:
      s += ": ";
      s += BadValue;
  }
  if (!Detail.empty()) {
    s += ": ";
    s += Detail;
  }
  return s;
}

std::string FieldError::Text() const { return Field + ": " + Body(); }

FieldError RequiredError(const FieldPath& path, std::string detail) {
  return {ErrorType::Required, path.String(), "", std::move(detail)};
}

FieldError ForbiddenError(const FieldPath& path, std::string detail) {
  return {ErrorType::Forbidden, path.String(), "", std::move(detail)};
}

FieldError TooLongError(const FieldPath& path, std::int64_t maxBytes) {
  return {ErrorType::TooLong, path.String(), "", "must have at most " + std::to_string(maxBytes) + " bytes"};
}

// The value is printed as given, so the caller must already have quoted or formatted it.
FieldError InvalidError(const FieldPath& path, std::string renderedValue, std::string detail) {
  return {ErrorType::Invalid, path.String(), std::move(renderedValue), std::move(detail)};
}

FieldError NotSupportedError(const FieldPath& path, std::string renderedValue,
                             const std::vector<std::string_view>& supported) {
  std::string detail;
  if (!supported.empty()) {
    detail = "supported values: ";
    for (std::size_t i = 0; i < supported.size(); ++i) {
      if (i) detail += ", ";
      detail += gostd::strconv::Quote(supported[i]);
    }
  }
  return {ErrorType::NotSupported, path.String(), std::move(renderedValue), std::move(detail)};
}

std::string AggregateText(const FieldErrors& errors) {
  std::vector<std::string> texts;
  std::set<std::string, std::less<>> seen;
  for (const auto& e : errors) {
    std::string t = e.Text();
    // The set takes a copy, which leaves t free to be moved; the vector keeps first-seen order.
    if (seen.insert(t).second) texts.push_back(std::move(t));
  }
  if (texts.empty()) return "";
  // Counted after duplicates are dropped: texts a, a give "a", while a, b, a give "[a, b]".
  if (texts.size() == 1) return texts.front();
  return "[" + gostd::strings::Join(texts, ", ") + "]";
}

}  // namespace zuziradi::kube
