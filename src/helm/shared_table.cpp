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
void fillObject(ToJsonFrame& frame, const std::vector<SharedTable::Entry>& entries) {
  *frame.target = Json::object();
  codec::detail::Members& members = codec::detail::membersOf(*frame.target);
  members.reserve(entries.size());
  for (const auto& [key, value] : entries) {
    if (value.IsTable()) frame.children.emplace_back(value.table.get(), members.size());
    members.emplace_back(key, value.IsTable() ? Json::object() : leafJson(value));
  }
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
  }
  return root;
}

Json SharedTable::ToJson() const {
  Json root;
  std::unordered_set<const SharedTable*> onPath{this};
  std::vector<ToJsonFrame> stack;
  stack.push_back({this, &root, {}, 0});
  fillObject(stack.back(), Snapshot());
  while (!stack.empty()) {
    ToJsonFrame& top = stack.back();
    if (top.next == top.children.size()) {
      onPath.erase(top.table);
      stack.pop_back();
      continue;
    }
    auto [child, position] = top.children[top.next++];
    Json* target = &codec::detail::membersOf(*top.target)[position].second;
    // A table that holds itself (import-values can make one) ends as an
    // empty object where Go would recurse until its stack runs out.
    if (!onPath.insert(child).second) continue;
    stack.push_back({child, target, {}, 0});
    fillObject(stack.back(), child->Snapshot());
  }
  return root;
}

TableRef SharedTable::ShallowCopy() const {
  TableRef copy = New();
  for (auto& [key, value] : Snapshot()) copy->Set(key, std::move(value));
  return copy;
}

TableRef SharedTable::DeepCopy() const { return FromJson(ToJson()); }

TableValue* SharedTable::Find(std::string_view key) {
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : &entries_[it->second]->second;
}

void SharedTable::Set(const std::string& key, TableValue value) {
  if (TableValue* existing = Find(key)) {
    *existing = std::move(value);
    return;
  }
  index_.emplace(key, entries_.size());
  entries_.emplace_back(Entry{key, std::move(value)});
}

void SharedTable::Erase(std::string_view key) {
  auto it = index_.find(key);
  if (it == index_.end()) return;
  entries_[it->second].reset();
  index_.erase(it);
  // Keep the erased slots fewer than the live ones.
  if (entries_.size() > 2 * index_.size() + 16) {
    std::vector<std::optional<Entry>> live;
    live.reserve(index_.size());
    for (auto& e : entries_) {
      if (!e) continue;
      index_[e->first] = live.size();
      live.push_back(std::move(e));
    }
    entries_ = std::move(live);
  }
}

std::vector<SharedTable::Entry> SharedTable::Snapshot() const {
  std::vector<Entry> out;
  out.reserve(index_.size());
  for (const auto& e : entries_) {
    if (e) out.push_back(*e);
  }
  return out;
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
