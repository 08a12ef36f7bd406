// sprig's dictionary functions: building, reading and changing maps, deep
// copies, nested lookups, and merges with the semantics of mergo v0.3.12.
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sprig/spc_internal.hpp"
#include "sprig/sps_internal.hpp"
#include "template/set.hpp"
#include "template/value.hpp"

namespace zuziradi::sprig::spc {

namespace {

using tmpl::DictArg;
using tmpl::Kind;
using tmpl::MapData;
using tmpl::Value;
using tmpl::Variadic;

// dict k1 v1 k2 v2 ...: keys by their text; a last key without a value
// maps to "".
Value dict(const Variadic<Value>& kv) {
  Value d = Value::Map();
  for (std::size_t i = 0; i < kv.size(); i += 2) {
    d.map().Set(textfn::Strval(kv[i]), i + 1 < kv.size() ? kv[i + 1] : Value::String(""));
  }
  return d;
}

// Go's map keys and values come in random order; these give them sorted by
// key, one dictionary after the other.
std::vector<std::string> keys(const Variadic<DictArg>& dicts) {
  std::vector<std::string> out;
  for (const DictArg& d : dicts) {
    for (const auto& entry : d.map().entries()) out.push_back(entry.first);
  }
  return out;
}

Value values(const DictArg& d) {
  std::vector<Value> out;
  out.reserve(d.map().size());
  for (const auto& entry : d.map().entries()) out.push_back(entry.second);
  return Value::List(std::move(out));
}

Value pick(const DictArg& d, const Variadic<std::string>& keys) {
  Value out = Value::Map();
  for (const std::string& k : keys) {
    if (const Value* v = d.map().Find(k)) out.map().Set(k, *v);
  }
  return out;
}

Value omit(const DictArg& d, const Variadic<std::string>& keys) {
  Value out = Value::Map();
  for (const auto& [k, v] : d.map().entries()) {
    bool omitted = false;
    for (const std::string& o : keys) omitted = omitted || o == k;
    if (!omitted) out.map().Set(k, v);
  }
  return out;
}

Value pluck(const std::string& key, const Variadic<DictArg>& dicts) {
  std::vector<Value> out;
  for (const DictArg& d : dicts) {
    if (const Value* v = d.map().Find(key)) out.push_back(*v);
  }
  return Value::List(std::move(out));
}

// ---------------------------------------------------------------------------
// dig

// Go's type assertion v.(T) on an interface{}, with the panic text of a
// mismatch.
Error assertionError(const Value& v, std::string_view want) {
  return Error("interface conversion: interface {} is " + (v.valid() ? v.TypeName() : std::string("nil")) + ", not " +
               std::string(want));
}

bool isPlainDict(const Value& v) { return v.kind() == Kind::Map && v.TypeName() == "map[string]interface {}"; }

// dig k1 k2 ... default dict: the value at the path of keys, or the default
// where a key is missing. Maps along the way must be plain
// map[string]interface {} (not a named map type such as chartutil.Values).
Result<Value> dig(const Variadic<Value>& ps) {
  if (ps.size() < 3) return Error("dig needs at least three arguments");
  Value dict = ps.items.back();
  if (!isPlainDict(dict)) return assertionError(dict, "map[string]interface {}");
  const Value& def = ps[ps.size() - 2];
  for (std::size_t i = 0; i + 2 < ps.size(); ++i) {
    if (ps[i].kind() != Kind::String) return assertionError(ps[i], "string");
  }
  for (std::size_t i = 0;; ++i) {
    const Value* step = dict.map().Find(ps[i].text());
    if (step == nullptr) return def;
    if (i + 3 == ps.size()) return *step;
    if (!isPlainDict(*step)) return assertionError(*step, "map[string]interface {}");
    dict = *step;
  }
}

// ---------------------------------------------------------------------------
// merge (mergo's Merge and MergeWithOverwrite of map[string]interface {})

// What can go wrong in a merge: mergo's error (which merge and
// mergeOverwrite swallow), reflect's panic (which they do not), or nesting
// too deep (a map that holds itself).
enum class MergeFault : std::uint8_t { None, DifferentTypes, Unaddressable, TooDeep };

// Nested maps are merged in place; deeper than this is a map inside itself,
// where Go recurses until its stack is gone.
constexpr int kMaxMergeDepth = 1000;

MergeFault mergeMaps(MapData& dst, const MapData& src, bool overwrite, int depth);

bool isPointer(const Value& v) { return v.kind() == Kind::Object && v.object().GoType().starts_with('*'); }

// mergo's deepMerge of a map entry src into the entry dst that is already
// there, which it can change only in place: a map merges into a map,
// anything else is left alone (or is an error).
MergeFault mergeNested(const Value& dst, const Value& src, bool overwrite, int depth) {
  if (dst.kind() == Kind::Map) {
    if (dst.IsNil() && !src.IsNil()) return MergeFault::None;
    if (src.kind() != Kind::Map) return overwrite ? MergeFault::Unaddressable : MergeFault::None;
    return mergeMaps(dst.map(), src.map(), overwrite, depth);
  }
  // A pointer takes only a pointer, or a struct of the type it points to.
  if (isPointer(dst) && !dst.IsNil() && !src.IsNil() && !overwrite) {
    if (src.kind() == Kind::Map) return MergeFault::DifferentTypes;
    if (src.kind() == Kind::Object && !isPointer(src) && src.object().GoType() != dst.object().GoType().substr(1)) {
      return MergeFault::DifferentTypes;
    }
  }
  return MergeFault::None;
}

MergeFault mergeMaps(MapData& dst, const MapData& src, bool overwrite, int depth) {
  if (depth > kMaxMergeDepth) return MergeFault::TooDeep;
  // A copy of the entries: dst may be src itself.
  const MapData::Entries entries = src.entries();
  for (const auto& [key, s] : entries) {
    const Value* found = dst.Find(key);
    const Value d = found != nullptr ? *found : Value();
    if (!s.valid()) {
      // A nil value replaces only when overwriting.
      if (overwrite) dst.Set(key, Value());
      continue;
    }
    if (s.kind() == Kind::Map || s.kind() == Kind::Object) {
      if (MergeFault f = mergeNested(d, s, overwrite, depth + 1); f != MergeFault::None) return f;
    }
    // What is missing or empty is replaced. A non-empty value stays, unless
    // overwriting with anything but a map (a non-empty map there has just
    // been merged into).
    bool keep = found != nullptr && !Empty(d) && (!overwrite || s.kind() == Kind::Map);
    if (!keep) dst.Set(key, s);
  }
  return MergeFault::None;
}

// Merges each source into dst, stopping at the first fault; a nil dst
// becomes a new map.
Result<Value> merge(const DictArg& dst, const Variadic<DictArg>& srcs, bool overwrite, bool swallow) {
  Value out = dst.value();
  for (const DictArg& src : srcs) {
    if (out.IsNil() && !src.map().nil()) out = Value::Map();
    switch (mergeMaps(out.map(), src.map(), overwrite, 0)) {
      case MergeFault::None: break;
      case MergeFault::DifferentTypes:
        if (swallow) return Value::String("");
        return Error("src and dst must be of same type");
      case MergeFault::Unaddressable: return Error("reflect: reflect.Value.Set using unaddressable value");
      case MergeFault::TooDeep:
        return Error("maps nested more than " + std::to_string(kMaxMergeDepth) + " levels deep");
    }
  }
  return out;
}

// A copy holds a new container for every path to a container: a map that
// holds itself has no end (Go recurses until its stack is gone), and maps
// shared many times over can multiply. Copies beyond this many containers
// are refused.
constexpr std::size_t kMaxCopiedContainers = 10'000'000;

const void* containerId(const Value& v) {
  if (v.IsNil()) return nullptr;
  if (v.kind() == Kind::Map) return &v.map();
  if (v.kind() == Kind::List) return &v.list();
  return nullptr;
}

std::vector<const Value*> children(const Value& v) {
  std::vector<const Value*> out;
  if (v.kind() == Kind::Map) {
    for (const auto& entry : v.map().entries()) out.push_back(&entry.second);
  } else {
    for (const Value& item : v.list().items()) out.push_back(&item);
  }
  return out;
}

// The number of containers a deep copy of v makes, counted without
// recursion; nullopt when a container holds itself.
std::optional<std::size_t> copiedContainers(const Value& root) {
  struct Frame {
    const void* id;
    std::vector<const Value*> children;
    std::size_t next = 0;
    std::size_t count = 1;
  };
  std::map<const void*, std::size_t> done;  // containers counted already
  std::set<const void*> onPath;
  std::vector<Frame> stack;
  std::size_t rootCount = 0;
  auto saturatingAdd = [](std::size_t a, std::size_t b) {
    return a > kMaxCopiedContainers - b ? kMaxCopiedContainers + 1 : a + b;
  };
  // Counts v into the frame on top (or the root's count): at once when it
  // is known, later when it still has to be walked. False on a cycle.
  auto visit = [&](const Value& v) {
    const void* id = containerId(v);
    std::size_t* into = stack.empty() ? &rootCount : &stack.back().count;
    if (id == nullptr) return true;
    if (auto it = done.find(id); it != done.end()) {
      *into = saturatingAdd(*into, it->second);
      return true;
    }
    if (!onPath.insert(id).second) return false;
    stack.push_back(Frame{id, children(v)});
    return true;
  };
  if (!visit(root)) return std::nullopt;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next < top.children.size()) {
      if (!visit(*top.children[top.next++])) return std::nullopt;
      continue;
    }
    const void* id = top.id;
    std::size_t count = top.count;
    onPath.erase(id);
    done[id] = count;
    stack.pop_back();
    std::size_t* into = stack.empty() ? &rootCount : &stack.back().count;
    *into = saturatingAdd(*into, count);
  }
  return rootCount;
}

// copystructure's Copy: nil fails, maps and lists are copied at every
// depth, types kept.
Result<Value> deepCopy(const Value& v) {
  if (!v.valid()) return Error("reflect: call of reflect.Value.Type on zero Value");
  std::optional<std::size_t> containers = copiedContainers(v);
  if (!containers) return Error("the value holds itself: it has no deep copy");
  if (*containers > kMaxCopiedContainers) {
    return Error("a deep copy would make more than " + std::to_string(kMaxCopiedContainers) + " maps and lists");
  }
  return v.DeepCopy();
}

}  // namespace

void AddDictFunctions(tmpl::FuncMap& funcs) {
  funcs.Add("dict", [](Variadic<Value> kv) { return dict(kv); });
  funcs.Add("get", [](DictArg d, std::string key) -> Value {
    const Value* v = d.map().Find(key);
    return v != nullptr ? *v : Value::String("");
  });
  // A write may close a cycle, and taking an entry out may leave one
  // behind: the template set notes both maps so it can free such cycles.
  funcs.Add("set", [](tmpl::Call& call, DictArg d, std::string key, Value value) -> Result<Value> {
    if (d.map().nil()) return Error("assignment to entry in nil map");
    if (const Value* old = d.map().Find(key)) call.exec().set().NoteWrite(*old);
    call.exec().set().NoteWrite(d.value());
    d.map().Set(std::move(key), std::move(value));
    return d.value();
  });
  funcs.Add("unset", [](tmpl::Call& call, DictArg d, std::string key) -> Value {
    if (const Value* old = d.map().Find(key)) call.exec().set().NoteWrite(*old);
    d.map().Erase(key);
    return d.value();
  });
  funcs.Add("hasKey", [](DictArg d, std::string key) { return d.map().Contains(key); });
  funcs.Add("pluck", [](std::string key, Variadic<DictArg> d) { return pluck(key, d); });
  funcs.Add("keys", [](Variadic<DictArg> dicts) { return keys(dicts); });
  funcs.Add("values", [](DictArg d) { return values(d); });
  funcs.Add("pick", [](DictArg d, Variadic<std::string> k) { return pick(d, k); });
  funcs.Add("omit", [](DictArg d, Variadic<std::string> k) { return omit(d, k); });
  auto addMerge = [&funcs](const char* name, bool overwrite, bool swallow) {
    funcs.Add(name, [overwrite, swallow](tmpl::Call& call, DictArg dst, Variadic<DictArg> srcs) {
      call.exec().set().NoteWrite(dst.value());
      return merge(dst, srcs, overwrite, swallow);
    });
  };
  addMerge("merge", false, true);
  addMerge("mustMerge", false, false);
  addMerge("mergeOverwrite", true, true);
  addMerge("mustMergeOverwrite", true, false);
  funcs.Add("deepCopy", [](Value v) { return deepCopy(v); });
  funcs.Add("mustDeepCopy", [](Value v) { return deepCopy(v); });
  funcs.Add("dig", [](Variadic<Value> ps) { return dig(ps); });
}

}  // namespace zuziradi::sprig::spc
