// fmt against results recorded from Go 1.19 (tests/gostd/data/fmt_cases.tsv),
// with test types standing in for the Go types of the recording program.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gostd/fmt.hpp"
#include "gostd/utf8.hpp"
#include "support/support.hpp"

namespace zuziradi::gostd::fmt {
namespace {

// main.T{A int; B string}, a plain struct.
struct T : Formatter {
  std::int64_t A = 0;
  std::string B;
  std::string_view GoType() const override { return "main.T"; }
  void Format(State& state, char32_t verb) const override {
    // The fields are listed in the order of the Go struct, since that is the order in which they
    // must print.
    const State::Field fields[] = {{"A", Arg::Int(A)}, {"B", Arg(B)}};
    state.PrintStruct("main.T", fields, verb);
  }
};

// *main.T: Go prints &{...} for a pointer operand of the call.
struct PT : Formatter {
  T target;
  std::string_view GoType() const override { return "*main.T"; }
  void Format(State& state, char32_t verb) const override {
    // Only the ampersand is added here; the rest comes from T::Format, so pointer and value cannot
    // drift apart.
    state.Write("&");
    target.Format(state, verb);
  }
};

// main.W{T main.T; I interface{}}.
struct W : Formatter {
  T t;
  Json i;
  std::string_view GoType() const override { return "main.W"; }
  void Format(State& state, char32_t verb) const override {
    const State::Field fields[] = {{"T", Arg(t)}, {"I", Arg(i)}};
    state.PrintStruct("main.W", fields, verb);
  }
};

// chartutil.Values, a named map[string]interface{}.
struct Values : Formatter {
  Json map;
  std::string_view GoType() const override { return "chartutil.Values"; }
  void Format(State& state, char32_t verb) const override { state.PrintUnderlying(Arg(map), verb); }
};

// main.S, a named string.
struct S : Formatter {
  std::string text;
  std::string_view GoType() const override { return "main.S"; }
  bool IsString() const override { return true; }
  void Format(State& state, char32_t verb) const override { state.PrintUnderlying(Arg(text), verb); }
};

// main.F, whose Format method shows the verb, flags, width and precision.
struct F : Formatter {
  std::string_view GoType() const override { return "main.F"; }
  void Format(State& state, char32_t verb) const override {
    // This has to come before anything is written, or the marker text below would turn up inside
    // the bad verb report.
    if (state.InBadVerb()) {
      state.PrintStruct("main.F", {}, verb);  // Go prints the plain struct{}
      return;
    }
    std::string& out = state.Out();
    out += '<';
    // A verb is a rune and may lie outside ASCII, so it is encoded as UTF-8 rather than added as
    // one char.
    utf8::AppendRune(out, verb);
    // Flags are written in this fixed order, whatever their order in the format: "%-+8.3x" shows
    // as "<x+- w8 p3>".
    for (char c : std::string_view("+-# 0")) {
      if (state.Flag(c)) out += c;
    }
    // Width and precision are optional, so one that was not given leaves no trace, unlike one
    // given as 0.
    if (auto w = state.Width()) out += " w" + std::to_string(*w);
    if (auto p = state.Precision()) out += " p" + std::to_string(*p);
    out += '>';
  }
};

// The operands of one row and the values they refer to.
class Operands {
 public:
  const std::vector<Arg>& args() const { return args_; }

  // Turns one "kind:value" field into an operand. The split is at the first colon, so "string:a:b"
  // has the value "a:b"; a kind such as "nil" needs no colon and then has an empty value. The form
  // "return x, void()" adds the operand and leaves the function in one statement.
  void add(const std::string& spec) {
    std::size_t colon = spec.find(':');
    std::string kind = spec.substr(0, colon);
    std::string rest = colon == std::string::npos ? "" : spec.substr(colon + 1);
    if (kind == "nil") return args_.emplace_back(), void();
    if (kind == "bool") return args_.emplace_back(rest == "true"), void();
    // Signed values are parsed as 64 bits, and the Type beside the name tells fmt which Go type to
    // show.
    static const std::pair<const char*, Type> kSigned[] = {
        {"int", Type::Int}, {"int8", Type::Int8}, {"int16", Type::Int16}, {"int32", Type::Int32}, {"int64", Type::Int64}};
    for (auto [name, type] : kSigned) {
      if (kind == name) return args_.push_back(Arg::Of(type, number<std::int64_t>(rest))), void();
    }
    // Unsigned kinds need a path of their own: the upper half of uint64, such as
    // 18446744073709551615, does not fit into std::int64_t.
    static const std::pair<const char*, Type> kUnsigned[] = {{"uint", Type::Uint},     {"uint8", Type::Uint8},
                                                             {"uint16", Type::Uint16}, {"uint32", Type::Uint32},
                                                             {"uint64", Type::Uint64}, {"uintptr", Type::Uintptr}};
    for (auto [name, type] : kUnsigned) {
      if (kind == name) return args_.push_back(Arg::OfUnsigned(type, number<std::uint64_t>(rest))), void();
    }
    // The cast picks the operand's Go type: a float becomes float32, a double float64.
    if (kind == "float32") return args_.emplace_back(static_cast<float>(floating(rest))), void();
    if (kind == "float64") return args_.emplace_back(floating(rest)), void();
    // The local rest ends with this call, so the operand is built on the copy that keep stores.
    if (kind == "string") return args_.emplace_back(keep(rest)), void();
    if (kind == "bytes") return args_.push_back(Arg::Bytes(keep(rest))), void();
    if (kind == "error") return args_.push_back(Arg::ErrorText(keep(rest))), void();
    // The same JSON text can be tried under three decodings, because the Go type of a number
    // depends on the one chosen.
    if (kind == "json") return args_.emplace_back(json(rest), kEncodingJson), void();
    if (kind == "kjson") return args_.emplace_back(json(rest), kKubernetesJson), void();
    if (kind == "yjson") return args_.emplace_back(json(rest), kYamlV2), void();
    if (kind == "T" || kind == "PT") {
      // "T:5,abc" gives A = 5 and B = "abc". The first comma ends A, so B may hold commas itself.
      std::size_t comma = rest.find(',');
      auto t = std::make_unique<T>();
      t->A = number<std::int64_t>(rest.substr(0, comma));
      t->B = rest.substr(comma + 1);
      if (kind == "T") return own(std::move(t));
      auto pt = std::make_unique<PT>();
      pt->target = *t;
      return own(std::move(pt));
    }
    if (kind == "W") {
      auto w = std::make_unique<W>();
      // The nested T is always {1, "x"}; the row supplies only the value of I.
      w->t.A = 1;
      w->t.B = "x";
      w->i = Json::parse(rest);
      return own(std::move(w));
    }
    if (kind == "V") {
      auto v = std::make_unique<Values>();
      v->map = Json::parse(rest);
      return own(std::move(v));
    }
    if (kind == "S") {
      auto s = std::make_unique<S>();
      s->text = rest;
      return own(std::move(s));
    }
    if (kind == "F") return own(std::make_unique<F>());
    // An unknown kind stops the test, as leaving the operand out would shift those after it.
    throw std::runtime_error("unknown operand " + spec);
  }

 private:
  // The whole text must be used up: for "12x" the parser stops at the x and this throws, as it
  // does for a value out of range.
  template <class N>
  static N number(const std::string& text) {
    N v{};
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) throw std::runtime_error("bad number " + text);
    return v;
  }
  static double floating(const std::string& text) {
    // These are Go's spellings. std::from_chars takes no leading plus sign, so "+Inf" could not go
    // through number.
    if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (text == "+Inf") return std::numeric_limits<double>::infinity();
    if (text == "-Inf") return -std::numeric_limits<double>::infinity();
    return number<double>(text);
  }
  const std::string& keep(const std::string& text) { return texts_.emplace_back(text); }
  const Json& json(const std::string& text) { return jsons_.emplace_back(Json::parse(text)); }
  // The operand refers to the object on the heap. Moving the unique_ptr into the vector, or the
  // vector growing later, does not move that object.
  void own(std::unique_ptr<Formatter> f) {
    args_.emplace_back(*f);
    customs_.push_back(std::move(f));
  }

  // Deques, because appending to one leaves references to its elements valid. A vector could move
  // its strings when it grows and strand the operands made earlier.
  std::deque<std::string> texts_;
  std::deque<Json> jsons_;
  std::vector<std::unique_ptr<Formatter>> customs_;
  // Declared last and so destroyed first, before the values the operands refer to.
  std::vector<Arg> args_;
};

TEST(Fmt, CasesMatchGo) {
  for (const zztest::Row& row : zztest::ReadTable(zztest::SourcePath("tests/gostd/data/fmt_cases.tsv"))) {
    const auto& f = row.fields;
    // A row holds the function, the format, the wanted text and then any number of operands.
    // Sprint and Sprintln do not use the format field, but it must be there to keep the operands
    // at index 3.
    ASSERT_GE(f.size(), 3u) << "line " << row.line;
    // Made anew for each row and kept until its result is compared, as the operands refer to
    // values stored inside it.
    Operands operands;
    for (std::size_t i = 3; i < f.size(); ++i) operands.add(f[i]);
    std::string got;
    if (f[0] == "Sprintf") {
      got = Sprintf(f[1], operands.args());
    } else if (f[0] == "Sprint") {
      got = Sprint(operands.args());
    } else if (f[0] == "Sprintln") {
      got = Sprintln(operands.args());
    } else {
      ADD_FAILURE() << "line " << row.line << ": unknown function " << f[0];
      continue;
    }
    std::string shown;
    for (std::size_t i = 3; i < f.size(); ++i) shown += " " + f[i];
    EXPECT_EQ(got, f[2]) << "line " << row.line << ": " << f[0] << "(\"" << f[1] << "\"" << shown << ")";
  }
}

// C++ operands take the Go type of their width and kind.
TEST(Fmt, CxxOperandsTakeGoTypes) {
  Json object = Json::parse(R"({"n":3})");
  Json count = 3;
  // std::int64_t and long long are different C++ types on some platforms, yet both must show as
  // int64; U'x' is a char32_t and shows as int32, Go's rune.
  EXPECT_EQ(Sprintf("%T %T %T %T %T %T", 1, std::int64_t{1}, 1LL, short{1}, static_cast<signed char>(1), U'x'),
            "int int64 int64 int16 int8 int32");
  EXPECT_EQ(Sprintf("%T %T %T %T %T", 1u, std::size_t{1}, static_cast<unsigned char>(1), std::uint16_t{1}, 1.5f),
            "uint uint64 uint8 uint16 float32");
  EXPECT_EQ(Sprintf("%T %T %T %T %T", 1.5, "s", std::string("s"), std::string_view("s"), nullptr),
            "float64 string string string <nil>");
  EXPECT_EQ(Sprintf("%T %v", Error("boom"), Error("boom")), "*errors.errorString boom");
  // A JSON number is a float64 by default and an int64 under the Kubernetes decoding, though the
  // value is the same 3.
  EXPECT_EQ(Sprintf("%T %T %v", count, Arg(count, kKubernetesJson), object), "float64 int64 map[n:3]");
  EXPECT_EQ(Sprintf("%c%c %v", Arg::Rune(U'é'), Arg::Byte('A'), Arg::Bytes("hi")), "éA [104 105]");
  EXPECT_EQ(Sprintf("%#v %T", Arg::Uintptr(16), Arg::Uint(1)), "0x10 uint");
  // Sprint puts a space only between two operands of which neither is a string, here between 1 and
  // 2. Sprintln puts one between all of them and ends the line.
  EXPECT_EQ(Sprint("a", 1, 2, "b"), "a1 2b");
  EXPECT_EQ(Sprintln("a", 1), "a 1\n");
  EXPECT_EQ(Sprintf("no operands"), "no operands");
}

TEST(Fmt, AppendingFormsAppend) {
  // The text already there must survive. The three calls add "1|x|", "1x" and "1 x\n" in turn.
  std::string out = "> ";
  const Arg args[] = {Arg(1), Arg("x")};
  Appendf(out, "%d|%s|", args);
  Append(out, args);
  Appendln(out, args);
  EXPECT_EQ(out, "> 1|x|1x1 x\n");
}

}  // namespace
}  // namespace zuziradi::gostd::fmt
