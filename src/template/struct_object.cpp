// Go structs as template objects.
#include "template/struct_object.hpp"

namespace zuziradi::tmpl {

namespace fmt = gostd::fmt;

StructObject::StructObject(Shape shape)
    : shape_(std::move(shape)), goType_(shape_.pointer ? "*" + shape_.typeName : shape_.typeName), printed_(*this) {}

std::optional<Value> StructObject::Field(std::string_view name) const {
  for (const FieldValue& f : shape_.fields) {
    if (f.name == name) return f.value;
  }
  // Promoted fields of embedded structs.
  for (const FieldValue& f : shape_.fields) {
    if (f.embedded && f.value.kind() == Kind::Object) {
      if (auto v = f.value.object().Field(name)) return v;
    }
  }
  return std::nullopt;
}

const Function* StructObject::Method(std::string_view name) const {
  return shape_.methods ? shape_.methods->Find(name) : nullptr;
}

void StructObject::FormatStruct(fmt::State& state, char32_t verb) const {
  std::vector<Value> values;
  values.reserve(shape_.fields.size());
  for (const FieldValue& f : shape_.fields) values.push_back(f.value);
  ValueArgs args(values);
  std::vector<fmt::State::Field> fields;
  fields.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) fields.push_back({shape_.fields[i].name, args.args()[i]});
  state.PrintStruct(shape_.typeName, fields, verb);
}

// A pointer prints as "&" and its struct (Go prints only an address below
// the top level, which cannot be reproduced anyway).
void StructObject::Format(fmt::State& state, char32_t verb) const {
  if (shape_.pointer) state.Write("&");
  FormatStruct(state, verb);
}

bool StructObject::Equals(const Object& other) const {
  if (shape_.pointer) return this == &other;
  const auto* o = dynamic_cast<const StructObject*>(&other);
  if (o == nullptr || o->goType_ != goType_ || o->shape_.fields.size() != shape_.fields.size()) return false;
  for (std::size_t i = 0; i < shape_.fields.size(); ++i) {
    if (!DeepEqual(shape_.fields[i].value, o->shape_.fields[i].value)) return false;
  }
  return true;
}

// Go's template printer looks through a pointer to its struct, and uses a
// String method that the type or (for an addressable value) its pointer has.
const fmt::Formatter& StructObject::TemplatePrinted() const {
  if (shape_.pointer || shape_.stringer) return printed_;
  return *this;
}

std::string_view StructObject::Printed::GoType() const { return o_.shape_.typeName; }

void StructObject::Printed::Format(fmt::State& state, char32_t verb) const {
  if (o_.shape_.stringer) {
    state.PrintString(*o_.shape_.stringer, verb);
    return;
  }
  o_.FormatStruct(state, verb);
}

}  // namespace zuziradi::tmpl
