// Internal to the encoding group (encoding.cpp, dates.cpp, crypto.cpp,
// certificates.cpp): the Go values its functions take and return as
// template values (time.Time, sprig.certificate), and each area's
// registration.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gostd/time.hpp"
#include "template/funcs.hpp"
#include "template/value.hpp"

namespace zuziradi::sprig::spe {

// A Go time.Time in a template: prints as Go prints a time, compares as
// Go's == does, marshals to RFC 3339 JSON, and has the common methods.
class TimeObject final : public tmpl::Object {
 public:
  explicit TimeObject(gostd::time::Time time) : time_(std::move(time)) {}
  const gostd::time::Time& time() const { return time_; }

  std::string_view GoType() const override { return "time.Time"; }
  void Format(gostd::fmt::State& state, char32_t verb) const override;
  const tmpl::Function* Method(std::string_view name) const override;
  bool Equals(const tmpl::Object& other) const override;
  Result<Json> ToJson() const override;

 private:
  gostd::time::Time time_;
};

// sprig's certificate struct: PEM texts of a certificate and its key.
struct Certificate {
  std::string cert;
  std::string key;
};

class CertificateObject final : public tmpl::Object {
 public:
  explicit CertificateObject(Certificate c) : c_(std::move(c)) {}
  const Certificate& certificate() const { return c_; }

  std::string_view GoType() const override { return "sprig.certificate"; }
  void Format(gostd::fmt::State& state, char32_t verb) const override;
  std::optional<tmpl::Value> Field(std::string_view name) const override;
  bool Equals(const tmpl::Object& other) const override;
  Result<Json> ToJson() const override;

 private:
  Certificate c_;
};

void AddJsonFunctions(tmpl::FuncMap& funcs);
void AddDateFunctions(tmpl::FuncMap& funcs);
void AddCryptoFunctions(tmpl::FuncMap& funcs);
void AddCertificateFunctions(tmpl::FuncMap& funcs);

}  // namespace zuziradi::sprig::spe

// time.Time and sprig.certificate as parameter and result types of bound
// functions.
namespace zuziradi::tmpl {

template <>
struct ParamTraits<gostd::time::Time> {
  static const TypeRef& Type() {
    static const TypeRef type = tmpl::Type::ObjectType("time.Time");
    return type;
  }
  static gostd::time::Time From(const Value& v) {
    auto* t = dynamic_cast<const sprig::spe::TimeObject*>(&v.object());
    return t ? t->time() : gostd::time::Time();
  }
};
template <>
struct ResultTraits<gostd::time::Time> {
  static constexpr std::string_view kName = "time.Time";
  static Value To(gostd::time::Time t) { return Value::Of(std::make_shared<sprig::spe::TimeObject>(std::move(t))); }
};

template <>
struct ParamTraits<sprig::spe::Certificate> {
  static const TypeRef& Type() {
    static const TypeRef type = tmpl::Type::ObjectType("sprig.certificate");
    return type;
  }
  static sprig::spe::Certificate From(const Value& v) {
    auto* c = dynamic_cast<const sprig::spe::CertificateObject*>(&v.object());
    return c ? c->certificate() : sprig::spe::Certificate();
  }
};
template <>
struct ResultTraits<sprig::spe::Certificate> {
  static constexpr std::string_view kName = "sprig.certificate";
  static Value To(sprig::spe::Certificate c) {
    return Value::Of(std::make_shared<sprig::spe::CertificateObject>(std::move(c)));
  }
};

}  // namespace zuziradi::tmpl
