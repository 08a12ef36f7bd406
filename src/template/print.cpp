// Values printed through gostd::fmt as Go's fmt prints the Go values they
// stand for. Lists and maps print themselves, nested ones included, without
// recursion: each container is a frame on a stack of their own.
#include <vector>

#include "template/funcs.hpp"
#include "template/value.hpp"

namespace zuziradi::tmpl {

namespace fmt = gostd::fmt;

namespace {

// Chooses the integer type passed along with the number. scalarArg calls it for Kind::Int and
// Kind::Uint alone, and a kind not listed goes out as Int64.
fmt::Type fmtType(TypeKind k) {
  switch (k) {
    case TypeKind::Int: return fmt::Type::Int;
    case TypeKind::Int8: return fmt::Type::Int8;
    case TypeKind::Int16: return fmt::Type::Int16;
    case TypeKind::Int32: return fmt::Type::Int32;
    case TypeKind::Int64: return fmt::Type::Int64;
    case TypeKind::Uint: return fmt::Type::Uint;
    case TypeKind::Uint8: return fmt::Type::Uint8;
    case TypeKind::Uint16: return fmt::Type::Uint16;
    case TypeKind::Uint32: return fmt::Type::Uint32;
    case TypeKind::Uint64: return fmt::Type::Uint64;
    case TypeKind::Uintptr: return fmt::Type::Uintptr;
    default: return fmt::Type::Int64;
  }
}

// A function value: Go prints its address, which cannot be reproduced; the
// type stands in for it.
class FuncFormatter final : public fmt::Formatter {
 public:
  explicit FuncFormatter(const Function& f) : f_(f) {}
  std::string_view GoType() const override { return f_.goType(); }
  void Format(fmt::State& state, char32_t verb) const override {
    if (verb == 'v' || verb == 'p') {
      state.Pad("(" + f_.goType() + ")");
    } else {
      state.BadVerb(verb);
    }
  }

 private:
  const Function& f_;
};

void printContainer(fmt::State& state, const Value& root, char32_t verb);

// A list or map.
class ContainerFormatter final : public fmt::Formatter {
 public:
  explicit ContainerFormatter(const Value& v) : value_(v) {}
  std::string_view GoType() const override { return value_.type()->name(); }
  void Format(fmt::State& state, char32_t verb) const override { printContainer(state, value_, verb); }

 private:
  Value value_;
};

bool isContainer(const Value& v) { return v.kind() == Kind::List || v.kind() == Kind::Map; }

// A scalar, object or func as an operand; lists and maps go elsewhere.
// holder keeps a func's formatter alive for the call.
fmt::Arg scalarArg(const Value& v, std::unique_ptr<fmt::Formatter>& holder) {
  switch (v.kind()) {
    case Kind::Invalid: return fmt::Arg();
    case Kind::Bool: return fmt::Arg(v.boolean());
    case Kind::Int: return fmt::Arg::Of(fmtType(v.typeKind()), v.integer());
    case Kind::Uint: return fmt::Arg::OfUnsigned(fmtType(v.typeKind()), v.unsignedInteger());
    case Kind::Float:
      // Narrowed back so that the shortest digits are found at 32 bits: the stored double
      // 0.10000000149011612 prints as 0.1.
      if (v.typeKind() == TypeKind::Float32) return fmt::Arg(static_cast<float>(v.floating()));
      return fmt::Arg(v.floating());
    case Kind::String: return fmt::Arg(std::string_view(v.text()));
    case Kind::Bytes: return fmt::Arg::Bytes(v.text());
    case Kind::Object: return fmt::Arg(static_cast<const fmt::Formatter&>(v.object()));
    case Kind::Func: holder = std::make_unique<FuncFormatter>(v.function()); return fmt::Arg(*holder);
    // Lists and maps arrive here from ValueArgs as top-level operands. printContainer never sends
    // them: it tests isContainer first and opens nested ones on its own stack.
    default: holder = std::make_unique<ContainerFormatter>(v); return fmt::Arg(*holder);
  }
}

void printContainer(fmt::State& state, const Value& root, char32_t verb) {
  const bool sharpV = state.SharpV();
  // A list uses index and a map uses it, as isMap tells. Either marks the next element to print,
  // so a frame can wait under a nested container and resume.
  struct Frame {
    Value container;
    bool isMap = false;
    std::size_t index = 0;
    MapData::Entries::const_iterator it;
  };
  std::vector<Frame> stack;
  // Writes the opening of v, or all of a nil one under %#v.
  auto open = [&](const Value& v) {
    bool isMap = v.kind() == Kind::Map;
    const std::string& name = v.type()->name();
    // Under %#v a nil container is complete after (nil), so no frame is pushed and the loop goes
    // on with the parent. Otherwise it gets a frame like the rest.
    if (sharpV) {
      state.Write(name);
      if (v.IsNil()) {
        state.Write("(nil)");
        return;
      }
      state.Write("{");
    } else {
      state.Write(isMap ? "map[" : "[");
    }
    Frame& f = stack.emplace_back();
    f.container = v;
    f.isMap = isMap;
    // Taken from v but later compared with iterators of f.container, so this relies on a copied
    // map Value sharing its entries with the original.
    if (isMap) f.it = v.map().entries().begin();
  };
  open(root);
  // Each turn closes the top container or handles one element of it. For a list of 1 and a list of
  // 2, open writes "[", then the turns write "1", " [", "2", "]" and "]", giving "[1 [2]]".
  while (!stack.empty()) {
    Frame& f = stack.back();
    bool done = f.isMap ? f.it == f.container.map().entries().end() : f.index == f.container.list().size();
    if (done) {
      state.Write(sharpV ? "}" : "]");
      stack.pop_back();
      continue;
    }
    // Tested before the cursor moves. A parent resumed after a nested container is past its first
    // element, so its next one gets a separator.
    bool first = f.isMap ? f.it == f.container.map().entries().begin() : f.index == 0;
    if (!first) state.Write(sharpV ? ", " : " ");
    Value element;
    if (f.isMap) {
      state.Print(fmt::Arg(std::string_view(f.it->first)), verb);
      state.Write(":");
      element = f.it->second;
      ++f.it;
    } else {
      // As in the map branch, the cursor moves before the element is handled; otherwise the
      // resumed frame would open the same nested container again, without end.
      element = f.container.list().items()[f.index++];
    }
    if (isContainer(element)) {
      open(element);  // may move f
      continue;
    }
    std::unique_ptr<fmt::Formatter> holder;
    state.Print(scalarArg(element, holder), verb);
  }
}

}  // namespace

ValueArgs::ValueArgs(std::span<const Value> values) {
  formatters_.reserve(values.size());
  args_.reserve(values.size());
  for (const Value& v : values) {
    std::unique_ptr<fmt::Formatter> holder;
    args_.push_back(scalarArg(v, holder));
    // Moving the unique_ptr leaves the formatter in place on the heap, so the Arg stored above
    // still refers to it for as long as formatters_ owns it.
    if (holder) formatters_.push_back(std::move(holder));
  }
}

std::string Sprint(std::span<const Value> values) {
  ValueArgs args(values);
  return fmt::Sprint(args.args());
}

std::string Sprintf(std::string_view format, std::span<const Value> values) {
  ValueArgs args(values);
  return fmt::Sprintf(format, args.args());
}

std::string Sprintln(std::span<const Value> values) {
  ValueArgs args(values);
  return fmt::Sprintln(args.args());
}

std::string ToString(const Value& value) {
  if (value.kind() == Kind::String) return value.text();
  std::string out;
  AppendPrint(out, value);
  return out;
}

void AppendPrint(std::string& out, const Value& value) {
  if (value.kind() == Kind::String) {
    out += value.text();
    return;
  }
  // A span of one over the caller's value, without copying it; args must live until Append
  // returns.
  ValueArgs args(std::span<const Value>(&value, 1));
  fmt::Append(out, args.args());
}

}  // namespace zuziradi::tmpl
