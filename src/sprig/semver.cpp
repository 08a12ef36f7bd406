// sprig's semver and semverCompare, on Masterminds' semantic versions. A
// version is a template object with the Go type *semver.Version and its
// methods; the methods that return a version by value (IncMajor,
// SetPrerelease, ...) give a semver.Version, which has only the methods
// with value receivers.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "semver/masterminds.hpp"
#include "sprig/spc_internal.hpp"
#include "template/value.hpp"

namespace zuziradi::sprig::spc {

namespace {

namespace fmt = gostd::fmt;
namespace ms = semver::masterminds;

using tmpl::Call;
using tmpl::FuncMap;
using tmpl::Value;

constexpr std::string_view kPointerType = "*semver.Version";
constexpr std::string_view kStructType = "semver.Version";

// An immutable version plus one flag. The flag decides the Go type name, the method set, the "&"
// in struct printing and the rule of equality, so the two Go types share one class. Nothing
// changes version_ after construction; the methods that alter a version build a new object.
class VersionObject final : public tmpl::Object {
 public:
  VersionObject(ms::Version version, bool pointer) : version_(std::move(version)), pointer_(pointer) {}

  static Value Make(ms::Version version, bool pointer) {
    return Value::Of(std::make_shared<VersionObject>(std::move(version), pointer));
  }

  const ms::Version& version() const { return version_; }

  std::string_view GoType() const override { return pointer_ ? kPointerType : kStructType; }
  // The result points into one of two static method maps, so it stays valid after this object is
  // gone.
  const tmpl::Function* Method(std::string_view name) const override {
    return (pointer_ ? pointerMethods() : structMethods()).Find(name);
  }

  // String() for the verbs Go hands to a Stringer; the struct's unexported
  // fields otherwise (behind "&" for the pointer).
  void Format(fmt::State& state, char32_t verb) const override {
    // A verb outside this list, such as %d, prints the struct's fields, and so does %#v. The
    // InBadVerb test sends a value printed inside a bad-verb message to the fields as well, since
    // Go calls no String method there.
    bool stringer = verb == 'v' || verb == 's' || verb == 'x' || verb == 'X' || verb == 'q';
    if (stringer && !state.SharpV() && !state.InBadVerb()) {
      state.PrintString(version_.String(), verb);
      return;
    }
    // The order here is the order printed, so it has to follow the Go struct's declaration.
    const fmt::State::Field fields[] = {
        {"major", fmt::Arg::Uint64(version_.Major())}, {"minor", fmt::Arg::Uint64(version_.Minor())},
        {"patch", fmt::Arg::Uint64(version_.Patch())}, {"pre", fmt::Arg(version_.Prerelease())},
        {"metadata", fmt::Arg(version_.Metadata())},   {"original", fmt::Arg(version_.Original())},
    };
    if (pointer_) state.Write("&");
    state.PrintStruct(kStructType, fields, verb);
  }

  // Pointers compare by identity; struct values field by field.
  bool Equals(const Object& other) const override {
    // A pointer and a struct are unequal from either side: here because they are two objects, and
    // below through the test of o->pointer_.
    if (pointer_) return this == &other;
    const auto* o = dynamic_cast<const VersionObject*>(&other);
    if (o == nullptr || o->pointer_) return false;
    const ms::Version& a = version_;
    const ms::Version& b = o->version_;
    // Stricter than the Equal method: build metadata and the original spelling count too, so
    // "v1.2.3" and "1.2.3" differ here although they have the same precedence.
    return a.Major() == b.Major() && a.Minor() == b.Minor() && a.Patch() == b.Patch() &&
           a.Prerelease() == b.Prerelease() && a.Metadata() == b.Metadata() && a.Original() == b.Original();
  }

  // MarshalJSON: the version's text.
  Result<Json> ToJson() const override { return Json(version_.String()); }

 private:
  static const FuncMap& structMethods();
  static const FuncMap& pointerMethods();

  ms::Version version_;
  bool pointer_;
};

// The cast is unchecked. It relies on the functions that call it being registered in the method
// maps of VersionObject alone, so that the receiver is one. The reference points into that object
// and is no copy.
const ms::Version& receiver(const Call& call) {
  return static_cast<const VersionObject&>(call.receiver().object()).version();
}

// Built from the constant that GoType() returns for pointer objects, so the parameter type and the
// type of a value made by semver carry the same name.
const tmpl::TypeRef& pointerType() {
  static const tmpl::TypeRef kType = tmpl::Type::ObjectType(std::string(kPointerType));
  return kType;
}

// A method of *Version taking another *Version; a nil one is Go's nil
// dereference.
template <class R>
tmpl::FunctionRef comparison(std::string name, R (*compare)(const ms::Version&, const ms::Version&),
                             std::string result) {
  // The validity test has to come before object() is used. The cast that follows relies on the
  // declared parameter type, pointerType().
  auto impl = [compare](Call& call) -> Result<Value> {
    if (!call[0].valid()) return Error(std::string(kNilDereference));
    const ms::Version& other = static_cast<const VersionObject&>(call[0].object()).version();
    R r = compare(receiver(call), other);
    // R is either bool or int. Without the branch a bool would convert silently to an integer, and
    // LessThan would give 1 instead of true.
    if constexpr (std::is_same_v<R, bool>) {
      return Value::Bool(r);
    } else {
      return Value::Int(r);
    }
  };
  return std::make_shared<tmpl::Function>(std::move(name), std::vector<tmpl::TypeRef>{pointerType()}, false,
                                          std::move(impl), std::move(result));
}

// Turns a rejected prerelease or metadata text into the error of the method call. A good one
// becomes a struct, not a pointer, as in Go.
Result<Value> versionResult(Result<ms::Version> v) {
  if (!v.ok()) return v.error();
  return VersionObject::Make(std::move(v).value(), false);
}

// The methods with value receivers, which both types have.
void addStructMethods(FuncMap& m) {
  m.Add("String", [](Call& c) { return receiver(c).String(); });
  m.Add("Major", [](Call& c) -> Value { return Value::Uint64(receiver(c).Major()); });
  m.Add("Minor", [](Call& c) -> Value { return Value::Uint64(receiver(c).Minor()); });
  m.Add("Patch", [](Call& c) -> Value { return Value::Uint64(receiver(c).Patch()); });
  m.Add("Prerelease", [](Call& c) { return receiver(c).Prerelease(); });
  m.Add("Metadata", [](Call& c) { return receiver(c).Metadata(); });
  // The receiver is const, so each Inc method leaves it as it was and wraps a new version. The
  // false makes the result a struct, which has no Compare, LessThan or Original.
  m.Add("IncPatch", [](Call& c) { return VersionObject::Make(receiver(c).IncPatch(), false); });
  m.Add("IncMinor", [](Call& c) { return VersionObject::Make(receiver(c).IncMinor(), false); });
  m.Add("IncMajor", [](Call& c) { return VersionObject::Make(receiver(c).IncMajor(), false); });
  m.Add("SetPrerelease", [](Call& c, std::string p) { return versionResult(receiver(c).SetPrerelease(p)); });
  m.Add("SetMetadata", [](Call& c, std::string md) { return versionResult(receiver(c).SetMetadata(md)); });
  // The quotes are added by hand without escaping, which is enough because a semantic version
  // holds just ASCII letters, digits, dots, hyphens and a plus sign. Version 1.2.3 gives seven
  // bytes.
  m.Add("MarshalJSON", [](Call& c) -> Value { return Value::Bytes('"' + receiver(c).String() + '"'); });
  m.Add("MarshalText", [](Call& c) -> Value { return Value::Bytes(receiver(c).String()); });
  // database/sql's Valuer: the text.
  m.Add("Value", [](Call& c) -> Value { return Value::String(receiver(c).String()); });
}

// Built on the first call and kept for the whole run; C++ makes the initialisation of a local
// static thread-safe.
const FuncMap& VersionObject::structMethods() {
  static const FuncMap kMethods = [] {
    FuncMap m;
    addStructMethods(m);
    return m;
  }();
  return kMethods;
}

// Free functions with the exact signature that comparison() takes. Their return type also fixes
// its R, which has to agree with the result name given at registration.
int compareVersions(const ms::Version& a, const ms::Version& b) { return a.Compare(b); }
bool lessThan(const ms::Version& a, const ms::Version& b) { return a.LessThan(b); }
bool greaterThan(const ms::Version& a, const ms::Version& b) { return a.GreaterThan(b); }
bool equal(const ms::Version& a, const ms::Version& b) { return a.Equal(b); }

// Starts from the struct's methods, as the method set of a Go pointer includes those with value
// receivers, then adds the ones that need a pointer.
const FuncMap& VersionObject::pointerMethods() {
  static const FuncMap kMethods = [] {
    FuncMap m;
    addStructMethods(m);
    m.Add("Original", [](Call& c) { return receiver(c).Original(); });
    m.Add(comparison("Compare", compareVersions, "int"));
    m.Add(comparison("LessThan", lessThan, "bool"));
    m.Add(comparison("GreaterThan", greaterThan, "bool"));
    m.Add(comparison("Equal", equal, "bool"));
    return m;
  }();
  return kMethods;
}

}  // namespace

// The true passed to Make gives a *semver.Version, so templates can call Compare and its siblings
// on what semver returns.
void AddSemverFunctions(FuncMap& funcs) {
  funcs.Add("semver", [](std::string version) -> Result<Value> {
    Result<ms::Version> v = ms::NewVersion(version);
    if (!v.ok()) return v.error();
    return VersionObject::Make(std::move(v).value(), true);
  });
  // The constraint is parsed first, so its error is the one reported when both texts are bad. A
  // version that merely fails the constraint gives false, not an error: "^1.2.0" accepts 1.3.0 and
  // refuses 2.0.0.
  funcs.Add("semverCompare", [](std::string constraint, std::string version) -> Result<bool> {
    Result<ms::Constraints> c = ms::NewConstraint(constraint);
    if (!c.ok()) return c.error();
    Result<ms::Version> v = ms::NewVersion(version);
    if (!v.ok()) return v.error();
    return c->Check(*v);
  });
}

}  // namespace zuziradi::sprig::spc
