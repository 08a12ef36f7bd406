// The engine's own interface: binding C++ callables, calling back into the
// engine from a function, cloning sets, options, and the guards against
// runaway templates (output size, nesting depth, stack).
#include <gtest/gtest.h>

#include <string>

#include "gostd/strings.hpp"
#include "template/template.hpp"

namespace zuziradi::tmpl {
namespace {

// Parses the text under the fixed name "t" and executes that template, so the messages expected
// below begin with "template: t:". A parse failure comes back through the same Result as an
// execution failure. Calling it again on one set replaces the body of "t", while templates defined
// by earlier texts stay available.
Result<std::string> render(TemplateSet& set, std::string_view text, const Value& data = Value()) {
  ZZ_TRY(set.Parse("t", text));
  return set.Execute("t", data);
}

// The Go signature is derived from the C++ parameter and result types alone. GoInt reads as int
// but std::int64_t as int64, a trailing Variadic becomes "...", a Status result reads as error,
// and Result<double> reads as the pair (float64, error).
TEST(Bind, ParameterAndResultTypesNameTheGoSignature) {
  FuncMap funcs;
  funcs.Add("upper", [](std::string s) { return gostd::strings::ToUpper(s); });
  funcs.Add("trunc", [](GoInt n, std::string_view s) -> std::string { return std::string(s.substr(0, n)); });
  // The variadic part may be empty: "first 1" finds nothing in given and answers 1, while "first 1
  // 2" answers 2.
  funcs.Add("first", [](const Value& d, Variadic<Value> given) -> Value { return given.empty() ? d : given[0]; });
  // The data lists b before a, yet the expected output is [a b], so this also pins that the
  // entries are visited in key order.
  funcs.Add("keys", [](DictArg d) {
    std::vector<std::string> out;
    for (const auto& [k, v] : d.map().entries()) out.push_back(k);
    return out;
  });
  // A Status carries no value, so a successful call prints "<no value>" in the output below; a
  // failed one ends the execution.
  funcs.Add("check", [](bool ok) -> Status { return ok ? Ok() : Error("not ok"); });
  funcs.Add("half", [](double x, std::int64_t) -> Result<double> { return x / 2; });
  // The engine supplies the Call& itself: it takes no argument from the template and does not
  // appear in the Go signature.
  funcs.Add("name", [](Call& call, ListArg) { return std::string(call.name()); });
  EXPECT_EQ(funcs.Find("upper")->goType(), "func(string) string");
  EXPECT_EQ(funcs.Find("trunc")->goType(), "func(int, string) string");
  EXPECT_EQ(funcs.Find("first")->goType(), "func(interface {}, ...interface {}) interface {}");
  EXPECT_EQ(funcs.Find("keys")->goType(), "func(map[string]interface {}) []string");
  EXPECT_EQ(funcs.Find("check")->goType(), "func(bool) error");
  EXPECT_EQ(funcs.Find("half")->goType(), "func(float64, int64) (float64, error)");
  EXPECT_EQ(funcs.Find("name")->goType(), "func([]interface {}) string");

  TemplateSet set("root");
  set.Funcs(funcs);
  Value data = Value::FromJson(Json::parse(R"({"m": {"b": 1, "a": 2}, "l": []})"));
  Result<std::string> out = render(set,
                                   R"({{ upper "x" }} {{ trunc 2 "abc" }} {{ first 1 }} {{ first 1 2 }} {{ keys .m }} )"
                                   R"({{ check true }} {{ half 3.0 1 }} {{ name .l }})",
                                   data);
  ASSERT_TRUE(out.ok()) << out.error().message();
  EXPECT_EQ(*out, "X ab 1 2 [a b] <no value> 1.5 name");

  Result<std::string> failed = render(set, R"({{ check false }})");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(),
            R"(template: t:1:3: executing "t" at <check false>: error calling check: not ok)");
}

// A function that runs another template gets that run's output as a string. Inside it "me" answers
// "d", not the calling "t", and the outer execution then goes on with its own state.
TEST(Exec, FunctionsSeeTheExecutingTemplateAndCanRunOthers) {
  FuncMap funcs;
  funcs.Add("me", [](Call& call) { return call.exec().templateName(); });
  funcs.Add("run", [](Call& call, std::string name) -> Result<std::string> {
    return call.exec().ExecuteTemplate(name, Value::String("arg"));
  });
  TemplateSet set("root");
  set.Funcs(funcs);
  Result<std::string> out =
      render(set, R"({{ define "d" }}[{{ me }} {{ . }}]{{ end }}{{ me }} {{ template "d" 1 }} {{ run "d" }})");
  ASSERT_TRUE(out.ok()) << out.error().message();
  EXPECT_EQ(*out, "t [d 1] [d arg]");
}

TEST(Set, CloneKeepsTemplatesApartAndForgetsOptions) {
  TemplateSet set("root");
  set.SetMissingKey(MissingKey::Error);
  ASSERT_TRUE(set.Parse("a", R"({{ define "x" }}X{{ end }}a)").ok());
  TemplateSet clone = set.Clone();
  // Redefining "x" here must reach only the clone. The lookup of .missing shows that
  // MissingKey::Error was not carried over, since it prints "<no value>" where the original set's
  // option would make it fail.
  ASSERT_TRUE(clone.Parse("b", R"({{ define "x" }}Y{{ end }}{{ template "x" }}{{ .missing }})").ok());
  EXPECT_FALSE(set.Has("b"));
  EXPECT_EQ(clone.missingKey(), MissingKey::Invalid);
  Result<std::string> out = clone.Execute("b", Value::Map());
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(*out, "Y<no value>");
  EXPECT_EQ(*set.Execute("a", Value()), "a");
  EXPECT_EQ(set.Names(), (std::vector<std::string>{"a", "x"}));
  EXPECT_EQ(TreeString(clone, "b"), R"({{template "x"}}{{.missing}})");
}

TEST(Set, Options) {
  TemplateSet set("root");
  EXPECT_TRUE(set.Option("missingkey=zero").ok());
  EXPECT_EQ(set.missingKey(), MissingKey::Zero);
  EXPECT_TRUE(set.Option("missingkey=default").ok());
  // "default" is stored as MissingKey::Invalid, the same value a fresh clone holds.
  EXPECT_EQ(set.missingKey(), MissingKey::Invalid);
  Status bad = set.Option("missingkey=maybe");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "unrecognized option: missingkey=maybe");
}

TEST(Parse, ComplexNumbersAreRefused) {
  TemplateSet set("root");
  // The action stands on the second line, which the message reports as "t:2"; this parse error
  // gives a line but no column.
  Status st = set.Parse("t", "x\n{{ 1+2i }}");
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), R"(template: t:2: complex number constants are not supported: "1+2i")");
}

TEST(Limits, OutputSize) {
  TemplateSet set("root");
  set.SetLimits({.maxTemplateDepth = 100000, .maxOutputBytes = 10, .stackBytes = 0});
  std::string out;
  ASSERT_TRUE(set.Parse("t", "{{ range . }}abcd{{ end }}").ok());
  // Each pass writes 4 bytes: 4, then 8, and the third would make 12, above the limit of 10. That
  // write is refused whole, so out keeps the 8 bytes already written, even though the execution
  // fails.
  Status st = set.Execute(out, "t", Value::StringList({"1", "2", "3"}));
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), R"(template: t:1:13: executing "t": template output exceeds the limit of 10 bytes)");
  EXPECT_EQ(out, "abcdabcd");
}

// Executions one after another share the set's limit: each stays under
// its own, and the third finds less left than it writes.
TEST(Limits, OutputOfTheWholeSet) {
  TemplateSet set("root");
  set.SetLimits({.maxOutputBytes = 10, .maxSetOutputBytes = 20, .stackBytes = 0});
  ASSERT_TRUE(set.Parse("t", "{{ range . }}abcd{{ end }}").ok());
  const Value twice = Value::StringList({"1", "2"});
  EXPECT_EQ(set.Execute("t", twice).value(), "abcdabcd");
  EXPECT_EQ(set.Execute("t", twice).value(), "abcdabcd");
  // The two earlier runs used 8 + 8 = 16 of the 20 bytes. This one stays under its own limit of
  // 10, but its 8 bytes would bring the total to 24.
  auto third = set.Execute("t", twice);
  ASSERT_FALSE(third.ok());
  EXPECT_EQ(third.error().message(),
            R"(template: t:1:13: executing "t": template outputs exceed the limit of 20 bytes in all)");
}

TEST(Limits, TemplateDepth) {
  TemplateSet set("root");
  // Members left out of the initializer keep their defaults, so only the depth is lowered here.
  set.SetLimits({.maxTemplateDepth = 3});
  Result<std::string> out = render(set, R"({{ define "r" }}x{{ template "r" }}{{ end }}{{ template "r" }})");
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().message(),
            R"(template: t:1:29: executing "r" at <{{template "r"}}>: exceeded maximum template depth (3))");
}

// Templates that call each other twice over, thirty levels deep, print
// nothing and would take 2^30 calls: the step limit ends them.
TEST(Limits, Steps) {
  std::string text;
  for (int i = 0; i < 30; ++i) {
    text += "{{ define \"t" + std::to_string(i) + "\" }}{{ template \"t" + std::to_string(i + 1) + "\" }}{{ template \"t" +
            std::to_string(i + 1) + "\" }}{{ end }}";
  }
  // t30 must exist with an empty body: the first descent reaches it after some thirty calls, and
  // an undefined template would end the run with another error before the steps add up. Nesting
  // stays shallow and nothing is printed, so neither the depth nor the output limit would stop
  // this.
  text += "{{ define \"t30\" }}{{ end }}{{ template \"t0\" }}";
  TemplateSet set("root");
  set.SetLimits({.maxSteps = 1000, .stackBytes = 0});
  Result<std::string> out = render(set, text);
  ASSERT_FALSE(out.ok());
  EXPECT_TRUE(out.error().message().ends_with("template execution exceeds the limit of 1000 steps"))
      << out.error().message();
}

// Without a depth limit and on the caller's own stack, endless recursion
// ends in an error before the stack runs out.
TEST(Limits, StackOfTheCallingThread) {
  TemplateSet set("root");
  // A depth of 1 << 30 is far beyond what the stack can hold, so the stack check has to act first.
  // How deep that happens depends on the stack, hence only the end of the message is compared.
  set.SetLimits({.maxTemplateDepth = 1 << 30, .stackBytes = 0});
  Result<std::string> out = render(set, R"({{ define "r" }}{{ template "r" . }}{{ end }}{{ template "r" . }})");
  ASSERT_FALSE(out.ok());
  EXPECT_TRUE(out.error().message().ends_with(": stack exhausted: templates nested too deeply"))
      << out.error().message();
}

// The recursion goes through a C++ function, with a separate ExecuteTemplate call at each level,
// and must still be caught within the 1 MiB stack.
TEST(Limits, StackOfNestedExecutions) {
  FuncMap funcs;
  funcs.Add("include", [](Call& c, std::string name, Value data) -> Result<std::string> {
    return c.exec().ExecuteTemplate(name, data);
  });
  TemplateSet set("root");
  set.Funcs(funcs).SetLimits({.stackBytes = 1 << 20});
  Result<std::string> out = render(set, R"({{ define "r" }}{{ include "r" . }}{{ end }}{{ include "r" . }})");
  ASSERT_FALSE(out.ok());
  EXPECT_TRUE(out.error().message().ends_with(": stack exhausted: templates nested too deeply"));
}

// Helm stops an include recursion after a thousand levels; the default
// stack holds that many.
TEST(Limits, ThousandNestedIncludesFit) {
  FuncMap funcs;
  funcs.Add("include", [](Call& c, std::string name, Value data) -> Result<std::string> {
    return c.exec().ExecuteTemplate(name, data);
  });
  TemplateSet set("root");
  set.Funcs(funcs);
  // The argument starts empty and grows by one "x" per level, so the calls see lengths 0 to 1200.
  // The last one prints 1200, and each level hands that text back to its caller. No limits are
  // set, so this holds the defaults to more than a thousand levels.
  Result<std::string> out = render(
      set,
      R"({{ define "r" }}{{ if lt (len .) 1200 }}{{ include "r" (print . "x") }}{{ else }}{{ len . }}{{ end }}{{ end }})"
      R"({{ include "r" "" }})");
  ASSERT_TRUE(out.ok()) << out.error().message();
  EXPECT_EQ(*out, "1200");
}

TEST(Limits, ParsingDeepNesting) {
  TemplateSet set("root");
  // The nesting is met while parsing, before anything executes, so the parser needs a stack check
  // of its own.
  std::string parens = "{{ " + std::string(200000, '(') + "1" + std::string(200000, ')') + " }}";
  Status st = set.Parse("t", parens);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "template: t:1: stack exhausted: template nested too deeply");

  std::string ifs;
  // None of these blocks is closed. The stack check has to fire before the parser reaches the end
  // of the text, where it would report the missing end instead.
  for (int i = 0; i < 200000; ++i) ifs += "{{ if 1 }}";
  st = set.Parse("u", ifs);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "template: u:1: stack exhausted: template nested too deeply");
}

}  // namespace
}  // namespace zuziradi::tmpl
