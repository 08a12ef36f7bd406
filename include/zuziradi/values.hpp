// Value types shared by all records: a JSON DOM, and list, map, byte and raw
// JSON holders that, like Go's slices and maps, tell "absent" (null) apart
// from "empty".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "zuziradi/json_object.hpp"

namespace zuziradi {

// JSON DOM; objects keep their members in document order and find a key
// by hash.
using Json = nlohmann::basic_json<JsonObject>;

// A list that is absent (null) until something is put into it or it is made
// present explicitly. Reads like a std::vector.
template <class T>
class List {
 public:
  using value_type = T;
  using iterator = typename std::vector<T>::iterator;
  using const_iterator = typename std::vector<T>::const_iterator;

  List() = default;
  List(std::initializer_list<T> items) : items_(items), present_(true) {}
  explicit List(std::vector<T> items) : items_(std::move(items)), present_(true) {}
  // A present list with no elements (Go's []T{}).
  static List Empty() { List l; l.present_ = true; return l; }

  bool isNull() const { return !present_; }
  void setNull() { items_.clear(); present_ = false; }
  void setPresent() { present_ = true; }

  bool empty() const { return items_.empty(); }
  std::size_t size() const { return items_.size(); }
  T& operator[](std::size_t i) { return items_[i]; }
  const T& operator[](std::size_t i) const { return items_[i]; }
  T& front() { return items_.front(); }
  const T& front() const { return items_.front(); }
  T& back() { return items_.back(); }
  const T& back() const { return items_.back(); }
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }

  void push_back(T item) { present_ = true; items_.push_back(std::move(item)); }
  template <class... A>
  T& emplace_back(A&&... args) { present_ = true; return items_.emplace_back(std::forward<A>(args)...); }
  void reserve(std::size_t n) { items_.reserve(n); }
  // Keeps the list present; only setNull() makes it absent.
  void clear() { items_.clear(); }
  void resize(std::size_t n) { present_ = true; items_.resize(n); }

  const std::vector<T>& items() const { return items_; }
  std::vector<T>& items() { present_ = true; return items_; }

  friend bool operator==(const List& a, const List& b) {
    return a.present_ == b.present_ && a.items_ == b.items_;
  }

 private:
  std::vector<T> items_;
  bool present_ = false;
};

// A map with text keys, absent (null) until written to; iterates in key order.
template <class V>
class Map {
 public:
  using map_type = std::map<std::string, V, std::less<>>;
  using iterator = typename map_type::iterator;
  using const_iterator = typename map_type::const_iterator;

  Map() = default;
  Map(std::initializer_list<std::pair<const std::string, V>> items) : items_(items), present_(true) {}
  static Map Empty() { Map m; m.present_ = true; return m; }

  bool isNull() const { return !present_; }
  void setNull() { items_.clear(); present_ = false; }
  void setPresent() { present_ = true; }

  bool empty() const { return items_.empty(); }
  std::size_t size() const { return items_.size(); }
  V& operator[](const std::string& key) { present_ = true; return items_[key]; }
  const V* find(std::string_view key) const {
    auto it = items_.find(key);
    return it == items_.end() ? nullptr : &it->second;
  }
  bool contains(std::string_view key) const { return items_.find(key) != items_.end(); }
  void erase(std::string_view key) {
    if (auto it = items_.find(key); it != items_.end()) items_.erase(it);
  }
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  const map_type& items() const { return items_; }

  friend bool operator==(const Map& a, const Map& b) {
    return a.present_ == b.present_ && a.items_ == b.items_;
  }

 private:
  map_type items_;
  bool present_ = false;
};

// Raw bytes, absent (null) or present; written in JSON as standard base64.
class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::string data) : data_(std::move(data)), present_(true) {}

  bool isNull() const { return !present_; }
  bool empty() const { return data_.empty(); }
  std::size_t size() const { return data_.size(); }
  const std::string& data() const { return data_; }
  void assign(std::string data) { data_ = std::move(data); present_ = true; }
  void setNull() { data_.clear(); present_ = false; }

  friend bool operator==(const Bytes& a, const Bytes& b) {
    return a.present_ == b.present_ && a.data_ == b.data_;
  }

 private:
  std::string data_;
  bool present_ = false;
};

// One complete JSON value held as it came, or nothing.
class RawJson {
 public:
  RawJson() = default;
  explicit RawJson(Json value) : value_(std::move(value)) {}

  bool empty() const { return !value_.has_value(); }
  const Json* get() const { return value_ ? &*value_ : nullptr; }
  void set(Json value) { value_ = std::move(value); }
  void reset() { value_.reset(); }

  friend bool operator==(const RawJson& a, const RawJson& b) { return a.value_ == b.value_; }

 private:
  std::optional<Json> value_;
};

// An optional value held out of line, for recursive records; copies are deep.
template <class T>
class Box {
 public:
  Box() = default;
  Box(T value) : ptr_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& other) : ptr_(other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) ptr_ = other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr;
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;

  bool has_value() const { return ptr_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  T& operator*() { return *ptr_; }
  const T& operator*() const { return *ptr_; }
  T* operator->() { return ptr_.get(); }
  const T* operator->() const { return ptr_.get(); }
  T* get() { return ptr_.get(); }
  const T* get() const { return ptr_.get(); }
  T& emplace() { ptr_ = std::make_unique<T>(); return *ptr_; }
  void reset() { ptr_.reset(); }

  friend bool operator==(const Box& a, const Box& b) {
    if (!a.ptr_ || !b.ptr_) return !a.ptr_ && !b.ptr_;
    return *a.ptr_ == *b.ptr_;
  }

 private:
  std::unique_ptr<T> ptr_;
};

}  // namespace zuziradi
