#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codec/json_text.hpp"
#include "zuziradi/values.hpp"

namespace zuziradi {
namespace {

std::string Key(int i) { return "k" + std::to_string(i); }

Json Object(int n) {
  Json o = Json::object();
  for (int i = 0; i < n; ++i) o[Key(i)] = i;
  return o;
}

// Every key is found at its own member, and members stay in insertion order.
void ExpectConsistent(const Json& o, const std::vector<int>& order) {
  ASSERT_EQ(o.size(), order.size());
  std::size_t pos = 0;
  for (auto it = o.begin(); it != o.end(); ++it, ++pos) {
    EXPECT_EQ(it.key(), Key(order[pos]));
    auto found = o.find(it.key());
    ASSERT_NE(found, o.end()) << it.key();
    EXPECT_EQ(found.value(), order[pos]);
  }
  EXPECT_FALSE(o.contains("absent"));
}

// Sizes on both sides of the point where an object starts indexing its keys,
// and past several growths of the index.
class JsonObjectSizes : public ::testing::TestWithParam<int> {};

TEST_P(JsonObjectSizes, LookupsFollowInsertsErasesAndCopies) {
  const int n = GetParam();
  Json o = Object(n);
  std::vector<int> order;
  for (int i = 0; i < n; ++i) order.push_back(i);
  ExpectConsistent(o, order);

  // A key set again keeps its place.
  o[Key(0)] = 0;
  EXPECT_FALSE(o.get_ref<Json::object_t&>().emplace(Key(n - 1), Json(n - 1)).second);
  ExpectConsistent(o, order);

  // Erasing from the middle shifts the members after it; erasing the last
  // does not disturb the rest.
  o.erase(Key(n / 2));
  order.erase(order.begin() + n / 2);
  ExpectConsistent(o, order);
  if (n > 1) {
    o.erase(Key(order.back()));
    order.pop_back();
    ExpectConsistent(o, order);
  }

  o[Key(n + 1)] = n + 1;
  order.push_back(n + 1);
  const Json copy = o;
  Json assigned;
  assigned = copy;
  ExpectConsistent(copy, order);
  ExpectConsistent(assigned, order);
  EXPECT_EQ(copy, o);

  o.clear();
  EXPECT_FALSE(o.contains(Key(0)));
  o["x"] = 1;
  EXPECT_EQ(o.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, JsonObjectSizes, ::testing::Values(1, 8, 9, 17, 100, 5000));

TEST(JsonObject, EqualityAndOrderFollowDocumentOrder) {
  Json a = {{"x", 1}, {"y", 2}};
  Json b = {{"y", 2}, {"x", 1}};
  EXPECT_NE(a, b);
  codec::SortKeys(b);
  EXPECT_EQ(a, b);
}

TEST(JsonObject, SortedLargeObjectFindsEveryKey) {
  Json o = Json::object();
  for (int i = 999; i >= 0; --i) o[Key(i)] = i;
  codec::SortKeys(o);
  std::vector<std::string> keys;
  for (auto it = o.begin(); it != o.end(); ++it) keys.push_back(it.key());
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(o.at(Key(i)), i);
}

TEST(JsonObject, ErasesRangesThroughIterators) {
  Json o = Object(40);
  auto& members = o.get_ref<Json::object_t&>();
  members.erase(members.begin() + 5, members.begin() + 30);
  std::vector<int> order;
  for (int i = 0; i < 40; ++i) {
    if (i < 5 || i >= 30) order.push_back(i);
  }
  ExpectConsistent(o, order);
}

}  // namespace
}  // namespace zuziradi
