// Golden cases of the template engine, recorded from Go 1.19's text/template
// with the same small function map (tests/template/data/*.txtar).
//
// A case: "case" (its name), optional "options" (missingkey=..., ints,
// exec=NAME), optional "data" (JSON; numbers are float64, or int where
// integral with "ints"), then "file:NAME" and "tpl" texts parsed in order as
// templates of one set rooted at "root". The template "tpl" (or exec=NAME)
// runs with the data; "out" is its output, partial on error, and "err" the
// parse or execution error. Every body drops its last line break.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "gostd/strings.hpp"
#include "support/support.hpp"
#include "template/template.hpp"

namespace zuziradi::tmpl {
namespace {

namespace fmt = gostd::fmt;

// Runs recorded template cases against the engine and compares output and error text exactly. A
// test names a data file, runFile splits it into cases, and run builds a new TemplateSet for the
// case, so templates of one case cannot leak into the next. Options are read before the data,
// because they decide how its JSON becomes values, and the functions are installed before parsing.
// Recorded bodies go through strip, which drops at most one line break: "a\n\n" becomes "a\n".
std::string strip(std::string s) {
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// *main.Obj{Name string; N int; Tags []string; Any interface{}} with the
// methods Greet(string) string and Fail() (string, error).
class TestObj final : public Object {
 public:
  // A nil pointer is a live C++ object with this flag set, so type name and methods can still be
  // looked up on it.
  explicit TestObj(std::string name, bool nil = false) : name_(std::move(name)), nil_(nil) {}

  std::string_view GoType() const override { return "*main.Obj"; }
  bool IsNilPointer() const override { return nil_; }
  // Must name the same fields as Field below: a name accepted here has a value there.
  bool HasField(std::string_view name) const override {
    return name == "Name" || name == "N" || name == "Tags" || name == "Any";
  }
  // N is fixed at 1. Any holds an empty value wrapped as an interface, so the field exists but is
  // nil, while an unknown name gives nullopt.
  std::optional<Value> Field(std::string_view name) const override {
    if (name == "Name") return Value::String(name_);
    if (name == "N") return Value::Int(1);
    if (name == "Tags") return tags_;
    if (name == "Any") return Value().AsInterface();
    return std::nullopt;
  }
  const Function* Method(std::string_view name) const override { return methods().Find(name); }

  // The pointer form: "&" followed by the struct. A nil pointer prints as (*main.Obj)(nil) under
  // %#v and as <nil> otherwise, and the struct is not touched.
  void Format(fmt::State& state, char32_t verb) const override {
    if (nil_) {
      state.Pad(state.SharpV() ? "(*main.Obj)(nil)" : "<nil>");
      return;
    }
    state.Write("&");
    struct_.Format(state, verb);
  }
  // Templates print what a pointer points to, so this hands out the struct formatter, whose output
  // has no leading "&".
  const fmt::Formatter& TemplatePrinted() const override { return struct_; }

 private:
  // main.Obj, the struct the pointer points to.
  class Struct final : public fmt::Formatter {
   public:
    // Keeps a reference to the enclosing object, so it is valid only while that object stays in
    // place.
    explicit Struct(const TestObj& o) : o_(o) {}
    std::string_view GoType() const override { return "main.Obj"; }
    void Format(fmt::State& state, char32_t verb) const override {
      // The named locals keep the values alive until PrintStruct returns. Positions matter: args
      // 0, 1 and 2 are Name, N and Tags, and Any is an empty Arg.
      const Value parts[] = {Value::String(o_.name_), Value::Int(1), o_.tags_};
      ValueArgs args(parts);
      const fmt::State::Field fields[] = {
          {"Name", args.args()[0]}, {"N", args.args()[1]}, {"Tags", args.args()[2]}, {"Any", fmt::Arg()}};
      state.PrintStruct("main.Obj", fields, verb);
    }

   private:
    const TestObj& o_;
  };

  // The cast is unchecked. It holds because the table below is reached through TestObj::Method, so
  // the receiver is a TestObj.
  static const TestObj& self(const Call& call) { return static_cast<const TestObj&>(call.receiver().object()); }

  static const FuncMap& methods() {
    static const FuncMap kMethods = [] {
      FuncMap m;
      // On an object named "bob", Greet "x" gives "hi x from bob".
      m.Add("Greet", [](Call& c, std::string s) { return "hi " + s + " from " + self(c).name_; });
      m.Add("Fail", []() -> Result<std::string> { return Error("obj failed"); });
      return m;
    }();
    return kMethods;
  }

  std::string name_;
  bool nil_;
  Value tags_ = Value::StringList({"a", "b"});
  Struct struct_{*this};
};

// main.Values (a named map[string]interface{}) and main.Set (a named
// []string), each with a method Has(string) bool.
const TypeRef& valuesType() {
  // Built on first use and then shared, so the values made by vals and by the "named" option carry
  // the same type.
  static const TypeRef kType = [] {
    auto methods = std::make_shared<FuncMap>();
    methods->Add("Has", [](Call& c, std::string k) { return c.receiver().map().Contains(k); });
    return Type::Named("main.Values", Type::InterfaceMap(), methods);
  }();
  return kType;
}

const TypeRef& setType() {
  static const TypeRef kType = [] {
    auto methods = std::make_shared<FuncMap>();
    // Scans the items in order; an empty set gives false.
    methods->Add("Has", [](Call& c, std::string x) {
      for (const Value& e : c.receiver().list().items()) {
        if (e.text() == x) return true;
      }
      return false;
    });
    return Type::Named("main.Set", Type::StringSlice(), methods);
  }();
  return kType;
}

// The parameter and return types of the lambdas are part of the test, since they fix which Go
// types go in and come out. A lambda returning Result can report an error.
FuncMap testFuncs() {
  FuncMap f;
  f.Add("fail", [](std::string msg) -> Result<std::string> { return Error(msg); });
  f.Add("upper", [](std::string s) { return gostd::strings::ToUpper(s); });
  f.Add("trunc", [](GoInt n, std::string s) -> std::string {
    // Cuts by bytes, not characters. The sign is tested before the cast, as a negative n would
    // turn into a huge size. With n = 3, "abcdef" gives "abc", while "abc" comes back whole
    // because 3 < 3 is false.
    if (n >= 0 && static_cast<std::size_t>(n.value) < s.size()) return s.substr(0, static_cast<std::size_t>(n.value));
    return s;
  });
  f.Add("dict", [](Variadic<Value> kv) -> Result<Value> {
    Value m = Value::Map();
    // Takes keys and values in pairs and ignores a last key without a value: with 5 arguments i is
    // 0 and 2, and stops at 4.
    for (std::size_t i = 0; i + 1 < kv.size(); i += 2) {
      // Go's kv[i].(string) panics on other keys.
      if (kv[i].kind() != Kind::String) {
        // An int key gives "interface conversion: interface {} is int, not string". An invalid
        // value has no type to name, so "nil" stands in.
        return Error("interface conversion: interface {} is " + (kv[i].valid() ? kv[i].TypeName() : "nil") +
                     ", not string");
      }
      m.map().Set(kv[i].text(), kv[i + 1]);
    }
    return m;
  });
  f.Add("list", [](Variadic<Value> items) -> Value { return Value::List(items.items); });
  f.Add("strs", [](Variadic<std::string> items) { return items.items; });
  f.Add("smap", [](Variadic<std::string> kv) -> Value {
    Value m = Value::Map(Type::StringMap());
    for (std::size_t i = 0; i + 1 < kv.size(); i += 2) m.map().Set(kv[i], Value::String(kv[i + 1]));
    return m;
  });
  // The declared return type is what turns the int into an int64.
  f.Add("i64", [](GoInt n) -> std::int64_t { return n; });
  // The cast keeps the low 8 bits, so 300 becomes 44 and -1 becomes 255.
  f.Add("u8", [](GoInt n) -> Value { return Value::Unsigned(TypeKind::Uint8, static_cast<std::uint8_t>(n.value)); });
  f.Add("f32", [](double x) -> Value { return Value::Float(TypeKind::Float32, x); });
  f.Add("bytes", [](std::string s) -> Value { return Value::Bytes(std::move(s)); });
  f.Add("nilmap", []() -> Value { return Value::NilMap(Type::InterfaceMap()); });
  f.Add("nillist", []() -> Value { return Value::NilList(Type::InterfaceSlice()); });
  f.Add("set", [](DictArg d, std::string k, Value v) -> Result<Value> {
    // Checked before the write, with the text of Go's panic. Otherwise the entry goes into the
    // caller's map itself, and that same map is returned.
    if (d.map().nil()) return Error("assignment to entry in nil map");
    d.map().Set(std::move(k), std::move(v));
    return d.value();
  });
  f.Add("echo", [](Value v) { return v; });
  f.Add("vset", [](Variadic<std::string> items) -> Value {
    std::vector<Value> values;
    for (auto& x : items) values.push_back(Value::String(x));
    return Value::List(setType(), std::move(values));
  });
  f.Add("vals", [](TypedArg<valuesType> v) { return v.value; });
  f.Add("obj", [](std::string name) -> Value { return Value::Of(std::make_shared<TestObj>(std::move(name))); });
  f.Add("nilobj", []() -> Value { return Value::Of(std::make_shared<TestObj>("", true)); });
  // ints 3 gives 0, 1, 2 typed as int rather than interface{}; zero or a negative n gives no
  // items.
  f.Add("ints", [](GoInt n) -> Value {
    std::vector<Value> items;
    for (std::int64_t i = 0; i < n; ++i) items.push_back(Value::Int(i));
    return Value::List(Type::SliceOf(Type::Int()), std::move(items));
  });
  f.Add("sum", [](Variadic<GoInt> xs) {
    GoInt s;
    for (GoInt x : xs) s.value += x.value;
    return s;
  });
  // Returns a function as a value, so that templates can hand it to the builtin call; applied to 4
  // it gives 8.
  f.Add("twice", []() -> Value { return Value::Of(Bind("", [](GoInt x) { return GoInt(2 * x.value); })); });
  f.Add("include", [](Call& c, std::string name, Value data) -> Result<std::string> {
    return c.exec().ExecuteTemplate(name, data);
  });
  f.Add("tpl", [](Call& c, std::string text, Value data) -> Result<std::string> {
    // The text is parsed into a clone, so "inner" and whatever the text defines stay out of the
    // running set. A parse error returns here, before anything runs.
    TemplateSet clone = c.exec().set().Clone();
    ZZ_TRY(clone.Parse("inner", text));
    return c.exec().ExecuteTemplate(clone, "inner", data);
  });
  return f;
}

// On failure out keeps what was written before the error. The flag is separate from err, so an
// error with empty text still counts.
struct Outcome {
  std::string out;
  std::string err;
  bool failed = false;
};

Outcome run(const std::vector<zztest::Section>& sections) {
  std::map<std::string, std::string> options;
  for (const auto& s : sections) {
    if (s.name != "options") continue;
    const std::string body = strip(s.body);
    for (auto line : gostd::strings::Split(body, "\n")) {
      line = gostd::strings::TrimSpace(line);
      if (line.empty()) continue;
      // Cuts at the first "=": "missingkey=zero" gives the value "zero", and a bare "ints" is a
      // key with an empty value, which is enough for contains.
      auto cut = gostd::strings::Cut(line, "=");
      options[std::string(cut.before)] = std::string(cut.after);
    }
  }
  Value data;
  for (const auto& s : sections) {
    if (s.name != "data") continue;
    Json j = Json::parse(s.body);
    data = Value::FromJson(j, options.contains("ints") ? fmt::kYamlV2 : fmt::kEncodingJson);
    // The "named" option gives the top-level map the type main.Values and its Has method. It needs
    // data that is a JSON object.
    if (options.contains("named")) data = Value::Map(valuesType(), data.map().entries());
  }
  TemplateSet set("root");
  set.Funcs(testFuncs());
  if (auto mk = options.find("missingkey"); mk != options.end()) {
    EXPECT_TRUE(set.Option("missingkey=" + mk->second).ok());
  }
  Outcome o;
  // Templates are parsed in the order of their sections; the other sections are skipped. A parse
  // error ends the case before execution, so out stays empty.
  for (const auto& s : sections) {
    std::string name;
    if (s.name == "tpl") {
      name = "tpl";
    } else if (s.name.starts_with("file:")) {
      name = s.name.substr(5);
    } else {
      continue;
    }
    if (Status st = set.Parse(name, strip(s.body)); !st.ok()) {
      o.err = st.error().message();
      o.failed = true;
      return o;
    }
  }
  std::string exec = options.contains("exec") ? options["exec"] : "tpl";
  // Writes straight into o.out, which is how partial output survives an execution error.
  Status st = set.Execute(o.out, exec, data);
  if (!st.ok()) {
    o.err = st.error().message();
    o.failed = true;
  }
  return o;
}

void runFile(std::string_view file) {
  auto cases = zztest::ReadCases(zztest::SourcePath("tests/template/data/" + std::string(file)), "case");
  // An empty file would otherwise pass without checking anything.
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    const std::string* name = zztest::Find(c, "case");
    ASSERT_NE(name, nullptr);
    SCOPED_TRACE(std::string(file) + ": " + strip(*name));
    const std::string* out = zztest::Find(c, "out");
    ASSERT_NE(out, nullptr) << "not recorded";
    const std::string* err = zztest::Find(c, "err");
    Outcome o = run(c);
    EXPECT_EQ(o.out, strip(*out));
    // A missing "err" section means that the case must succeed; the message is shown when it does
    // not.
    EXPECT_EQ(o.failed, err != nullptr) << o.err;
    if (err != nullptr) {
      EXPECT_EQ(o.err, strip(*err));
    }
  }
}

TEST(Golden, ParseErrors) { runFile("parse_errors.txtar"); }
TEST(Golden, TextTrimAndComments) { runFile("text.txtar"); }
TEST(Golden, PipelinesAndVariables) { runFile("pipelines.txtar"); }
TEST(Golden, Control) { runFile("control.txtar"); }
TEST(Golden, NamedTemplates) { runFile("templates.txtar"); }
TEST(Golden, Fields) { runFile("fields.txtar"); }
TEST(Golden, Printing) { runFile("printing.txtar"); }
TEST(Golden, Builtins) { runFile("builtins.txtar"); }
TEST(Golden, Comparisons) { runFile("compare.txtar"); }
TEST(Golden, Arguments) { runFile("args.txtar"); }
TEST(Golden, NamedTypes) { runFile("named.txtar"); }
TEST(Golden, RandomTemplates) { runFile("random.txtar"); }

}  // namespace
}  // namespace zuziradi::tmpl
