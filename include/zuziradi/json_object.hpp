// The object type of the JSON DOM: members in insertion order, as a vector of
// pairs (so iteration, equality and erase behave as an ordered map's), with a
// hash index over the keys (KeyIndex, also used by other ordered tables)
// once an object is large enough for a walk to cost more than a hash. Lookups, inserts and updates take constant time on
// average; erasing a member other than the last shifts the ones after it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace zuziradi {

// Positions of keys in a sequence that keeps its own order (members of an
// object, entries of a table): open addressing with linear probing over
// positions (stored + 1, 0 is an empty slot), kept at most half full. The
// owner passes `keys(i)`, the key at position i, or a view without data for
// a position that holds nothing any more (never found, dropped at rebuild).
class KeyIndex {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  KeyIndex() = default;
  // A copy serves a copy of the same members: the positions are the same.
  KeyIndex(const KeyIndex& other) : mask_(other.mask_) {
    if (other.slots_) {
      slots_ = std::make_unique<std::uint32_t[]>(mask_ + 1);
      std::copy(other.slots_.get(), other.slots_.get() + mask_ + 1, slots_.get());
    }
  }
  KeyIndex& operator=(const KeyIndex& other) {
    if (this != &other) *this = KeyIndex(other);
    return *this;
  }
  KeyIndex(KeyIndex&&) noexcept = default;
  KeyIndex& operator=(KeyIndex&&) noexcept = default;

  bool built() const { return slots_ != nullptr; }
  void clear() { slots_.reset(); mask_ = 0; }

  template <class Keys>
  void rebuild(const Keys& keys, std::size_t count) {
    std::size_t cap = 16;
    while (cap < count * 2 + 2) cap *= 2;
    slots_ = std::make_unique<std::uint32_t[]>(cap);
    mask_ = cap - 1;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view key = keys(i);
      if (key.data() != nullptr) place(hashOf(key), i);
    }
  }

  // Position of key, or npos; same(i) tells whether position i has the key.
  template <class Same>
  std::size_t find(std::string_view key, const Same& same) const {
    for (std::size_t s = hashOf(key) & mask_;; s = (s + 1) & mask_) {
      const std::uint32_t v = slots_[s];
      if (v == 0) return npos;
      if (same(v - 1)) return v - 1;
    }
  }

  // Adds position pos (the last one) for key; grows when half full, which
  // needs every key again.
  template <class Keys>
  void add(std::string_view key, std::size_t pos, const Keys& keys) {
    if ((pos + 1) * 2 > mask_) {
      rebuild(keys, pos + 1);
      return;
    }
    place(hashOf(key), pos);
  }

 private:
  static std::size_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }
  void place(std::size_t h, std::size_t pos) {
    std::size_t s = h & mask_;
    while (slots_[s] != 0) s = (s + 1) & mask_;
    slots_[s] = static_cast<std::uint32_t>(pos + 1);
  }

  std::unique_ptr<std::uint32_t[]> slots_;
  std::size_t mask_ = 0;
};

// Objects up to this size are searched by walking them; most JSON objects
// are this small, and an index would only add memory.
inline constexpr std::size_t kJsonObjectWalkLimit = 8;

// Drop-in object type for nlohmann::basic_json (its ObjectType parameter):
// the same members nlohmann's own ordered_map offers.
template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
class JsonObject {
 public:
  using key_type = Key;
  using mapped_type = T;
  using value_type = std::pair<const Key, T>;
  using Container = std::vector<value_type, Allocator>;
  using iterator = typename Container::iterator;
  using const_iterator = typename Container::const_iterator;
  using reverse_iterator = typename Container::reverse_iterator;
  using const_reverse_iterator = typename Container::const_reverse_iterator;
  using size_type = typename Container::size_type;
  using difference_type = typename Container::difference_type;
  using reference = value_type&;
  using const_reference = const value_type&;
  using allocator_type = Allocator;
  using key_compare = std::equal_to<>;

  JsonObject() = default;
  explicit JsonObject(const Allocator& alloc) : items_(alloc) {}
  template <class It>
  JsonObject(It first, It last, const Allocator& alloc = Allocator()) : items_(alloc) {
    insert(first, last);
  }
  JsonObject(std::initializer_list<value_type> init, const Allocator& alloc = Allocator()) : items_(alloc) {
    insert(init.begin(), init.end());
  }
  JsonObject(const JsonObject&) = default;
  JsonObject(JsonObject&&) noexcept = default;
  JsonObject& operator=(const JsonObject&) = default;
  JsonObject& operator=(JsonObject&&) noexcept = default;

  iterator begin() noexcept { return items_.begin(); }
  iterator end() noexcept { return items_.end(); }
  const_iterator begin() const noexcept { return items_.begin(); }
  const_iterator end() const noexcept { return items_.end(); }
  const_iterator cbegin() const noexcept { return items_.cbegin(); }
  const_iterator cend() const noexcept { return items_.cend(); }
  reverse_iterator rbegin() noexcept { return items_.rbegin(); }
  reverse_iterator rend() noexcept { return items_.rend(); }
  const_reverse_iterator rbegin() const noexcept { return items_.rbegin(); }
  const_reverse_iterator rend() const noexcept { return items_.rend(); }

  bool empty() const noexcept { return items_.empty(); }
  size_type size() const noexcept { return items_.size(); }
  size_type max_size() const noexcept { return items_.max_size(); }
  void reserve(size_type n) { items_.reserve(n); }
  void clear() noexcept {
    items_.clear();
    index_.clear();
  }
  void swap(JsonObject& other) noexcept {
    items_.swap(other.items_);
    std::swap(index_, other.index_);
  }
  allocator_type get_allocator() const { return items_.get_allocator(); }

  template <class K>
  iterator find(const K& key) { return items_.begin() + static_cast<difference_type>(position(key)); }
  template <class K>
  const_iterator find(const K& key) const { return items_.begin() + static_cast<difference_type>(position(key)); }
  template <class K>
  size_type count(const K& key) const { return position(key) == items_.size() ? 0 : 1; }
  template <class K>
  bool contains(const K& key) const { return position(key) != items_.size(); }

  template <class K>
  T& at(const K& key) {
    const std::size_t p = position(key);
    if (p == items_.size()) throwMissing();
    return items_[p].second;
  }
  template <class K>
  const T& at(const K& key) const {
    const std::size_t p = position(key);
    if (p == items_.size()) throwMissing();
    return items_[p].second;
  }

  template <class K>
  T& operator[](K&& key) { return emplace(std::forward<K>(key), T{}).first->second; }
  template <class K>
  const T& operator[](const K& key) const { return at(key); }

  template <class K>
  std::pair<iterator, bool> emplace(K&& key, T&& value) {
    const std::size_t p = position(key);
    if (p != items_.size()) return {items_.begin() + static_cast<difference_type>(p), false};
    items_.emplace_back(std::forward<K>(key), std::move(value));
    indexLast();
    return {std::prev(items_.end()), true};
  }

  std::pair<iterator, bool> insert(value_type&& value) {
    return emplace(value.first, std::move(value.second));
  }
  std::pair<iterator, bool> insert(const value_type& value) {
    const std::size_t p = position(value.first);
    if (p != items_.size()) return {items_.begin() + static_cast<difference_type>(p), false};
    items_.push_back(value);
    indexLast();
    return {std::prev(items_.end()), true};
  }
  template <class It, class = std::enable_if_t<!std::is_integral_v<It>>>
  void insert(It first, It last) {
    for (; first != last; ++first) insert(*first);
  }

  // Adds a member whose key the caller knows to be absent, without a search:
  // for copying or building objects whose keys are distinct already.
  template <class K>
  value_type& append(K&& key, T&& value) {
    items_.emplace_back(std::forward<K>(key), std::move(value));
    indexLast();
    return items_.back();
  }

  // The member at a position in document order.
  value_type& member(size_type pos) { return items_[pos]; }
  const value_type& member(size_type pos) const { return items_[pos]; }


  template <class K, class = std::enable_if_t<!std::is_convertible_v<const K&, const_iterator>>>
  size_type erase(const K& key) {
    const std::size_t p = position(key);
    if (p == items_.size()) return 0;
    erase(items_.begin() + static_cast<difference_type>(p));
    return 1;
  }
  iterator erase(const_iterator pos) { return erase(pos, std::next(pos)); }
  iterator erase(iterator pos) { return erase(const_iterator(pos), std::next(const_iterator(pos))); }
  iterator erase(const_iterator first, const_iterator last) {
    const auto offset = first - items_.cbegin();
    const auto count = last - first;
    if (count == 0) return items_.begin() + offset;
    // The pairs' keys are const, so the members after the gap are rebuilt in
    // place rather than assigned.
    auto to = items_.begin() + offset;
    for (auto from = to + count; from != items_.end(); ++to, ++from) {
      to->~value_type();
      new (&*to) value_type(std::move(*from));
    }
    items_.resize(items_.size() - static_cast<size_type>(count));
    reindex();
    return items_.begin() + offset;
  }

  friend bool operator==(const JsonObject& a, const JsonObject& b) { return a.items_ == b.items_; }
  friend bool operator!=(const JsonObject& a, const JsonObject& b) { return !(a == b); }
  friend bool operator<(const JsonObject& a, const JsonObject& b) { return a.items_ < b.items_; }

 private:
  static std::string_view view(const Key& k) { return std::string_view(k); }
  template <class K>
  static std::string_view view(const K& k) { return std::string_view(k); }

  // Position of key, or size() when absent.
  template <class K>
  std::size_t position(const K& key) const {
    const std::string_view k = view(key);
    if (!index_.built()) {
      for (std::size_t i = 0; i < items_.size(); ++i) {
        if (view(items_[i].first) == k) return i;
      }
      return items_.size();
    }
    const std::size_t p = index_.find(k, [&](std::size_t i) { return view(items_[i].first) == k; });
    return p == KeyIndex::npos ? items_.size() : p;
  }

  auto keys() const {
    return [this](std::size_t i) { return view(items_[i].first); };
  }

  void indexLast() {
    const std::size_t n = items_.size();
    if (index_.built()) index_.add(view(items_.back().first), n - 1, keys());
    else if (n > kJsonObjectWalkLimit) index_.rebuild(keys(), n);
  }

  void reindex() {
    if (items_.size() > kJsonObjectWalkLimit) index_.rebuild(keys(), items_.size());
    else index_.clear();
  }

  [[noreturn]] static void throwMissing() { throw std::out_of_range("key not found"); }

  Container items_;
  KeyIndex index_;
};

}  // namespace zuziradi
