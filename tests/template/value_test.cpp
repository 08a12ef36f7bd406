// The value model: JSON in and out, shared maps, copies, Go's deep
// equality and kind names, and containers nested far deeper than any stack.
#include <gtest/gtest.h>

#include <string>

#include "template/template.hpp"

namespace zuziradi::tmpl {
namespace {

// Checks that template values keep Go's types, sharing and equality while they are built,
// converted, compared and printed. JSON enters through FromJson, whose number view chooses the Go
// type, and leaves through ToJson. Copying a Value or changing its type keeps the same map
// underneath, and DeepCopy is the step that separates them. The last tests cover nesting too deep
// for recursion and printing through Go's formatting rules.
TEST(Value, JsonNumbersTakeTheDecodersTypes) {
  Json j = Json::parse(R"({"i": 3, "f": 1.5, "big": 18446744073709551615, "l": [1, null, "x", true]})");
  Value floats = Value::FromJson(j);
  EXPECT_EQ(floats.TypeName(), "map[string]interface {}");
  EXPECT_EQ(floats.map().Find("i")->TypeName(), "float64");
  EXPECT_EQ(floats.map().Find("l")->TypeName(), "[]interface {}");
  EXPECT_FALSE(floats.map().Find("l")->list().items()[1].valid());

  Value ints = Value::FromJson(j, gostd::fmt::kYamlV2);
  EXPECT_EQ(ints.map().Find("i")->TypeName(), "int");
  EXPECT_EQ(ints.map().Find("f")->TypeName(), "float64");
  // The number is 2^64 - 1, which is above the int64 range and so needs uint64, while 3 fits int.
  EXPECT_EQ(ints.map().Find("big")->TypeName(), "uint64");
  EXPECT_EQ(Value::FromJson(j, gostd::fmt::kKubernetesJson).map().Find("i")->TypeName(), "int64");
}

TEST(Value, JsonOutKeepsNumberTypesAndRefusesWhatJsonCannotHold) {
  Value v = Value::Map();
  v.map().Set("i", Value::Int(2));
  v.map().Set("f", Value::Float64(2.5));
  // A nil list has to come out as null, not as [].
  v.map().Set("nil", Value::NilList(Type::StringSlice()));
  v.map().Set("l", Value::List({Value::String("a"), Value()}));
  v.map().Set("b", Value::Bytes("hi"));
  // Byte values have no JSON form of their own, so the caller's function supplies the text: "hi"
  // becomes "<hi>".
  auto encode = [](std::string_view b) { return "<" + std::string(b) + ">"; };
  Result<Json> j = v.ToJson(encode);
  ASSERT_TRUE(j.ok()) << j.error().message();
  EXPECT_EQ(j->dump(), R"({"b":"<hi>","f":2.5,"i":2,"l":["a",null],"nil":null})");

  // The bad number sits inside a list, to show that the check reaches nested values.
  Value nan = Value::List({Value::Float64(std::nan(""))});
  Result<Json> bad = nan.ToJson(encode);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "json: unsupported value: NaN");
  Result<Json> inf = Value::Float64(-HUGE_VAL).ToJson(encode);
  ASSERT_FALSE(inf.ok());
  EXPECT_EQ(inf.error().message(), "json: unsupported value: -Inf");
}

TEST(Value, MapsAreSharedByCopiesAndConversions) {
  Value a = Value::Map();
  Value b = a;
  Value named = a.WithType(Type::Named("chartutil.Values", Type::InterfaceMap()));
  // Written through the retyped value and read through b: three handles, one map. Only the type
  // name differs between them.
  named.map().Set("k", Value::String("v"));
  EXPECT_EQ(b.map().Find("k")->text(), "v");
  EXPECT_EQ(a.TypeName(), "map[string]interface {}");
  EXPECT_EQ(named.TypeName(), "chartutil.Values");

  Value copy = a.DeepCopy();
  copy.map().Set("k", Value::String("changed"));
  EXPECT_EQ(a.map().Find("k")->text(), "v");
}

TEST(Value, DeepCopyCopiesNestedContainers) {
  Value inner = Value::List({Value::Int(1)});
  Value outer = Value::Map();
  outer.map().Set("l", inner);
  Value copy = outer.DeepCopy();
  // Were the inner list shared, this push would also raise inner.Len() to 2.
  copy.map().Find("l")->list().items().push_back(Value::Int(2));
  EXPECT_EQ(inner.Len(), 1u);
  EXPECT_EQ(copy.map().Find("l")->Len(), 2u);
  // The YAML view is needed here: the default view would read 1 as float64, and the values would
  // differ by type.
  EXPECT_TRUE(DeepEqual(outer, Value::FromJson(Json::parse(R"({"l": [1]})"), gostd::fmt::kYamlV2)));
}

TEST(Value, DeepEqualFollowsGo) {
  auto json = [](const char* text) { return Value::FromJson(Json::parse(text)); };
  EXPECT_TRUE(DeepEqual(json(R"({"a": [1, {"b": null}]})"), json(R"({"a": [1, {"b": null}]})")));
  EXPECT_FALSE(DeepEqual(json(R"({"a": [1]})"), json(R"({"a": [2]})")));
  // Types are compared before numbers, so 1 as int differs from 1 as float64 or int64. Likewise a
  // nil map differs from an empty one, and NaN differs from itself.
  EXPECT_FALSE(DeepEqual(Value::Int(1), Value::Float64(1)));
  EXPECT_FALSE(DeepEqual(Value::Int(1), Value::Int64(1)));
  EXPECT_FALSE(DeepEqual(Value::List({Value::String("a")}), Value::StringList({"a"})));
  EXPECT_FALSE(DeepEqual(Value::NilMap(Type::InterfaceMap()), Value::Map()));
  EXPECT_FALSE(DeepEqual(Value::Float64(std::nan("")), Value::Float64(std::nan(""))));
  EXPECT_TRUE(DeepEqual(Value(), Value().AsInterface()));
}

// Maps that contain themselves (a template can make them with sprig's set)
// compare as Go's DeepEqual compares them, without looping.
TEST(Value, DeepEqualEndsOnValuesThatContainThemselves) {
  Value a = Value::Map(), b = Value::Map();
  // The map now holds itself, so comparing the "self" entries leads back to the pair a and b. That
  // pair must count as equal for the comparison to end.
  a.map().Set("self", a);
  b.map().Set("self", b);
  EXPECT_TRUE(DeepEqual(a, b));
  b.map().Set("x", Value::Int(1));
  EXPECT_FALSE(DeepEqual(a, b));
  // Break the cycles so that the maps are freed.
  a.map().Erase("self");
  b.map().Erase("self");
}

TEST(Value, KindNames) {
  EXPECT_EQ(KindName(Value()), "invalid");
  EXPECT_EQ(KindName(Value::Float64(1)), "float64");
  EXPECT_EQ(KindName(Value::Unsigned(TypeKind::Uint8, 1)), "uint8");
  EXPECT_EQ(KindName(Value::StringList({})), "slice");
  EXPECT_EQ(KindName(Value::Bytes("")), "slice");
  // The kind looks through the type's name to the map beneath it.
  EXPECT_EQ(KindName(Value::Map(Type::Named("chartutil.Values", Type::InterfaceMap()))), "map");
}

TEST(Value, StaticTypeOfInterfaceElements) {
  Value l = Value::List({Value::String("x"), Value()});
  // An element of []interface{} has the static type interface {} whatever it holds, and Elem steps
  // inside. For a null element the interface is there but its content is invalid. Elements of
  // []string are plain strings.
  EXPECT_EQ(l.Index(0).StaticTypeName(), "interface {}");
  EXPECT_EQ(l.Index(0).Elem().StaticTypeName(), "string");
  EXPECT_TRUE(l.Index(1).IsInterface());
  EXPECT_FALSE(l.Index(1).Elem().valid());
  Value s = Value::StringList({"x"});
  EXPECT_EQ(s.Index(0).StaticTypeName(), "string");
}

// Containers nested 200000 deep: built, printed, copied, converted and
// destroyed without recursion.
TEST(Value, DeepNestingNeedsNoStack) {
  constexpr int kDepth = 200000;
  Value v = Value::List();
  for (int i = 0; i < kDepth; ++i) {
    Value m = Value::Map();
    m.map().Set("a", v);
    v = m;
  }
  std::string printed = ToString(v);
  // A level adds "map[a:" and "]", 7 characters, and the innermost empty list adds "[]": 200000 *
  // 7 + 2 = 1400002.
  EXPECT_EQ(printed.size(), std::size_t{kDepth} * 7 + 2);
  EXPECT_TRUE(printed.starts_with("map[a:map[a:"));
  Value copy = v.DeepCopy();
  EXPECT_TRUE(DeepEqual(v, copy));
  // No encoder is needed, since the value holds no bytes. It holds no numbers either, so reading
  // the JSON back changes no types.
  Result<Json> j = v.ToJson(nullptr);
  ASSERT_TRUE(j.ok());
  Value back = Value::FromJson(*j);
  EXPECT_TRUE(DeepEqual(back, v));
}

TEST(Value, PrintsThroughGoFmt) {
  Value m = Value::FromJson(Json::parse(R"({"b": [1, "x", null], "a": {"c": 1e6}})"));
  const Value args[] = {m, m, Value::StringList({"q"})};
  EXPECT_EQ(Sprintf("%v|%#v|%q", args),
            R"(map[a:map[c:1e+06] b:[1 x <nil>]]|map[string]interface {}{"a":map[string]interface {}{"c":1e+06}, )"
            R"("b":[]interface {}{1, "x", interface {}(nil)}}|["q"])");
  const Value spaced[] = {Value::Int(1), Value::Int(2), Value::String("a"), Value(), Value::Int(3)};
  // Sprint puts a space between two operands when neither is a string: one between 1 and 2, none
  // on either side of "a", one between <nil> and 3.
  EXPECT_EQ(Sprint(spaced), "1 2a<nil> 3");
}

}  // namespace
}  // namespace zuziradi::tmpl
