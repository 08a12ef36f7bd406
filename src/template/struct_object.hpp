// A Go struct value as a template object: fields in declaration order (what
// templates read, what fmt prints, what encoders such as toToml walk), its
// JSON form, its methods, and Go's printing of structs and pointers to them.
// The render context of a template engine's host (Helm's .Chart,
// .Capabilities) is built from these.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "template/funcs.hpp"
#include "template/value.hpp"

namespace zuziradi::tmpl {

class StructObject : public Object {
 public:
  struct FieldValue {
    std::string name;
    Value value;
    // An embedded struct: its fields are read, encoded and written as the
    // outer struct's own.
    bool embedded = false;
  };

  struct Shape {
    std::string typeName;  // the struct type ("chartutil.KubeVersion")
    bool pointer = false;  // the value is a *T
    std::vector<FieldValue> fields;
    Json json;  // what encoding/json writes for the value
    std::shared_ptr<const FuncMap> methods;
    // What {{ }} prints when the type (or its pointer) has a String method.
    std::optional<std::string> stringer;
    bool comparable = true;
  };

  explicit StructObject(Shape shape);

  static Value Make(Shape shape) { return Value::Of(std::make_shared<StructObject>(std::move(shape))); }

  std::string_view GoType() const override { return goType_; }
  std::optional<Value> Field(std::string_view name) const override;
  const Function* Method(std::string_view name) const override;
  void Format(gostd::fmt::State& state, char32_t verb) const override;
  bool Comparable() const override { return shape_.comparable; }
  bool Equals(const Object& other) const override;
  Result<Json> ToJson() const override { return shape_.json; }
  const gostd::fmt::Formatter& TemplatePrinted() const override;

  bool pointer() const { return shape_.pointer; }
  const std::vector<FieldValue>& fields() const { return shape_.fields; }

  // The struct itself, as fmt prints it.
  void FormatStruct(gostd::fmt::State& state, char32_t verb) const;

 private:
  class Printed final : public gostd::fmt::Formatter {
   public:
    explicit Printed(const StructObject& o) : o_(o) {}
    std::string_view GoType() const override;
    void Format(gostd::fmt::State& state, char32_t verb) const override;

   private:
    const StructObject& o_;
  };

  Shape shape_;
  std::string goType_;
  Printed printed_;
};

}  // namespace zuziradi::tmpl
