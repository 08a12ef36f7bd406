// The parse tree of text/template (Go's text/template/parse nodes), printed
// back as source for error messages, and the parser's entry point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "template/funcs.hpp"
#include "template/value.hpp"
#include "zuziradi/error.hpp"

namespace zuziradi::tmpl::detail {

// The text one Parse call read, and the name it was parsed under: error
// positions of every tree made by that call refer to them.
struct Source {
  std::string parseName;
  std::string text;
};

enum class NodeType : std::uint8_t {
  Text,
  Action,
  Bool,
  Chain,
  Command,
  Dot,
  Else,
  End,
  Field,
  Identifier,
  If,
  List,
  Nil,
  Number,
  Pipe,
  Range,
  String,
  Template,
  Variable,
  With,
  Comment,
  Break,
  Continue,
};

struct Node {
  Node(NodeType t, std::size_t p, const Source* s) : type(t), pos(p), src(s) {}
  virtual ~Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  NodeType type;
  std::size_t pos;  // byte offset in src->text
  const Source* src;
};

using NodePtr = std::unique_ptr<Node>;

struct TextNode : Node {
  TextNode(std::size_t p, const Source* s, std::string_view t) : Node(NodeType::Text, p, s), text(t) {}
  std::string text;
};

struct CommentNode : Node {
  CommentNode(std::size_t p, const Source* s, std::string_view t) : Node(NodeType::Comment, p, s), text(t) {}
  std::string text;
};

struct ListNode : Node {
  ListNode(std::size_t p, const Source* s) : Node(NodeType::List, p, s) {}
  std::vector<NodePtr> nodes;
};

struct VariableNode : Node {
  VariableNode(std::size_t p, const Source* s, std::vector<std::string> i)
      : Node(NodeType::Variable, p, s), ident(std::move(i)) {}
  std::vector<std::string> ident;  // "$x" and the fields after it
};

struct CommandNode : Node {
  CommandNode(std::size_t p, const Source* s) : Node(NodeType::Command, p, s) {}
  std::vector<NodePtr> args;
};

struct PipeNode : Node {
  PipeNode(std::size_t p, const Source* s, int l) : Node(NodeType::Pipe, p, s), line(l) {}
  int line;
  bool isAssign = false;
  std::vector<std::unique_ptr<VariableNode>> decl;
  std::vector<std::unique_ptr<CommandNode>> cmds;
};

struct ActionNode : Node {
  ActionNode(std::size_t p, const Source* s, int l, std::unique_ptr<PipeNode> pp)
      : Node(NodeType::Action, p, s), line(l), pipe(std::move(pp)) {}
  int line;
  std::unique_ptr<PipeNode> pipe;
};

struct IdentifierNode : Node {
  IdentifierNode(std::size_t p, const Source* s, std::string_view i) : Node(NodeType::Identifier, p, s), ident(i) {}
  std::string ident;
};

struct FieldNode : Node {
  FieldNode(std::size_t p, const Source* s, std::vector<std::string> i)
      : Node(NodeType::Field, p, s), ident(std::move(i)) {}
  std::vector<std::string> ident;
};

struct ChainNode : Node {
  ChainNode(std::size_t p, const Source* s, NodePtr n) : Node(NodeType::Chain, p, s), node(std::move(n)) {}
  NodePtr node;
  std::vector<std::string> field;
};

struct BoolNode : Node {
  BoolNode(std::size_t p, const Source* s, bool t) : Node(NodeType::Bool, p, s), value(t) {}
  bool value;
};

struct NumberNode : Node {
  NumberNode(std::size_t p, const Source* s, std::string_view t) : Node(NodeType::Number, p, s), text(t) {}
  bool isInt = false;
  bool isUint = false;
  bool isFloat = false;
  std::int64_t int64 = 0;
  std::uint64_t uint64 = 0;
  double float64 = 0;
  std::string text;
};

struct StringNode : Node {
  StringNode(std::size_t p, const Source* s, std::string_view q, std::string t)
      : Node(NodeType::String, p, s), quoted(q), value(Value::String(std::move(t))) {}
  std::string quoted;
  Value value;  // the unquoted text, made once
};

// Dot, nil, end, else, break and continue carry nothing else.
struct PlainNode : Node {
  PlainNode(NodeType t, std::size_t p, const Source* s) : Node(t, p, s) {}
};

// if, range and with.
struct BranchNode : Node {
  BranchNode(NodeType t, std::size_t p, const Source* s, int l) : Node(t, p, s), line(l) {}
  int line;
  std::unique_ptr<PipeNode> pipe;
  std::unique_ptr<ListNode> list;
  std::unique_ptr<ListNode> elseList;  // nullptr when absent
};

struct TemplateNode : Node {
  TemplateNode(std::size_t p, const Source* s, int l, std::string n, std::unique_ptr<PipeNode> pp)
      : Node(NodeType::Template, p, s), line(l), name(std::move(n)), pipe(std::move(pp)) {}
  int line;
  std::string name;
  std::unique_ptr<PipeNode> pipe;  // nullptr when absent
};

// A template's tree, sharing the Source of its Parse call.
struct Tree {
  std::string name;
  std::shared_ptr<const Source> src;
  std::unique_ptr<ListNode> root;
};

// The node printed back as template source (Go's Node.String()).
void WriteNode(std::string& out, const Node& node);
std::string NodeString(const Node& node);

// Go's IsEmptyTree: only white space and comments.
bool IsEmptyTree(const Node* node);

// The trees one text defines: the named one and its define/block templates.
using TreeSet = std::map<std::string, std::shared_ptr<const Tree>, std::less<>>;

struct ParseEnv {
  const FuncMap* funcs = nullptr;     // the set's functions
  const FuncMap* builtins = nullptr;  // the built-ins
};

// Parses text as the template called name (Go's parse.Parse).
Result<TreeSet> ParseText(std::string_view name, std::string_view text, const ParseEnv& env);

// The built-in functions.
const FuncMap& Builtins();

}  // namespace zuziradi::tmpl::detail
