// Building JSON objects member by member for the text decoders: a key seen
// before keeps its place and takes the new value (Go's "last one wins"),
// found through a hash index once an object grows large, so that wide objects
// cost linear time.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "zuziradi/values.hpp"

namespace zuziradi::codec::detail {

using Members = Json::object_t::Container;

inline Members& membersOf(Json& object) {
  return static_cast<Members&>(object.get_ref<Json::object_t&>());
}
inline const Members& membersOf(const Json& object) {
  return static_cast<const Members&>(object.get_ref<const Json::object_t&>());
}

class ObjectBuilder {
 public:
  ObjectBuilder() : object_(Json::object()) { membersOf(object_).reserve(kInitialCapacity); }

  // Adds or replaces a member.
  void set(std::string&& key, Json&& value) {
    Members& members = membersOf(object_);
    if (Json* existing = find(key)) {
      *existing = std::move(value);
      return;
    }
    members.emplace_back(std::move(key), std::move(value));
    if (!index_.empty()) {
      index_.emplace(hash(members.back().first), members.size() - 1);
    } else if (members.size() == kLinearLimit) {
      for (std::size_t i = 0; i < members.size(); ++i) index_.emplace(hash(members[i].first), i);
    }
  }

  std::size_t size() const { return membersOf(object_).size(); }
  Json take() { index_.clear(); return std::move(object_); }

 private:
  static constexpr std::size_t kLinearLimit = 16;
  // Most objects are small; one allocation serves them.
  static constexpr std::size_t kInitialCapacity = 8;

  static std::size_t hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

  Json* find(std::string_view key) {
    Members& members = membersOf(object_);
    if (index_.empty()) {
      for (auto& member : members) {
        if (member.first == key) return &member.second;
      }
      return nullptr;
    }
    auto [first, last] = index_.equal_range(hash(key));
    for (auto it = first; it != last; ++it) {
      if (members[it->second].first == key) return &members[it->second].second;
    }
    return nullptr;
  }

  Json object_;
  std::unordered_multimap<std::size_t, std::size_t> index_;
};

}  // namespace zuziradi::codec::detail
