// Values tables: conversion from and to JSON, copies, and the entries.
#include "helm/shared_table.hpp"

#include <unordered_set>

#include "codec/json_text.hpp"
#include "codec/object_builder.hpp"

namespace zuziradi::helm {

namespace {

// A table's tables with the JSON objects that stand for them, walked
// without recursion: values may nest thousands of levels deep.
struct ToJsonFrame {
  const SharedTable* table;
  Json* target;
  std::vector<std::pair<const SharedTable*, std::size_t>> children;  // table, member position
  std::size_t next = 0;
};

Json leafJson(const TableValue& v) { return v.leaf ? codec::CopyJson(*v.leaf) : Json(); }

// The keys of a table are unique, so members are appended without a search.
void fillObject(ToJsonFrame& frame) {
  *frame.target = Json::object();
  codec::detail::Members& members = codec::detail::membersOf(*frame.target);
  members.reserve(frame.table->Size());
  frame.table->ForEach([&](const std::string& key, const TableValue& value) {
    if (value.IsTable()) frame.children.emplace_back(value.table.get(), members.size());
    members.append(key, value.IsTable() ? Json::object() : leafJson(value));
  });
}

}  // namespace

Json TableValue::ToJson() const { return table ? table->ToJson() : leafJson(*this); }

TableRef SharedTable::FromJson(const Json& object) {
  TableRef root = New();
  if (!object.is_object()) return root;
  std::vector<std::pair<const Json*, SharedTable*>> todo{{&object, root.get()}};
  while (!todo.empty()) {
    auto [json, table] = todo.back();
    todo.pop_back();
    for (auto it = json->begin(); it != json->end(); ++it) {
      if (it.value().is_object()) {
        TableRef child = New();
        todo.emplace_back(&it.value(), child.get());
        table->Set(it.key(), TableValue::Of(std::move(child)));
      } else {
        table->Set(it.key(), TableValue::Leaf(codec::CopyJson(it.value())));
      }
    }
    table->changed_ = false;  // filled, not changed
  }
  return root;
}

Json SharedTable::ToJson() const {
  Json root;
  std::unordered_set<const SharedTable*> onPath{this};
  std::vector<ToJsonFrame> stack;
  stack.push_back({this, &root, {}, 0});
  fillObject(stack.back());
  while (!stack.empty()) {
    ToJsonFrame& top = stack.back();
    if (top.next == top.children.size()) {
      onPath.erase(top.table);
      stack.pop_back();
      continue;
    }
    auto [child, position] = top.children[top.next++];
    Json* target = &codec::detail::membersOf(*top.target).member(position).second;
    // A table that holds itself (import-values can make one) ends as an
    // empty object where Go would recurse until its stack runs out.
    if (!onPath.insert(child).second) continue;
    stack.push_back({child, target, {}, 0});
    fillObject(stack.back());
  }
  return root;
}

TableRef SharedTable::ShallowCopy() const {
  TableRef copy = New();
  for (auto& [key, value] : Snapshot()) copy->Set(key, std::move(value));
  return copy;
}

// Go's copystructure copies every nested map; the leaves are never
// changed, so the copies share them. A table reached again along its own
// path (import-values can make one) is copied as an empty table, as
// ToJson writes it as an empty object.
TableRef SharedTable::DeepCopy() const {
  struct Frame {
    const SharedTable* from;
    SharedTable* to;
    std::size_t next = 0;
  };
  TableRef root = New();
  std::unordered_set<const SharedTable*> onPath{this};
  std::vector<Frame> stack{{this, root.get()}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.from->entries_.size()) {
      onPath.erase(top.from);
      stack.pop_back();
      continue;
    }
    const auto& entry = top.from->entries_[top.next++];
    if (!entry) continue;
    const auto& [key, value] = *entry;
    if (!value.IsTable()) {
      top.to->Set(key, value);
      continue;
    }
    TableRef child = New();
    SharedTable* to = top.to;
    to->Set(key, TableValue::Of(child));
    if (onPath.insert(value.table.get()).second) stack.push_back({value.table.get(), child.get()});
  }
  return root;
}

std::size_t SharedTable::position(std::string_view key) const {
  if (!index_.built()) return KeyIndex::npos;
  return index_.find(key, [&](std::size_t i) { return entries_[i] && entries_[i]->first == key; });
}

TableValue* SharedTable::Find(std::string_view key) {
  const std::size_t p = position(key);
  return p == KeyIndex::npos ? nullptr : &entries_[p]->second;
}

void SharedTable::Set(const std::string& key, TableValue value) {
  changed_ = true;
  if (TableValue* existing = Find(key)) {
    *existing = std::move(value);
    return;
  }
  entries_.emplace_back(Entry{key, std::move(value)});
  ++live_;
  auto keys = [this](std::size_t i) { return keyAt(i); };
  if (index_.built()) index_.add(key, entries_.size() - 1, keys);
  else index_.rebuild(keys, entries_.size());
}

void SharedTable::Erase(std::string_view key) {
  const std::size_t p = position(key);
  if (p == KeyIndex::npos) return;
  // The slot stays in the index, holding nothing, until the next rebuild.
  changed_ = true;
  entries_[p].reset();
  --live_;
  if (entries_.size() > 2 * live_ + 16) compact();
}

// Drops the erased slots once they outnumber the live ones.
void SharedTable::compact() {
  std::vector<std::optional<Entry>> live;
  live.reserve(live_);
  for (auto& e : entries_) {
    if (e) live.push_back(std::move(e));
  }
  entries_ = std::move(live);
  index_.rebuild([this](std::size_t i) { return keyAt(i); }, entries_.size());
}

std::vector<SharedTable::Entry> SharedTable::Snapshot() const {
  std::vector<Entry> out;
  out.reserve(live_);
  for (const auto& e : entries_) {
    if (e) out.push_back(*e);
  }
  return out;
}

bool AnyChanged(const SharedTable& root) {
  std::unordered_set<const SharedTable*> seen{&root};
  std::vector<const SharedTable*> todo{&root};
  while (!todo.empty()) {
    const SharedTable* table = todo.back();
    todo.pop_back();
    if (table->Changed()) return true;
    table->ForEach([&](const std::string&, const TableValue& value) {
      if (value.IsTable() && seen.insert(value.table.get()).second) todo.push_back(value.table.get());
    });
  }
  return false;
}

void BreakLoops(const TableRef& root) {
  if (!root) return;
  struct Frame {
    SharedTable* table;
    std::vector<SharedTable::Entry> entries;
    std::size_t next = 0;
  };
  std::unordered_set<const SharedTable*> onPath{root.get()}, done;
  std::vector<Frame> stack;
  stack.push_back({root.get(), root->Snapshot(), 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.entries.size()) {
      onPath.erase(top.table);
      done.insert(top.table);
      stack.pop_back();
      continue;
    }
    const auto& [key, value] = top.entries[top.next++];
    if (!value.IsTable() || done.contains(value.table.get())) continue;
    if (onPath.contains(value.table.get())) {
      top.table->Set(key, TableValue::Of(SharedTable::New()));
      continue;
    }
    SharedTable* child = value.table.get();
    onPath.insert(child);
    stack.push_back({child, child->Snapshot(), 0});  // top is not used after this
  }
}

}  // namespace zuziradi::helm
