/*
 * Checks how records are turned into JSON and back through the field tables that describe them.
 * Item and the two smaller structs exist for these tests; each has a Record specialization pairing
 * its members with JSON keys. encode sends an Item through ToJsonValue and WriteJson, while decode
 * sends text through ParseJson and FromJsonValue, so a test can compare plain strings. Other tests
 * decode into an Item that already holds values, or start from YAML, where the rules for scalars
 * are looser than for JSON.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "codec/document.hpp"
#include "codec/fields.hpp"
#include "codec/json_text.hpp"
#include "codec/record_table.hpp"

namespace zuziradi::codec {
namespace {

struct TypeMeta {
  std::string Kind;
  std::string APIVersion;
};

struct Logo {
  std::string Data;
  std::string MediaType;
};

// Has one member for each kind of conversion under test: plain scalars, list, map, bytes,
// optional, nested record and raw JSON. Alias and Owners have types already used above, but are
// registered with always, so that their empty forms can be seen in the output.
struct Item {
  TypeMeta Type;
  std::string Name;
  std::int32_t Count = 0;
  bool Enabled = false;
  double Ratio = 0;
  List<std::string> Tags;
  Map<std::string> Labels;
  Bytes Raw;
  std::optional<std::int64_t> Limit;
  Logo Icon;
  RawJson Value;
  std::string Alias;
  List<std::string> Owners;
};

}  // namespace

template <>
struct Record<TypeMeta> {
  // Both names reach error texts: a failing field is reported as "Item.name", a failing whole
  // value as "v1alpha1.Item".
  static constexpr std::string_view name = "TypeMeta", package = "v1";
  static constexpr auto fields = std::make_tuple(field("kind", &TypeMeta::Kind), field("apiVersion", &TypeMeta::APIVersion));
};

template <>
struct Record<Logo> {
  static constexpr std::string_view name = "Logo", package = "v1alpha1";
  // The JSON keys are independent of the member names: Data is written as "base64data".
  static constexpr auto fields = std::make_tuple(field("base64data", &Logo::Data), field("mediatype", &Logo::MediaType));
};

template <>
struct Record<Item> {
  using T = Item;
  static constexpr std::string_view name = "Item", package = "v1alpha1";
  // The order here is the order of the keys in the output. field leaves out an empty value, always
  // writes the key regardless, and embed puts the keys of TypeMeta directly into the Item object
  // instead of nesting them.
  static constexpr auto fields = std::make_tuple(
      embed(&T::Type), field("name", &T::Name), field("count", &T::Count), field("enabled", &T::Enabled),
      field("ratio", &T::Ratio), field("tags", &T::Tags), field("labels", &T::Labels), field("raw", &T::Raw),
      field("limit", &T::Limit), always("icon", &T::Icon), field("value", &T::Value), always("alias", &T::Alias),
      always("owners", &T::Owners));
};

namespace {

std::string encode(const Item& item) { return WriteJson(ToJsonValue(item)); }

// Syntax errors and field errors come back through the same Result, so callers compare only the
// message.
Result<Item> decode(std::string_view json) {
  auto doc = ParseJson(json);
  if (!doc.ok()) return doc.error();
  return FromJsonValue<Item>(*doc);
}

TEST(Fields, EmptyRecordWritesOnlyAlwaysFields) {
  // A default list is null rather than empty, hence "owners":null. Icon appears as {} because its
  // own two fields are left out when empty.
  EXPECT_EQ(encode(Item{}), R"({"icon":{},"alias":"","owners":null})");
}

TEST(Fields, FilledRecordInDeclarationOrderWithEmbeddedKeysInline) {
  Item item;
  item.Type = {"Widget", "example.com/v1"};
  item.Name = "w";
  item.Count = 3;
  item.Enabled = true;
  item.Ratio = 0.5;
  item.Tags = {"a", "<b>"};
  // Inserted as z, then a, but expected as a, then z: map keys are written sorted, unlike record
  // fields.
  item.Labels["z"] = "1";
  item.Labels["a"] = "2";
  item.Raw = Bytes("hi!");
  // An optional that holds 0 is still set, so "limit":0 is written, whereas a plain Count of 0
  // would be left out.
  item.Limit = 0;
  item.Icon.MediaType = "image/png";
  // Raw JSON keeps its own key order, so y stays ahead of x.
  item.Value.set(Json::parse(R"({"y":1,"x":[true]})"));
  // Empty() gives a list that is not null, which is written as [] instead of null.
  item.Owners = List<std::string>::Empty();
  EXPECT_EQ(encode(item),
            R"({"kind":"Widget","apiVersion":"example.com/v1","name":"w","count":3,"enabled":true,"ratio":0.5,)"
            R"("tags":["a","\u003cb\u003e"],"labels":{"a":"2","z":"1"},"raw":"aGkh","limit":0,)"
            R"("icon":{"mediatype":"image/png"},"value":{"y":1,"x":[true]},"alias":"","owners":[]})");
}

TEST(Fields, RoundTrip) {
  // The empty "tags" decodes to a list that is not null, yet it is missing from the text encoded
  // below, because field drops empty lists whether null or not.
  auto item = decode(R"({"kind":"K","name":"n","tags":[],"labels":{"a":"b"},"raw":"aGkh","limit":7,"value":null})");
  ASSERT_TRUE(item.ok()) << item.error().message();
  EXPECT_EQ(item->Type.Kind, "K");
  EXPECT_FALSE(item->Tags.isNull());
  EXPECT_EQ(item->Raw.data(), "hi!");
  EXPECT_EQ(item->Limit, 7);
  // An explicit null is stored as a JSON null value, distinct from an unset RawJson, and so it is
  // written back as "value":null.
  ASSERT_NE(item->Value.get(), nullptr);
  EXPECT_TRUE(item->Value.get()->is_null());
  EXPECT_EQ(encode(*item), R"({"kind":"K","name":"n","labels":{"a":"b"},"raw":"aGkh","limit":7,"icon":{},"value":null,"alias":"","owners":null})");
}

TEST(Fields, KeysMatchExactlyFirstThenWithoutCase) {
  struct Case {
    const char* json;
    const char* kind;
    const char* name;
  };
  const Case cases[] = {
      {R"({"KIND":"a","Name":"b"})", "a", "b"},
      // The Kelvin sign folds to "k", as in Go.
      {"{\"\xE2\x84\xAAind\":\"kelvin\"}", "kelvin", ""},
      // Unknown keys are ignored.
      {R"({"kinds":"x","nam":"y","extra":{"deep":[1]}})", "", ""},
      // Keys are applied in document order; the last match wins.
      {R"({"name":"exact","NAME":"folded"})", "", "folded"},
  };
  for (const auto& c : cases) {
    auto item = decode(c.json);
    ASSERT_TRUE(item.ok()) << c.json << ": " << item.error().message();
    EXPECT_EQ(item->Type.Kind, c.kind) << c.json;
    EXPECT_EQ(item->Name, c.name) << c.json;
  }
}

TEST(Fields, WrongTypesNameTheField) {
  // The number itself is quoted only when a number was acceptable but did not fit, as with 1.5 or
  // 3000000000 for an int32. A nested failure names the innermost record and the whole key path,
  // as in "Logo.icon.mediatype". A base64 failure names no field at all.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"name":1})", "json: cannot unmarshal number into Go struct field Item.name of type string"},
      {R"({"count":"3"})", "json: cannot unmarshal string into Go struct field Item.count of type int32"},
      {R"({"count":1.5})", "json: cannot unmarshal number 1.5 into Go struct field Item.count of type int32"},
      {R"({"count":3000000000})", "json: cannot unmarshal number 3000000000 into Go struct field Item.count of type int32"},
      // Go quotes the literal as written ("1e300"); the DOM keeps only the value.
      {R"({"count":1e300})", "json: cannot unmarshal number 1e+300 into Go struct field Item.count of type int32"},
      {R"({"tags":{}})", "json: cannot unmarshal object into Go struct field Item.tags of type []string"},
      {R"({"icon":{"mediatype":true}})", "json: cannot unmarshal bool into Go struct field Logo.icon.mediatype of type string"},
      {R"({"labels":{"a":[]}})", "json: cannot unmarshal array into Go struct field Item.labels of type string"},
      {R"({"raw":"***"})", "illegal base64 data at input byte 0"},
      {R"([1])", "json: cannot unmarshal array into Go value of type v1alpha1.Item"},
  };
  for (const auto& [json, message] : cases) {
    auto item = decode(json);
    ASSERT_FALSE(item.ok()) << json;
    EXPECT_EQ(item.error().message(), message) << json;
  }
}

TEST(Fields, NullsLeaveValuesOrClearThem) {
  // Starts from filled members, since a fresh Item could not show the difference between a value
  // left alone and one cleared. Null leaves the string as it was, but resets the list, the
  // optional and the bytes.
  Item item;
  item.Name = "kept";
  item.Tags = {"x"};
  item.Limit = 5;
  item.Raw = Bytes("r");
  auto doc = ParseJson(R"({"name":null,"tags":null,"limit":null,"raw":null,"count":null})");
  ASSERT_TRUE(doc.ok());
  ASSERT_TRUE(DecodeInto(*doc, item).ok());
  EXPECT_EQ(item.Name, "kept");
  EXPECT_TRUE(item.Tags.isNull());
  EXPECT_FALSE(item.Limit.has_value());
  EXPECT_TRUE(item.Raw.isNull());
}

TEST(Fields, YamlScalarsFillTextFields) {
  // YAML scalars are resolved before they become text, so 1.10 is the number 1.1 and yes is the
  // boolean true by the time they reach the string fields. The value of big is the largest
  // unsigned 64-bit integer and must keep all its digits.
  auto item = DecodeYamlOrJson<Item>("name: 1.10\nalias: yes\nlabels:\n  num: 12\n  big: 18446744073709551615\n  n: x\ncount: 2\n");
  ASSERT_TRUE(item.ok()) << item.error().message();
  EXPECT_EQ(item->Name, "1.1");
  EXPECT_EQ(item->Alias, "true");
  // The key n is the boolean false in YAML 1.1.
  EXPECT_EQ(item->Labels, (Map<std::string>{{"big", "18446744073709551615"}, {"false", "x"}, {"num", "12"}}));
  EXPECT_EQ(item->Count, 2);

  // Input that starts with a brace is read as JSON, where a number is not accepted for a string
  // field.
  auto json = DecodeYamlOrJson<Item>(R"({"name": 1.10})");
  ASSERT_FALSE(json.ok());
  EXPECT_EQ(json.error().message(), "json: cannot unmarshal number into Go struct field Item.name of type string");

  // The same type error as in JSON, but with a prefix because the text came in as YAML.
  auto wrong = DecodeYamlOrJson<Item>("count: abc\n");
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().message(),
            "error unmarshaling JSON: json: cannot unmarshal string into Go struct field Item.count of type int32");
}

}  // namespace
}  // namespace zuziradi::codec
