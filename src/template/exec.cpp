// Execution of parse trees with Go 1.19's text/template semantics: dot and
// variables, field and map access, function calls with Go's argument
// checks, if/with/range/template, and Go's error texts with the location
// and source of the node being evaluated.
#include <algorithm>

#include "gostd/strconv.hpp"
#include "template/engine.hpp"

namespace zuziradi::tmpl::detail {

namespace {

// Go's reflect.Value.IsValid: a nil interface{} read from a container is a
// value (of interface type); only "no value" is invalid.
bool goValid(const Value& v) { return v.valid() || v.IsInterface(); }

// Go's indirect: through an interface{} to what it holds; whether the end
// is nil (a nil interface or a nil pointer).
struct Indirect {
  Value value;
  bool isNil = false;
};

Indirect indirect(const Value& v) {
  if (v.IsInterface()) {
    if (!v.valid()) return {v, true};
    Value e = v.Elem();
    if (e.kind() == Kind::Object && e.object().IsNilPointer()) return {e, true};
    return {e, false};
  }
  if (v.kind() == Kind::Object && v.object().IsNilPointer()) return {v, true};
  return {v, false};
}

bool isAssignable(const Type& to, const Value& v) {
  if (to.kind() == TypeKind::Interface) return true;
  switch (v.kind()) {
    case Kind::Invalid: return false;
    case Kind::List:
    case Kind::Map: return to.AssignableFrom(*v.type());
    case Kind::Object: return to.kind() == TypeKind::Object && to.name() == v.object().GoType();
    case Kind::Func: return to.kind() == TypeKind::Func && to.name() == v.function().goType();
    default: return to.AssignableFrom(*Type::Scalar(v.typeKind()));
  }
}

bool isHexInt(std::string_view s) {
  return s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && s.find_first_of("pP") == std::string_view::npos;
}

bool isRuneInt(std::string_view s) { return !s.empty() && s[0] == '\''; }

enum class Flow : std::uint8_t { Next, Break, Continue };

using Eval = Result<Value>;

// Assigns the value of a Result-valued expression, or returns its error.
#define TMPL_CONCAT_INNER(a, b) a##b
#define TMPL_CONCAT(a, b) TMPL_CONCAT_INNER(a, b)
#define TMPL_TRY_ASSIGN_AS(tmp, lhs, expr) \
  auto tmp = (expr);                       \
  if (!tmp.ok()) return tmp.error();       \
  lhs = std::move(tmp).value()
#define TMPL_TRY_ASSIGN(lhs, expr) TMPL_TRY_ASSIGN_AS(TMPL_CONCAT(tmplResult, __LINE__), lhs, expr)

constexpr std::string_view kDollar = "$";

// No parameter type: a value taken as it is.
const TypeRef kAnyType;

class Executor final : public Exec {
 public:
  Executor(const TemplateSet& set, std::string name, std::string& out, Budget& budget)
      : set_(&set), name_(std::move(name)), out_(&out), budget_(&budget) {}

  Status Run(const Tree& tree, const Value& data) {
    Value dot = data.Elem();
    vars_.push_back({kDollar, dot});
    Result<Flow> r = walk(dot, *tree.root);
    if (!r.ok()) return r.error();
    return Ok();
  }

  const TemplateSet& set() const override { return *set_; }
  const std::string& templateName() const override { return name_; }

  Result<std::string> ExecuteTemplate(std::string_view name, const Value& data) override {
    return ExecuteTemplate(*set_, name, data);
  }

  Result<std::string> ExecuteTemplate(const TemplateSet& set, std::string_view name, const Value& data) override {
    auto tree = set.Lookup(name);
    if (!tree) {
      return Error("template: no template " + gostd::strconv::Quote(name) + " associated with template " +
                   gostd::strconv::Quote(set.name()));
    }
    if (budget_->stack.Exhausted()) return Error("template: " + std::string(name) + ": " + std::string(kStackMessage));
    std::string out;
    Executor nested(set, std::string(name), out, *budget_);
    ZZ_TRY(nested.Run(*tree, data));
    return out;
  }

 private:
  static constexpr std::string_view kStackMessage = "stack exhausted: templates nested too deeply";

  struct Variable {
    std::string_view name;
    Value value;
  };

  // ---- errors

  void at(const Node* node) { node_ = node; }

  Error errorf(std::string_view message, bool withNode = true) const {
    std::string text = "template: ";
    if (node_ == nullptr) {
      text += name_;
    } else {
      const std::string& src = node_->src->text;
      std::size_t pos = std::min(node_->pos, src.size());
      std::string_view before(src.data(), pos);
      std::size_t lastNewline = before.rfind('\n');
      std::size_t column = lastNewline == std::string_view::npos ? pos : pos - (lastNewline + 1);
      std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
      text += node_->src->parseName;
      text += ':';
      text += std::to_string(line);
      text += ':';
      text += std::to_string(column);
      text += ": executing ";
      text += gostd::strconv::Quote(name_);
      if (withNode) {
        text += " at <";
        WriteNode(text, *node_);
        text += '>';
      }
    }
    text += ": ";
    text += message;
    return Error(std::move(text));
  }

  static std::string quote(std::string_view s) { return gostd::strconv::Quote(s); }

  static std::string sprintf(std::string_view format, std::initializer_list<Value> values) {
    return Sprintf(format, std::span<const Value>(values.begin(), values.size()));
  }

  // ---- variables

  std::size_t mark() const { return vars_.size(); }
  void pop(std::size_t mark) { vars_.resize(mark); }
  void push(std::string_view name, Value value) { vars_.push_back({name, std::move(value)}); }

  Status setVar(std::string_view name, const Value& value) {
    for (std::size_t i = vars_.size(); i-- > 0;) {
      if (vars_[i].name == name) {
        vars_[i].value = value;
        return Ok();
      }
    }
    return errorf("undefined variable: " + std::string(name));
  }

  void setTopVar(std::size_t n, Value value) { vars_[vars_.size() - n].value = std::move(value); }

  Eval varValue(std::string_view name) {
    for (std::size_t i = vars_.size(); i-- > 0;) {
      if (vars_[i].name == name) return vars_[i].value;
    }
    return errorf("undefined variable: " + std::string(name));
  }

  // ---- output

  Status write(std::string_view text) {
    budget_->written += text.size();
    if (budget_->written > budget_->maxOutput) return outputError();
    out_->append(text);
    return Ok();
  }

  Status step() {
    if (++budget_->steps <= budget_->maxSteps) return Ok();
    return errorf("template execution exceeds the limit of " + std::to_string(budget_->maxSteps) + " steps");
  }

  Error outputError() const {
    // The node is left out: it may be a text as long as the output.
    if (budget_->setLimit != 0) {
      return errorf("template outputs exceed the limit of " + std::to_string(budget_->setLimit) + " bytes in all",
                    false);
    }
    return errorf("template output exceeds the limit of " + std::to_string(budget_->maxOutput) + " bytes", false);
  }

  Status printValue(const Node& node, const Value& v) {
    at(&node);
    Indirect ind = v.kind() == Kind::Object ? indirect(v) : Indirect{v, false};
    const Value& p = ind.value;
    if (!goValid(p)) return write("<no value>");
    if (p.kind() == Kind::Func) {
      return errorf("can't print " + NodeString(node) + " of type " + p.TypeName());
    }
    if (p.kind() == Kind::String) return write(p.text());
    std::size_t before = out_->size();
    if (p.kind() == Kind::Object && !ind.isNil) {
      const gostd::fmt::Arg arg(p.object().TemplatePrinted());
      gostd::fmt::Append(*out_, std::span<const gostd::fmt::Arg>(&arg, 1));
    } else {
      AppendPrint(*out_, p);
    }
    budget_->written += out_->size() - before;
    if (budget_->written > budget_->maxOutput) return outputError();
    return Ok();
  }

  // ---- walking

  Result<Flow> walk(const Value& dot, const Node& node) {
    if (budget_->stack.Exhausted()) return errorf(kStackMessage);
    at(&node);
    ZZ_TRY(step());
    switch (node.type) {
      case NodeType::Action: {
        const auto& a = static_cast<const ActionNode&>(node);
        Value val;
        TMPL_TRY_ASSIGN(val, evalPipeline(dot, a.pipe.get()));
        if (a.pipe->decl.empty()) ZZ_TRY(printValue(node, val));
        return Flow::Next;
      }
      case NodeType::Break: return Flow::Break;
      case NodeType::Continue: return Flow::Continue;
      case NodeType::Comment: return Flow::Next;
      case NodeType::If:
      case NodeType::With: return walkIfOrWith(dot, static_cast<const BranchNode&>(node));
      case NodeType::List:
        for (const auto& n : static_cast<const ListNode&>(node).nodes) {
          Result<Flow> r = walk(dot, *n);
          if (!r.ok() || *r != Flow::Next) return r;
        }
        return Flow::Next;
      case NodeType::Range: return walkRange(dot, static_cast<const BranchNode&>(node));
      case NodeType::Template: return walkTemplate(dot, static_cast<const TemplateNode&>(node));
      case NodeType::Text: {
        ZZ_TRY(write(static_cast<const TextNode&>(node).text));
        return Flow::Next;
      }
      default: return errorf("unknown node: " + NodeString(node));
    }
  }

  Result<Flow> walkIfOrWith(const Value& dot, const BranchNode& node) {
    std::size_t m = mark();
    Value val;
    TMPL_TRY_ASSIGN(val, evalPipeline(dot, node.pipe.get()));
    Result<Flow> r = Flow::Next;
    if (val.IsTrue()) {
      r = walk(node.type == NodeType::With ? val : dot, *node.list);
    } else if (node.elseList) {
      r = walk(dot, *node.elseList);
    }
    pop(m);
    return r;
  }

  Result<Flow> walkRange(const Value& dot, const BranchNode& r) {
    at(&r);
    std::size_t outer = mark();
    Value piped;
    TMPL_TRY_ASSIGN(piped, evalPipeline(dot, r.pipe.get()));
    Value val = indirect(piped).value;
    std::size_t m = mark();
    const std::size_t decls = r.pipe->decl.size();
    // One pass of the body; false when the loop is to stop (break).
    auto oneIteration = [&](Value index, Value elem) -> Result<bool> {
      if (decls > 0) setTopVar(1, elem);
      if (decls > 1) setTopVar(2, std::move(index));
      Result<Flow> f = walk(elem, *r.list);
      pop(m);
      if (!f.ok()) return f.error();
      return *f != Flow::Break;
    };
    bool ranged = false;
    switch (val.kind()) {
      case Kind::List: {
        // The list as it was when the loop began, as Go's slice header.
        Value held = val;
        const ListData& list = held.list();
        std::size_t n = list.size();
        if (n == 0) break;
        ranged = true;
        for (std::size_t i = 0; i < n && i < list.size(); ++i) {
          Result<bool> go = oneIteration(Value::Int(static_cast<std::int64_t>(i)), held.Index(i));
          if (!go.ok()) return go.error();
          if (!*go) break;
        }
        break;
      }
      case Kind::Bytes: {
        const std::string& bytes = val.text();
        if (bytes.empty()) break;
        ranged = true;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
          Result<bool> go = oneIteration(Value::Int(static_cast<std::int64_t>(i)),
                                         Value::Unsigned(TypeKind::Uint8, static_cast<unsigned char>(bytes[i])));
          if (!go.ok()) return go.error();
          if (!*go) break;
        }
        break;
      }
      case Kind::Map: {
        const MapData& map = val.map();
        if (map.empty()) break;
        ranged = true;
        // Keys and values as they were when the loop began, in key order.
        std::vector<std::pair<std::string, Value>> entries;
        entries.reserve(map.size());
        bool wrap = val.ElemType() && val.ElemType()->kind() == TypeKind::Interface;
        for (const auto& [k, v] : map.entries()) entries.emplace_back(k, wrap ? v.AsInterface() : v);
        for (auto& [k, v] : entries) {
          Result<bool> go = oneIteration(Value::String(k), v);
          if (!go.ok()) return go.error();
          if (!*go) break;
        }
        break;
      }
      case Kind::Invalid:
        if (!val.IsInterface()) break;  // no value: like an empty map
        [[fallthrough]];
      default: {
        // Go shows what a pointer points to.
        if (val.kind() == Kind::Object && !val.object().IsNilPointer()) {
          const gostd::fmt::Arg arg(val.object().TemplatePrinted());
          return errorf("range can't iterate over " + gostd::fmt::Sprintf("%v", arg));
        }
        return errorf("range can't iterate over " + sprintf("%v", {val}));
      }
    }
    Result<Flow> result = Flow::Next;
    if (!ranged && r.elseList) result = walk(dot, *r.elseList);
    pop(outer);
    if (!result.ok()) return result;
    // A range stops a break from its else list as from its body, but a
    // continue there belongs to the range around this one.
    return *result == Flow::Continue ? Flow::Continue : Flow::Next;
  }

  Result<Flow> walkTemplate(const Value& dot, const TemplateNode& t) {
    at(&t);
    auto tree = set_->Lookup(t.name);
    if (!tree) return errorf("template " + quote(t.name) + " not defined");
    if (depth_ == budget_->maxDepth) {
      return errorf("exceeded maximum template depth (" + std::to_string(budget_->maxDepth) + ")");
    }
    Value newDot;
    TMPL_TRY_ASSIGN(newDot, evalPipeline(dot, t.pipe.get()));
    // The called template sees only $; the caller's state comes back after.
    std::vector<Variable> savedVars = std::move(vars_);
    vars_.clear();
    vars_.push_back({kDollar, newDot});
    std::string savedName = std::move(name_);
    name_ = t.name;
    ++depth_;
    Result<Flow> r = walk(newDot, *tree->root);
    --depth_;
    name_ = std::move(savedName);
    vars_ = std::move(savedVars);
    if (!r.ok()) return r;
    return Flow::Next;
  }

  // ---- evaluation

  Eval evalPipeline(const Value& dot, const PipeNode* pipe) {
    if (pipe == nullptr) return Value();
    if (budget_->stack.Exhausted()) return errorf(kStackMessage);
    at(pipe);
    ZZ_TRY(step());
    Value value;
    bool first = true;
    for (const auto& cmd : pipe->cmds) {
      TMPL_TRY_ASSIGN(value, evalCommand(dot, *cmd, first ? nullptr : &value));
      first = false;
      // A value of type interface{} gives way to what it holds.
      if (value.IsInterface()) value = value.Elem();
    }
    for (const auto& variable : pipe->decl) {
      if (pipe->isAssign) {
        ZZ_TRY(setVar(variable->ident[0], value));
      } else {
        push(variable->ident[0], value);
      }
    }
    return value;
  }

  Status notAFunction(std::span<const NodePtr> args, const Value* final) {
    if (args.size() > 1 || final != nullptr) {
      return errorf("can't give argument to non-function " + NodeString(*args[0]));
    }
    return Ok();
  }

  Eval evalCommand(const Value& dot, const CommandNode& cmd, const Value* final) {
    const Node& firstWord = *cmd.args[0];
    std::span<const NodePtr> args(cmd.args);
    switch (firstWord.type) {
      case NodeType::Field: return evalFieldNode(dot, static_cast<const FieldNode&>(firstWord), args, final);
      case NodeType::Chain: return evalChainNode(dot, static_cast<const ChainNode&>(firstWord), args, final);
      case NodeType::Identifier:
        return evalFunction(dot, static_cast<const IdentifierNode&>(firstWord), cmd, args, final);
      case NodeType::Pipe:
        // Its arguments are inside the parentheses; nothing may follow.
        ZZ_TRY(notAFunction(args, final));
        return evalPipeline(dot, static_cast<const PipeNode*>(&firstWord));
      case NodeType::Variable: return evalVariableNode(dot, static_cast<const VariableNode&>(firstWord), args, final);
      default: break;
    }
    at(&firstWord);
    ZZ_TRY(notAFunction(args, final));
    switch (firstWord.type) {
      case NodeType::Bool: return Value::Bool(static_cast<const BoolNode&>(firstWord).value);
      case NodeType::Dot: return dot;
      case NodeType::Nil: return errorf("nil is not a command");
      case NodeType::Number: return idealConstant(static_cast<const NumberNode&>(firstWord));
      case NodeType::String: return static_cast<const StringNode&>(firstWord).value;
      default: break;
    }
    return errorf("can't evaluate command " + quote(NodeString(firstWord)));
  }

  // An untyped number where nothing asks for a type: the syntax decides.
  Eval idealConstant(const NumberNode& constant) {
    at(&constant);
    std::string_view text = constant.text;
    if (constant.isFloat && !isHexInt(text) && !isRuneInt(text) &&
        text.find_first_of(".eEpP") != std::string_view::npos) {
      return Value::Float64(constant.float64);
    }
    if (constant.isInt) return Value::Int(constant.int64);
    if (constant.isUint) return errorf(std::string(text) + " overflows int");
    return Value();
  }

  Eval evalFieldNode(const Value& dot, const FieldNode& field, std::span<const NodePtr> args, const Value* final) {
    at(&field);
    return evalFieldChain(dot, dot, field, field.ident, args, final);
  }

  Eval evalChainNode(const Value& dot, const ChainNode& chain, std::span<const NodePtr> args, const Value* final) {
    at(&chain);
    if (chain.field.empty()) return errorf("internal error: no fields in evalChainNode");
    if (chain.node->type == NodeType::Nil) return errorf("indirection through explicit nil in " + NodeString(chain));
    Value pipe;
    TMPL_TRY_ASSIGN(pipe, evalArg(dot, kAnyType, *chain.node));
    return evalFieldChain(dot, pipe, chain, chain.field, args, final);
  }

  Eval evalVariableNode(const Value& dot, const VariableNode& variable, std::span<const NodePtr> args,
                        const Value* final) {
    at(&variable);
    Value value;
    TMPL_TRY_ASSIGN(value, varValue(variable.ident[0]));
    if (variable.ident.size() == 1) {
      ZZ_TRY(notAFunction(args, final));
      return value;
    }
    return evalFieldChain(dot, value, variable, std::span<const std::string>(variable.ident).subspan(1), args, final);
  }

  Eval evalFieldChain(const Value& dot, Value receiver, const Node& node, std::span<const std::string> ident,
                      std::span<const NodePtr> args, const Value* final) {
    std::size_t n = ident.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
      TMPL_TRY_ASSIGN(receiver, evalField(dot, ident[i], node, {}, nullptr, receiver));
    }
    return evalField(dot, ident[n - 1], node, args, final, receiver);
  }

  Eval evalFunction(const Value& dot, const IdentifierNode& node, const Node& cmd, std::span<const NodePtr> args,
                    const Value* final) {
    at(&node);
    const std::string& name = node.ident;
    bool isBuiltin = false;
    const Function* fn = set_->funcs().Find(name);
    if (fn == nullptr) {
      fn = Builtins().Find(name);
      isBuiltin = fn != nullptr;
    }
    if (fn == nullptr) return errorf(quote(name) + " is not a defined function");
    return evalCall(dot, *fn, isBuiltin, cmd, name, args, final, Value());
  }

  Eval evalField(const Value& dot, const std::string& fieldName, const Node& node, std::span<const NodePtr> args,
                 const Value* final, const Value& receiver) {
    if (!goValid(receiver)) {
      if (set_->missingKey() == MissingKey::Error) return errorf("nil data; no entry for key " + quote(fieldName));
      return Value();
    }
    // The receiver's static type, named by the errors below.
    auto typ = [&receiver] { return receiver.StaticTypeName(); };
    Indirect ind = indirect(receiver);
    const Value& r = ind.value;
    if (r.IsInterface() && ind.isNil) return errorf("nil pointer evaluating " + typ() + "." + fieldName);

    const Function* method = nullptr;
    if (r.kind() == Kind::Object && !ind.isNil) {
      method = r.object().Method(fieldName);
    } else if (r.kind() == Kind::List) {
      method = r.type()->Method(fieldName);
    } else if (r.kind() == Kind::Map) {
      method = r.type()->Method(fieldName);
    }
    if (method != nullptr) return evalCall(dot, *method, false, node, fieldName, args, final, r);

    bool hasArgs = args.size() > 1 || final != nullptr;
    if (r.kind() == Kind::Object) {
      if (ind.isNil) {
        if (r.object().HasField(fieldName)) return errorf("nil pointer evaluating " + typ() + "." + fieldName);
      } else if (std::optional<Value> f = r.object().Field(fieldName)) {
        if (hasArgs) return errorf(fieldName + " has arguments but cannot be invoked as function");
        return *f;
      }
    } else if (r.kind() == Kind::Map) {
      if (hasArgs) return errorf(fieldName + " is not a method but has arguments");
      std::optional<Value> result = r.MapIndex(fieldName);
      if (result) return *result;
      switch (set_->missingKey()) {
        case MissingKey::Invalid: return Value();
        case MissingKey::Zero: return Value::Zero(r.ElemType());
        case MissingKey::Error: return errorf("map has no entry for key " + quote(fieldName));
      }
    }
    return errorf("can't evaluate field " + fieldName + " in type " + typ());
  }

  Eval evalCall(const Value& dot, const Function& fn, bool isBuiltin, const Node& node, std::string_view name,
                std::span<const NodePtr> args, const Value* final, const Value& receiver) {
    std::span<const NodePtr> callArgs = args.empty() ? args : args.subspan(1);
    const auto& params = fn.params();
    const std::size_t numParams = params.size();
    const std::size_t nArgs = callArgs.size();
    const std::size_t numIn = nArgs + (final != nullptr ? 1 : 0);
    std::size_t numFixed = nArgs;
    if (fn.variadic()) {
      numFixed = numParams - 1;
      if (numIn < numFixed) {
        return errorf("wrong number of args for " + std::string(name) + ": want at least " +
                      std::to_string(numParams - 1) + " got " + std::to_string(nArgs));
      }
    } else if (numIn != numParams) {
      return errorf("wrong number of args for " + std::string(name) + ": want " + std::to_string(numParams) + " got " +
                    std::to_string(numIn));
    }

    // and/or evaluate their arguments only as far as needed.
    if (isBuiltin && (name == "and" || name == "or")) {
      const TypeRef& argType = params[0];
      Value v;
      for (const auto& arg : callArgs) {
        TMPL_TRY_ASSIGN(v, evalArg(dot, argType, *arg));
        if (v.IsTrue() == (name == "or")) return v;
      }
      if (final != nullptr) {
        TMPL_TRY_ASSIGN(v, validateType(*final, argType));
      }
      return v;
    }

    std::vector<Value> argv(numIn);
    std::vector<const TypeRef*> argTypes(numIn);
    std::size_t i = 0;
    for (; i < numFixed && i < nArgs; ++i) {
      argTypes[i] = &params[i];
      TMPL_TRY_ASSIGN(argv[i], evalArg(dot, params[i], *callArgs[i]));
    }
    if (fn.variadic()) {
      const TypeRef& elem = params.back();
      for (; i < nArgs; ++i) {
        argTypes[i] = &elem;
        TMPL_TRY_ASSIGN(argv[i], evalArg(dot, elem, *callArgs[i]));
      }
    }
    if (final != nullptr) {
      const TypeRef* t = &params.back();
      if (fn.variadic() && numIn - 1 < numFixed) t = &params[numIn - 1];
      argTypes[i] = t;
      TMPL_TRY_ASSIGN(argv[i], validateType(*final, *t));
    }
    // An interface{} parameter receives what the value holds.
    for (std::size_t k = 0; k < numIn; ++k) {
      if ((*argTypes[k])->kind() == TypeKind::Interface) argv[k] = argv[k].Elem();
    }
    Call call(*this, name, receiver, argv);
    Eval result = fn.Invoke(call);
    if (!result.ok()) {
      at(&node);
      return errorf("error calling " + std::string(name) + ": " + result.error().message());
    }
    return result;
  }

  // Go's validateType: the value as an argument of type typ (null: any).
  Eval validateType(const Value& value, const TypeRef& typ) {
    if (!goValid(value)) {
      if (!typ) return Value();
      if (typ->CanBeNil()) {
        if (typ->kind() == TypeKind::Interface) return Value().AsInterface();
        if (typ->kind() == TypeKind::ReflectValue) return Value();
        return Value::Zero(typ);
      }
      return errorf("invalid value; expected " + typ->name());
    }
    if (!typ || typ->kind() == TypeKind::ReflectValue || typ->kind() == TypeKind::Interface) return value;
    Value v = value;
    if (v.IsInterface()) {
      if (!v.valid()) return errorf("wrong type for value; expected " + typ->name() + "; got interface {}");
      v = v.Elem();
    }
    if (!isAssignable(*typ, v)) {
      return errorf("wrong type for value; expected " + typ->name() + "; got " + v.TypeName());
    }
    // The argument takes the parameter's type (a map converted between a
    // named and an unnamed map type stays the same map).
    if ((v.kind() == Kind::List || v.kind() == Kind::Map) && v.type()->name() != typ->name()) {
      return v.WithType(typ);
    }
    return v;
  }

  Eval evalArg(const Value& dot, const TypeRef& typ, const Node& n) {
    at(&n);
    switch (n.type) {
      case NodeType::Dot: return validateType(dot, typ);
      case NodeType::Nil:
        if (typ && typ->CanBeNil()) return validateType(Value(), typ);
        return errorf("cannot assign nil to " + (typ ? typ->name() : std::string("<nil>")));
      case NodeType::Field: {
        Value v;
        TMPL_TRY_ASSIGN(v, evalFieldNode(dot, static_cast<const FieldNode&>(n), {}, nullptr));
        return validateType(v, typ);
      }
      case NodeType::Variable: {
        Value v;
        TMPL_TRY_ASSIGN(v, evalVariableNode(dot, static_cast<const VariableNode&>(n), {}, nullptr));
        return validateType(v, typ);
      }
      case NodeType::Pipe: {
        Value v;
        TMPL_TRY_ASSIGN(v, evalPipeline(dot, static_cast<const PipeNode*>(&n)));
        return validateType(v, typ);
      }
      case NodeType::Identifier: {
        const auto& id = static_cast<const IdentifierNode&>(n);
        Value v;
        TMPL_TRY_ASSIGN(v, evalFunction(dot, id, id, {}, nullptr));
        return validateType(v, typ);
      }
      case NodeType::Chain: {
        Value v;
        TMPL_TRY_ASSIGN(v, evalChainNode(dot, static_cast<const ChainNode&>(n), {}, nullptr));
        return validateType(v, typ);
      }
      default: break;
    }
    if (typ) {
      TypeKind k = typ->kind();
      switch (k) {
        case TypeKind::Bool:
          if (n.type == NodeType::Bool) return Value::Bool(static_cast<const BoolNode&>(n).value);
          return errorf("expected bool; found " + NodeString(n));
        case TypeKind::String:
          if (n.type == NodeType::String) return static_cast<const StringNode&>(n).value;
          return errorf("expected string; found " + NodeString(n));
        case TypeKind::Interface:
        case TypeKind::ReflectValue: return evalEmptyInterface(dot, n);
        default: break;
      }
      if (typ->IsSigned()) {
        if (n.type == NodeType::Number && static_cast<const NumberNode&>(n).isInt) {
          return Value::Number(k, truncateSigned(k, static_cast<const NumberNode&>(n).int64));
        }
        return errorf("expected integer; found " + NodeString(n));
      }
      if (typ->IsUnsigned()) {
        if (n.type == NodeType::Number && static_cast<const NumberNode&>(n).isUint) {
          return Value::Unsigned(k, truncateUnsigned(k, static_cast<const NumberNode&>(n).uint64));
        }
        return errorf("expected unsigned integer; found " + NodeString(n));
      }
      if (typ->IsFloat()) {
        if (n.type == NodeType::Number && static_cast<const NumberNode&>(n).isFloat) {
          return Value::Float(k, static_cast<const NumberNode&>(n).float64);
        }
        return errorf("expected float; found " + NodeString(n));
      }
    }
    return errorf("can't handle " + NodeString(n) + " for arg of type " + (typ ? typ->name() : std::string("<nil>")));
  }

  // A constant stored into a narrower integer type keeps its low bits, as
  // reflect's SetInt and SetUint do.
  static std::int64_t truncateSigned(TypeKind k, std::int64_t v) {
    switch (k) {
      case TypeKind::Int8: return static_cast<std::int8_t>(v);
      case TypeKind::Int16: return static_cast<std::int16_t>(v);
      case TypeKind::Int32: return static_cast<std::int32_t>(v);
      default: return v;
    }
  }
  static std::uint64_t truncateUnsigned(TypeKind k, std::uint64_t v) {
    switch (k) {
      case TypeKind::Uint8: return static_cast<std::uint8_t>(v);
      case TypeKind::Uint16: return static_cast<std::uint16_t>(v);
      case TypeKind::Uint32: return static_cast<std::uint32_t>(v);
      default: return v;
    }
  }

  Eval evalEmptyInterface(const Value& dot, const Node& n) {
    at(&n);
    switch (n.type) {
      case NodeType::Bool: return Value::Bool(static_cast<const BoolNode&>(n).value);
      case NodeType::Dot: return dot;
      case NodeType::Field: return evalFieldNode(dot, static_cast<const FieldNode&>(n), {}, nullptr);
      case NodeType::Identifier: {
        const auto& id = static_cast<const IdentifierNode&>(n);
        return evalFunction(dot, id, id, {}, nullptr);
      }
      case NodeType::Nil: return errorf("evalEmptyInterface: nil (can't happen)");
      case NodeType::Number: return idealConstant(static_cast<const NumberNode&>(n));
      case NodeType::String: return static_cast<const StringNode&>(n).value;
      case NodeType::Variable: return evalVariableNode(dot, static_cast<const VariableNode&>(n), {}, nullptr);
      case NodeType::Pipe: return evalPipeline(dot, static_cast<const PipeNode*>(&n));
      default: break;
    }
    return errorf("can't handle assignment of " + NodeString(n) + " to empty interface argument");
  }

  const TemplateSet* set_;
  std::string name_;
  std::string* out_;
  Budget* budget_;
  const Node* node_ = nullptr;
  std::vector<Variable> vars_;
  int depth_ = 0;
};

}  // namespace

Status ExecuteTree(const TemplateSet& set, const Tree& tree, const Value& data, std::string& out, Budget& budget) {
  Executor ex(set, tree.name, out, budget);
  return ex.Run(tree, data);
}

}  // namespace zuziradi::tmpl::detail
