// Building JSON objects member by member for the text decoders: a key seen
// before keeps its place and takes the new value (Go's "last one wins"); the
// object's own key index keeps wide objects linear.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "zuziradi/values.hpp"

namespace zuziradi::codec::detail {

using Members = Json::object_t;

inline Members& membersOf(Json& object) { return object.get_ref<Json::object_t&>(); }
inline const Members& membersOf(const Json& object) { return object.get_ref<const Json::object_t&>(); }

class ObjectBuilder {
 public:
  ObjectBuilder() : object_(Json::object()) { membersOf(object_).reserve(kInitialCapacity); }

  // Adds or replaces a member.
  void set(std::string&& key, Json&& value) {
    auto [it, added] = membersOf(object_).emplace(std::move(key), std::move(value));
    if (!added) it->second = std::move(value);
  }

  std::size_t size() const { return membersOf(object_).size(); }
  Json take() { return std::move(object_); }

 private:
  // Most objects are small; one allocation serves them.
  static constexpr std::size_t kInitialCapacity = 8;

  Json object_;
};

}  // namespace zuziradi::codec::detail
