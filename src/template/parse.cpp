// Lexing and parsing of text/template sources, following Go 1.19's
// text/template/parse token for token: the same tokens, the same lookahead
// (whose last token gives the line of an error) and the same error texts.
#include <algorithm>
#include <array>
#include <deque>
#include <optional>

#include "gostd/fmt.hpp"
#include "gostd/strconv.hpp"
#include "gostd/strings.hpp"
#include "gostd/unicode.hpp"
#include "gostd/utf8.hpp"
#include "template/stack.hpp"
#include "template/tree.hpp"

namespace zuziradi::tmpl::detail {

namespace fmt = gostd::fmt;

namespace {

// ---------------------------------------------------------------------------
// Lexer

enum class ItemType : std::uint8_t {
  Error,
  Bool,
  Char,
  CharConstant,
  Comment,
  Complex,
  Assign,
  Declare,
  Eof,
  Field,
  Identifier,
  LeftDelim,
  LeftParen,
  Number,
  Pipe,
  RawString,
  RightDelim,
  RightParen,
  Space,
  String,
  Text,
  Variable,
  Keyword,  // keywords follow
  Block,
  Break,
  Continue,
  Dot,
  Define,
  Else,
  End,
  If,
  Nil,
  Range,
  Template,
  With,
};

struct Item {
  ItemType type = ItemType::Error;
  std::size_t pos = 0;
  std::string_view val;
  int line = 0;
  std::string message;  // the text of an Error item

  std::string_view text() const { return type == ItemType::Error ? std::string_view(message) : val; }

  // How the item shows in "unexpected X in Y".
  std::string String() const {
    if (type == ItemType::Eof) return "EOF";
    if (type == ItemType::Error) return message;
    if (type > ItemType::Keyword) return "<" + std::string(val) + ">";
    if (val.size() > 10) return fmt::Sprintf("%.10q...", val);
    return fmt::Sprintf("%q", val);
  }
};

constexpr char32_t kEof = static_cast<char32_t>(-1);
constexpr std::string_view kLeftDelim = "{{";
constexpr std::string_view kRightDelim = "}}";
constexpr std::string_view kLeftComment = "/*";
constexpr std::string_view kRightComment = "*/";
constexpr std::string_view kSpaceChars = " \t\r\n";
constexpr std::size_t kTrimMarkerLen = 2;  // the dash and the space beside it

bool isSpace(char32_t r) { return r == ' ' || r == '\t' || r == '\r' || r == '\n'; }

bool isAlphaNumeric(char32_t r) {
  if (r == kEof) return false;
  return r == '_' || gostd::unicode::IsLetter(r) || gostd::unicode::IsDigit(r);
}

bool hasLeftTrimMarker(std::string_view s) {
  return s.size() >= 2 && s[0] == '-' && isSpace(static_cast<unsigned char>(s[1]));
}

bool hasRightTrimMarker(std::string_view s) {
  return s.size() >= 2 && isSpace(static_cast<unsigned char>(s[0])) && s[1] == '-';
}

std::size_t countNewlines(std::string_view s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')); }

std::string runeText(char32_t r) { return fmt::Sprintf("%#U", fmt::Arg::Rune(r)); }

std::optional<ItemType> keyword(std::string_view word) {
  static constexpr std::array<std::pair<std::string_view, ItemType>, 12> kKeywords = {{
      {".", ItemType::Dot},
      {"block", ItemType::Block},
      {"break", ItemType::Break},
      {"continue", ItemType::Continue},
      {"define", ItemType::Define},
      {"else", ItemType::Else},
      {"end", ItemType::End},
      {"if", ItemType::If},
      {"range", ItemType::Range},
      {"nil", ItemType::Nil},
      {"template", ItemType::Template},
      {"with", ItemType::With},
  }};
  for (const auto& [k, t] : kKeywords) {
    if (k == word) return t;
  }
  return std::nullopt;
}

class Lexer {
 public:
  explicit Lexer(std::string_view input) : input_(input) {}

  // The next item; after the end (or an error), an empty error item, as a
  // closed channel gives in Go.
  Item NextItem() {
    while (queue_.empty() && state_ != State::Done) step();
    if (queue_.empty()) return Item{};
    Item it = std::move(queue_.front());
    queue_.pop_front();
    return it;
  }

 private:
  enum class State : std::uint8_t {
    Text,
    LeftDelim,
    Comment,
    RightDelim,
    InsideAction,
    Space,
    Identifier,
    Field,
    Variable,
    Char,
    Number,
    Quote,
    RawQuote,
    Done,
  };

  void step() {
    switch (state_) {
      case State::Text: state_ = lexText(); break;
      case State::LeftDelim: state_ = lexLeftDelim(); break;
      case State::Comment: state_ = lexComment(); break;
      case State::RightDelim: state_ = lexRightDelim(); break;
      case State::InsideAction: state_ = lexInsideAction(); break;
      case State::Space: state_ = lexSpace(); break;
      case State::Identifier: state_ = lexIdentifier(); break;
      case State::Field: state_ = lexFieldOrVariable(ItemType::Field); break;
      case State::Variable: state_ = lexVariable(); break;
      case State::Char: state_ = lexChar(); break;
      case State::Number: state_ = lexNumber(); break;
      case State::Quote: state_ = lexQuote(); break;
      case State::RawQuote: state_ = lexRawQuote(); break;
      case State::Done: break;
    }
  }

  std::string_view rest(std::size_t from) const { return from <= input_.size() ? input_.substr(from) : ""; }

  char32_t next() {
    if (pos_ >= input_.size()) {
      atEof_ = true;
      return kEof;
    }
    gostd::utf8::Decoded d = gostd::utf8::DecodeRune(input_.substr(pos_));
    pos_ += static_cast<std::size_t>(d.size);
    if (d.rune == '\n') ++line_;
    return d.rune;
  }

  char32_t peek() {
    char32_t r = next();
    backup();
    return r;
  }

  // One rune back; nothing once the end was seen, as in Go.
  void backup() {
    if (!atEof_ && pos_ > 0) {
      gostd::utf8::Decoded d = gostd::utf8::DecodeLastRune(input_.substr(0, pos_));
      pos_ -= static_cast<std::size_t>(d.size);
      if (d.rune == '\n') --line_;
    }
  }

  void emit(ItemType t) {
    Item it;
    it.type = t;
    it.pos = start_;
    it.val = input_.substr(start_, pos_ - start_);
    it.line = startLine_;
    queue_.push_back(std::move(it));
    start_ = pos_;
    startLine_ = line_;
  }

  void ignore() {
    line_ += static_cast<int>(countNewlines(input_.substr(start_, pos_ - start_)));
    start_ = pos_;
    startLine_ = line_;
  }

  bool accept(std::string_view valid) {
    char32_t r = next();
    if (r != kEof && r < 0x80 && valid.find(static_cast<char>(r)) != std::string_view::npos) return true;
    backup();
    return false;
  }

  void acceptRun(std::string_view valid) {
    while (true) {
      char32_t r = next();
      if (r == kEof || r >= 0x80 || valid.find(static_cast<char>(r)) == std::string_view::npos) break;
    }
    backup();
  }

  State errorf(std::string message) {
    Item it;
    it.type = ItemType::Error;
    it.pos = start_;
    it.line = startLine_;
    it.message = std::move(message);
    queue_.push_back(std::move(it));
    return State::Done;
  }

  State lexText() {
    std::size_t x = input_.find(kLeftDelim, pos_);
    if (x != std::string_view::npos) {
      pos_ = x;
      std::size_t trimLength = 0;
      if (hasLeftTrimMarker(rest(pos_ + kLeftDelim.size()))) {
        std::string_view before = input_.substr(start_, pos_ - start_);
        std::size_t keep = before.find_last_not_of(kSpaceChars);
        trimLength = keep == std::string_view::npos ? before.size() : before.size() - keep - 1;
      }
      pos_ -= trimLength;
      if (pos_ > start_) {
        line_ += static_cast<int>(countNewlines(input_.substr(start_, pos_ - start_)));
        emit(ItemType::Text);
      }
      pos_ += trimLength;
      ignore();
      return State::LeftDelim;
    }
    pos_ = input_.size();
    if (pos_ > start_) {
      line_ += static_cast<int>(countNewlines(input_.substr(start_, pos_ - start_)));
      emit(ItemType::Text);
    }
    emit(ItemType::Eof);
    return State::Done;
  }

  // Whether a right delimiter (with or without a trim marker) starts here.
  std::pair<bool, bool> atRightDelim() const {
    std::string_view r = rest(pos_);
    if (hasRightTrimMarker(r) && rest(pos_ + kTrimMarkerLen).starts_with(kRightDelim)) return {true, true};
    if (r.starts_with(kRightDelim)) return {true, false};
    return {false, false};
  }

  std::size_t leftTrimLength(std::string_view s) const {
    std::size_t keep = s.find_first_not_of(kSpaceChars);
    return keep == std::string_view::npos ? s.size() : keep;
  }

  State lexLeftDelim() {
    pos_ += kLeftDelim.size();
    bool trimSpace = hasLeftTrimMarker(rest(pos_));
    std::size_t afterMarker = trimSpace ? kTrimMarkerLen : 0;
    if (rest(pos_ + afterMarker).starts_with(kLeftComment)) {
      pos_ += afterMarker;
      ignore();
      return State::Comment;
    }
    emit(ItemType::LeftDelim);
    pos_ += afterMarker;
    ignore();
    parenDepth_ = 0;
    return State::InsideAction;
  }

  State lexComment() {
    pos_ += kLeftComment.size();
    std::size_t i = input_.find(kRightComment, pos_);
    if (i == std::string_view::npos) return errorf("unclosed comment");
    pos_ = i + kRightComment.size();
    auto [delim, trimSpace] = atRightDelim();
    if (!delim) return errorf("comment ends before closing delimiter");
    if (trimSpace) pos_ += kTrimMarkerLen;
    pos_ += kRightDelim.size();
    if (trimSpace) pos_ += leftTrimLength(rest(pos_));
    ignore();
    return State::Text;
  }

  State lexRightDelim() {
    bool trimSpace = hasRightTrimMarker(rest(pos_));
    if (trimSpace) {
      pos_ += kTrimMarkerLen;
      ignore();
    }
    pos_ += kRightDelim.size();
    emit(ItemType::RightDelim);
    if (trimSpace) {
      pos_ += leftTrimLength(rest(pos_));
      ignore();
    }
    return State::Text;
  }

  State lexInsideAction() {
    if (atRightDelim().first) {
      if (parenDepth_ == 0) return State::RightDelim;
      return errorf("unclosed left paren");
    }
    char32_t r = next();
    if (r == kEof) return errorf("unclosed action");
    if (isSpace(r)) {
      backup();  // the space may belong to " -}}"
      return State::Space;
    }
    switch (r) {
      case '=': emit(ItemType::Assign); return State::InsideAction;
      case ':':
        if (next() != '=') return errorf("expected :=");
        emit(ItemType::Declare);
        return State::InsideAction;
      case '|': emit(ItemType::Pipe); return State::InsideAction;
      case '"': return State::Quote;
      case '`': return State::RawQuote;
      case '$': return State::Variable;
      case '\'': return State::Char;
      case '(':
        emit(ItemType::LeftParen);
        ++parenDepth_;
        return State::InsideAction;
      case ')':
        emit(ItemType::RightParen);
        --parenDepth_;
        if (parenDepth_ < 0) return errorf("unexpected right paren " + runeText(r));
        return State::InsideAction;
      default: break;
    }
    if (r == '.') {
      if (pos_ < input_.size()) {
        char c = input_[pos_];
        if (c < '0' || c > '9') return State::Field;
      }
      backup();  // '.' can start a number
      return State::Number;
    }
    if (r == '+' || r == '-' || (r >= '0' && r <= '9')) {
      backup();
      return State::Number;
    }
    if (isAlphaNumeric(r)) {
      backup();
      return State::Identifier;
    }
    if (r <= gostd::unicode::MaxASCII && gostd::unicode::IsPrint(r)) {
      emit(ItemType::Char);
      return State::InsideAction;
    }
    return errorf("unrecognized character in action: " + runeText(r));
  }

  State lexSpace() {
    int numSpaces = 0;
    while (true) {
      char32_t r = peek();
      if (!isSpace(r)) break;
      next();
      ++numSpaces;
    }
    // " -}}": the space before the marker belongs to the delimiter.
    if (hasRightTrimMarker(rest(pos_ - 1)) && rest(pos_ - 1 + kTrimMarkerLen).starts_with(kRightDelim)) {
      backup();
      if (numSpaces == 1) return State::RightDelim;
    }
    emit(ItemType::Space);
    return State::InsideAction;
  }

  State lexIdentifier() {
    while (true) {
      char32_t r = next();
      if (isAlphaNumeric(r)) continue;
      backup();
      std::string_view word = input_.substr(start_, pos_ - start_);
      if (!atTerminator()) return errorf("bad character " + runeText(r));
      if (auto k = keyword(word); k && *k > ItemType::Keyword) {
        emit(*k);
      } else if (word[0] == '.') {
        emit(ItemType::Field);
      } else if (word == "true" || word == "false") {
        emit(ItemType::Bool);
      } else {
        emit(ItemType::Identifier);
      }
      return State::InsideAction;
    }
  }

  State lexVariable() {
    if (atTerminator()) {  // a lone "$"
      emit(ItemType::Variable);
      return State::InsideAction;
    }
    return lexFieldOrVariable(ItemType::Variable);
  }

  State lexFieldOrVariable(ItemType typ) {
    if (atTerminator()) {  // a lone "." or "$"
      emit(typ == ItemType::Variable ? ItemType::Variable : ItemType::Dot);
      return State::InsideAction;
    }
    char32_t r;
    while (true) {
      r = next();
      if (!isAlphaNumeric(r)) {
        backup();
        break;
      }
    }
    if (!atTerminator()) return errorf("bad character " + runeText(r));
    emit(typ);
    return State::InsideAction;
  }

  bool atTerminator() {
    char32_t r = peek();
    if (isSpace(r)) return true;
    switch (r) {
      case kEof:
      case '.':
      case ',':
      case '|':
      case ':':
      case ')':
      case '(': return true;
      default: break;
    }
    return rest(pos_).starts_with(kRightDelim);
  }

  // Up to the closing quote, skipping escaped characters.
  bool scanQuoted(char32_t quote) {
    while (true) {
      char32_t r = next();
      if (r == '\\') {
        char32_t e = next();
        if (e != kEof && e != '\n') continue;
        return false;
      }
      if (r == kEof || r == '\n') return false;
      if (r == quote) return true;
    }
  }

  State lexChar() {
    if (!scanQuoted('\'')) return errorf("unterminated character constant");
    emit(ItemType::CharConstant);
    return State::InsideAction;
  }

  State lexQuote() {
    if (!scanQuoted('"')) return errorf("unterminated quoted string");
    emit(ItemType::String);
    return State::InsideAction;
  }

  State lexRawQuote() {
    while (true) {
      char32_t r = next();
      if (r == kEof) return errorf("unterminated raw quoted string");
      if (r == '`') break;
    }
    emit(ItemType::RawString);
    return State::InsideAction;
  }

  State lexNumber() {
    if (!scanNumber()) return errorf(fmt::Sprintf("bad number syntax: %q", input_.substr(start_, pos_ - start_)));
    char32_t sign = peek();
    if (sign == '+' || sign == '-') {
      // A complex number such as 1+2i.
      if (!scanNumber() || input_[pos_ - 1] != 'i') {
        return errorf(fmt::Sprintf("bad number syntax: %q", input_.substr(start_, pos_ - start_)));
      }
      emit(ItemType::Complex);
    } else {
      emit(ItemType::Number);
    }
    return State::InsideAction;
  }

  bool scanNumber() {
    accept("+-");
    std::string_view digits = "0123456789_";
    if (accept("0")) {
      if (accept("xX")) {
        digits = "0123456789abcdefABCDEF_";
      } else if (accept("oO")) {
        digits = "01234567_";
      } else if (accept("bB")) {
        digits = "01_";
      }
    }
    acceptRun(digits);
    if (accept(".")) acceptRun(digits);
    if (digits.size() == 11 && accept("eE")) {
      accept("+-");
      acceptRun("0123456789_");
    }
    if (digits.size() == 23 && accept("pP")) {
      accept("+-");
      acceptRun("0123456789_");
    }
    accept("i");
    if (isAlphaNumeric(peek())) {
      next();
      return false;
    }
    return true;
  }

  std::string_view input_;
  std::size_t pos_ = 0;
  std::size_t start_ = 0;
  bool atEof_ = false;
  int parenDepth_ = 0;
  int line_ = 1;
  int startLine_ = 1;
  State state_ = State::Text;
  std::deque<Item> queue_;
};

// ---------------------------------------------------------------------------
// Parser

// What the trees of one Parse call share.
struct Shared {
  Lexer lex;
  std::shared_ptr<Source> src;
  ParseEnv env;
  TreeSet treeSet;
  std::optional<Error> err;
  StackGuard stack;
};

// One tree being parsed (the named template, or a define or block inside
// it), with its own lookahead, variables and range depth, as Go's Tree.
class TreeParser {
 public:
  TreeParser(Shared& shared, std::string name) : s_(shared), name_(std::move(name)) {}

  // The whole text as the named template.
  bool ParseTop() {
    if (!parse()) return false;
    return add();
  }

 private:
  const Source* src() const { return s_.src.get(); }
  bool failed() const { return s_.err.has_value(); }

  // Records "template: NAME:LINE: message" with the line of the last token
  // read from the lexer; returns false for the caller to pass on.
  bool errorf(const std::string& message) {
    if (!s_.err) {
      s_.err = Error("template: " + s_.src->parseName + ":" + std::to_string(token_[0].line) + ": " + message);
    }
    return false;
  }

  bool tooDeep() {
    if (!s_.stack.Exhausted()) return false;
    return !errorf("stack exhausted: template nested too deeply");
  }

  Item& next() {
    if (peekCount_ > 0) {
      --peekCount_;
    } else {
      token_[0] = s_.lex.NextItem();
    }
    return token_[peekCount_];
  }
  void backup() { ++peekCount_; }
  void backup2(const Item& t1) {
    token_[1] = t1;
    peekCount_ = 2;
  }
  void backup3(const Item& t2, const Item& t1) {
    token_[1] = t1;
    token_[2] = t2;
    peekCount_ = 3;
  }
  const Item& peek() {
    if (peekCount_ > 0) return token_[peekCount_ - 1];
    peekCount_ = 1;
    token_[0] = s_.lex.NextItem();
    return token_[0];
  }
  Item nextNonSpace() {
    while (true) {
      Item& t = next();
      if (t.type != ItemType::Space) return t;
    }
  }
  Item peekNonSpace() {
    Item t = nextNonSpace();
    backup();
    return t;
  }

  bool unexpected(const Item& token, std::string_view context) {
    if (token.type == ItemType::Error) {
      std::string extra;
      if (actionLine_ != 0 && actionLine_ != token.line) {
        extra = " in action started at " + s_.src->parseName + ":" + std::to_string(actionLine_);
        if (token.message.ends_with(" action")) extra = extra.substr(std::string_view(" in action").size());
      }
      return errorf(token.message + extra);
    }
    return errorf("unexpected " + token.String() + " in " + std::string(context));
  }

  std::optional<Item> expect(ItemType expected, std::string_view context) {
    Item token = nextNonSpace();
    if (token.type != expected) {
      unexpected(token, context);
      return std::nullopt;
    }
    return token;
  }

  bool hasFunction(std::string_view name) const {
    return (s_.env.funcs != nullptr && s_.env.funcs->Find(name) != nullptr) ||
           (s_.env.builtins != nullptr && s_.env.builtins->Find(name) != nullptr);
  }

  // Adds the finished tree to the set of this parse: an empty tree never
  // replaces a non-empty one; two non-empty ones are an error.
  bool add() {
    auto it = s_.treeSet.find(name_);
    if (it == s_.treeSet.end() || IsEmptyTree(it->second->root.get())) {
      auto tree = std::make_shared<Tree>();
      tree->name = name_;
      tree->src = s_.src;
      tree->root = std::move(root_);
      s_.treeSet.insert_or_assign(name_, std::move(tree));
      return true;
    }
    if (!IsEmptyTree(root_.get())) {
      return errorf("template: multiple definition of template " + gostd::strconv::Quote(name_));
    }
    return true;
  }

  bool parse() {
    root_ = std::make_unique<ListNode>(peek().pos, src());
    while (peek().type != ItemType::Eof) {
      if (failed()) return false;
      if (peek().type == ItemType::LeftDelim) {
        Item delim = next();
        if (nextNonSpace().type == ItemType::Define) {
          TreeParser def(s_, "definition");
          if (!def.parseDefinition()) return false;
          continue;
        }
        backup2(delim);
      }
      NodePtr n = textOrAction();
      if (!n) return false;
      if (n->type == NodeType::End || n->type == NodeType::Else) return errorf("unexpected " + NodeString(*n));
      root_->nodes.push_back(std::move(n));
    }
    return !failed();
  }

  bool parseDefinition() {
    constexpr std::string_view kContext = "define clause";
    Item name = nextNonSpace();
    if (name.type != ItemType::String && name.type != ItemType::RawString) return unexpected(name, kContext);
    Result<std::string> unquoted = gostd::strconv::Unquote(name.val);
    if (!unquoted.ok()) return errorf(unquoted.error().message());
    name_ = std::move(unquoted).value();
    if (!expect(ItemType::RightDelim, kContext)) return false;
    NodePtr end;
    root_ = itemList(end);
    if (!root_) return false;
    if (end->type != NodeType::End) return errorf("unexpected " + NodeString(*end) + " in " + std::string(kContext));
    return add();
  }

  // Nodes up to an {{end}} or {{else}}, which comes back in end.
  std::unique_ptr<ListNode> itemList(NodePtr& end) {
    if (tooDeep()) return nullptr;
    auto list = std::make_unique<ListNode>(peekNonSpace().pos, src());
    while (peekNonSpace().type != ItemType::Eof) {
      NodePtr n = textOrAction();
      if (!n) return nullptr;
      if (n->type == NodeType::End || n->type == NodeType::Else) {
        end = std::move(n);
        return list;
      }
      list->nodes.push_back(std::move(n));
    }
    errorf("unexpected EOF");
    return nullptr;
  }

  NodePtr textOrAction() {
    Item token = nextNonSpace();
    switch (token.type) {
      case ItemType::Text: return std::make_unique<TextNode>(token.pos, src(), token.val);
      case ItemType::LeftDelim: {
        actionLine_ = token.line;
        NodePtr n = action();
        actionLine_ = 0;
        return n;
      }
      case ItemType::Comment: return std::make_unique<CommentNode>(token.pos, src(), token.val);
      default: unexpected(token, "input"); return nullptr;
    }
  }

  NodePtr action() {
    Item token = nextNonSpace();
    switch (token.type) {
      case ItemType::Block: return blockControl();
      case ItemType::Break: return loopControl(NodeType::Break, token, "{{break}}");
      case ItemType::Continue: return loopControl(NodeType::Continue, token, "{{continue}}");
      case ItemType::Else: return elseControl();
      case ItemType::End: return endControl();
      case ItemType::If: return branchControl(NodeType::If, true, "if");
      case ItemType::Range: return branchControl(NodeType::Range, false, "range");
      case ItemType::Template: return templateControl();
      case ItemType::With: return branchControl(NodeType::With, false, "with");
      default: break;
    }
    backup();
    Item first = peek();
    auto pipe = pipeline("command", ItemType::RightDelim);
    if (!pipe) return nullptr;
    return std::make_unique<ActionNode>(first.pos, src(), first.line, std::move(pipe));
  }

  NodePtr loopControl(NodeType type, const Item& keywordToken, std::string_view context) {
    Item token = nextNonSpace();
    if (token.type != ItemType::RightDelim) {
      unexpected(token, context);
      return nullptr;
    }
    if (rangeDepth_ == 0) {
      errorf(std::string(context) + " outside {{range}}");
      return nullptr;
    }
    return std::make_unique<PlainNode>(type, keywordToken.pos, src());
  }

  std::unique_ptr<PipeNode> pipeline(std::string_view context, ItemType end) {
    if (tooDeep()) return nullptr;
    Item first = peekNonSpace();
    auto pipe = std::make_unique<PipeNode>(first.pos, src(), first.line);
    // Declarations: "$x :=", "$x =", and for range "$i, $x :=".
    while (true) {
      Item v = peekNonSpace();
      if (v.type != ItemType::Variable) break;
      next();
      Item tokenAfterVariable = peek();
      Item following = peekNonSpace();
      if (following.type == ItemType::Assign || following.type == ItemType::Declare) {
        pipe->isAssign = following.type == ItemType::Assign;
        nextNonSpace();
        pipe->decl.push_back(newVariable(v.pos, v.val));
        vars_.emplace_back(v.val);
        break;
      }
      if (following.type == ItemType::Char && following.val == ",") {
        nextNonSpace();
        pipe->decl.push_back(newVariable(v.pos, v.val));
        vars_.emplace_back(v.val);
        if (context == "range" && pipe->decl.size() < 2) {
          ItemType t = peekNonSpace().type;
          if (t == ItemType::Variable || t == ItemType::RightDelim || t == ItemType::RightParen) continue;
          errorf("range can only initialize variables");
          return nullptr;
        }
        errorf("too many declarations in " + std::string(context));
        return nullptr;
      }
      if (tokenAfterVariable.type == ItemType::Space) {
        backup3(v, tokenAfterVariable);
      } else {
        backup2(v);
      }
      break;
    }
    while (true) {
      Item token = nextNonSpace();
      if (token.type == end) {
        if (!checkPipeline(*pipe, context)) return nullptr;
        return pipe;
      }
      switch (token.type) {
        case ItemType::Bool:
        case ItemType::CharConstant:
        case ItemType::Complex:
        case ItemType::Dot:
        case ItemType::Field:
        case ItemType::Identifier:
        case ItemType::Number:
        case ItemType::Nil:
        case ItemType::RawString:
        case ItemType::String:
        case ItemType::Variable:
        case ItemType::LeftParen: {
          backup();
          auto cmd = command();
          if (!cmd) return nullptr;
          pipe->cmds.push_back(std::move(cmd));
          break;
        }
        default: unexpected(token, context); return nullptr;
      }
    }
  }

  bool checkPipeline(const PipeNode& pipe, std::string_view context) {
    if (pipe.cmds.empty()) return errorf("missing value for " + std::string(context));
    for (std::size_t i = 1; i < pipe.cmds.size(); ++i) {
      switch (pipe.cmds[i]->args[0]->type) {
        case NodeType::Bool:
        case NodeType::Dot:
        case NodeType::Nil:
        case NodeType::Number:
        case NodeType::String: return errorf("non executable command in pipeline stage " + std::to_string(i + 1));
        default: break;
      }
    }
    return true;
  }

  // if, range and with: the pipeline, the body, an optional else (for if,
  // "else if" nests another if) and the end. Variables declared inside go
  // out of scope at the end.
  NodePtr branchControl(NodeType type, bool allowElseIf, std::string_view context) {
    std::size_t varMark = vars_.size();
    auto node = branch(type, allowElseIf, context);
    vars_.resize(varMark);
    return node;
  }

  std::unique_ptr<BranchNode> branch(NodeType type, bool allowElseIf, std::string_view context) {
    auto pipe = pipeline(context, ItemType::RightDelim);
    if (!pipe) return nullptr;
    if (type == NodeType::Range) ++rangeDepth_;
    NodePtr next;
    auto list = itemList(next);
    if (type == NodeType::Range) --rangeDepth_;
    if (!list) return nullptr;
    std::unique_ptr<ListNode> elseList;
    if (next->type == NodeType::Else) {
      if (allowElseIf && peek().type == ItemType::If) {
        this->next();  // the "if"
        elseList = std::make_unique<ListNode>(next->pos, src());
        NodePtr elseIf = branchControl(NodeType::If, true, "if");
        if (!elseIf) return nullptr;
        elseList->nodes.push_back(std::move(elseIf));
      } else {
        NodePtr end;
        elseList = itemList(end);
        if (!elseList) return nullptr;
        if (end->type != NodeType::End) {
          errorf("expected end; found " + NodeString(*end));
          return nullptr;
        }
      }
    }
    auto node = std::make_unique<BranchNode>(type, pipe->pos, src(), pipe->line);
    node->pipe = std::move(pipe);
    node->list = std::move(list);
    node->elseList = std::move(elseList);
    return node;
  }

  NodePtr endControl() {
    auto token = expect(ItemType::RightDelim, "end");
    if (!token) return nullptr;
    return std::make_unique<PlainNode>(NodeType::End, token->pos, src());
  }

  NodePtr elseControl() {
    Item p = peekNonSpace();
    if (p.type == ItemType::If) return std::make_unique<PlainNode>(NodeType::Else, p.pos, src());
    auto token = expect(ItemType::RightDelim, "else");
    if (!token) return nullptr;
    return std::make_unique<PlainNode>(NodeType::Else, token->pos, src());
  }

  std::optional<std::string> parseTemplateName(const Item& token, std::string_view context) {
    if (token.type == ItemType::String || token.type == ItemType::RawString) {
      Result<std::string> s = gostd::strconv::Unquote(token.val);
      if (!s.ok()) {
        errorf(s.error().message());
        return std::nullopt;
      }
      return std::move(s).value();
    }
    unexpected(token, context);
    return std::nullopt;
  }

  NodePtr blockControl() {
    constexpr std::string_view kContext = "block clause";
    Item token = nextNonSpace();
    auto name = parseTemplateName(token, kContext);
    if (!name) return nullptr;
    auto pipe = pipeline(kContext, ItemType::RightDelim);
    if (!pipe) return nullptr;
    TreeParser block(s_, *name);
    NodePtr end;
    block.root_ = block.itemList(end);
    if (!block.root_) return nullptr;
    if (end->type != NodeType::End) {
      errorf("unexpected " + NodeString(*end) + " in " + std::string(kContext));
      return nullptr;
    }
    if (!block.add()) return nullptr;
    return std::make_unique<TemplateNode>(token.pos, src(), token.line, std::move(*name), std::move(pipe));
  }

  NodePtr templateControl() {
    constexpr std::string_view kContext = "template clause";
    Item token = nextNonSpace();
    auto name = parseTemplateName(token, kContext);
    if (!name) return nullptr;
    std::unique_ptr<PipeNode> pipe;
    if (nextNonSpace().type != ItemType::RightDelim) {
      backup();
      pipe = pipeline(kContext, ItemType::RightDelim);
      if (!pipe) return nullptr;
    }
    return std::make_unique<TemplateNode>(token.pos, src(), token.line, std::move(*name), std::move(pipe));
  }

  std::unique_ptr<CommandNode> command() {
    auto cmd = std::make_unique<CommandNode>(peekNonSpace().pos, src());
    while (true) {
      peekNonSpace();  // skips leading spaces
      NodePtr op = operand();
      if (failed()) return nullptr;
      if (op) cmd->args.push_back(std::move(op));
      Item& token = next();
      if (token.type == ItemType::Space) continue;
      if (token.type == ItemType::RightDelim || token.type == ItemType::RightParen) {
        backup();
      } else if (token.type != ItemType::Pipe) {
        unexpected(token, "operand");
        return nullptr;
      }
      break;
    }
    if (cmd->args.empty()) {
      errorf("empty command");
      return nullptr;
    }
    return cmd;
  }

  NodePtr operand() {
    NodePtr node = term();
    if (!node) return nullptr;
    if (peek().type == ItemType::Field) {
      auto chain = std::make_unique<ChainNode>(peek().pos, src(), nullptr);
      while (peek().type == ItemType::Field) chain->field.emplace_back(next().val.substr(1));
      switch (node->type) {
        case NodeType::Field: {
          auto* f = static_cast<FieldNode*>(node.get());
          std::vector<std::string> ident = std::move(f->ident);
          for (auto& x : chain->field) ident.push_back(std::move(x));
          return std::make_unique<FieldNode>(chain->pos, src(), std::move(ident));
        }
        case NodeType::Variable: {
          auto* v = static_cast<VariableNode*>(node.get());
          std::vector<std::string> ident = std::move(v->ident);
          for (auto& x : chain->field) ident.push_back(std::move(x));
          return std::make_unique<VariableNode>(chain->pos, src(), std::move(ident));
        }
        case NodeType::Bool:
        case NodeType::String:
        case NodeType::Number:
        case NodeType::Nil:
        case NodeType::Dot:
          errorf("unexpected . after term " + gostd::strconv::Quote(NodeString(*node)));
          return nullptr;
        default: chain->node = std::move(node); return chain;
      }
    }
    return node;
  }

  NodePtr term() {
    Item token = nextNonSpace();
    switch (token.type) {
      case ItemType::Identifier:
        if (!hasFunction(token.val)) {
          errorf("function " + gostd::strconv::Quote(token.val) + " not defined");
          return nullptr;
        }
        return std::make_unique<IdentifierNode>(token.pos, src(), token.val);
      case ItemType::Dot: return std::make_unique<PlainNode>(NodeType::Dot, token.pos, src());
      case ItemType::Nil: return std::make_unique<PlainNode>(NodeType::Nil, token.pos, src());
      case ItemType::Variable: return useVar(token.pos, token.val);
      case ItemType::Field: {
        std::vector<std::string> ident;
        for (auto part : gostd::strings::Split(token.val.substr(1), ".")) ident.emplace_back(part);
        return std::make_unique<FieldNode>(token.pos, src(), std::move(ident));
      }
      case ItemType::Bool: return std::make_unique<BoolNode>(token.pos, src(), token.val == "true");
      case ItemType::CharConstant:
      case ItemType::Complex:
      case ItemType::Number: return newNumber(token);
      case ItemType::LeftParen: return pipeline("parenthesized pipeline", ItemType::RightParen);
      case ItemType::String:
      case ItemType::RawString: {
        Result<std::string> s = gostd::strconv::Unquote(token.val);
        if (!s.ok()) {
          errorf(s.error().message());
          return nullptr;
        }
        return std::make_unique<StringNode>(token.pos, src(), token.val, std::move(s).value());
      }
      default: break;
    }
    backup();
    return nullptr;
  }

  std::unique_ptr<VariableNode> newVariable(std::size_t pos, std::string_view text) {
    std::vector<std::string> ident;
    for (auto part : gostd::strings::Split(text, ".")) ident.emplace_back(part);
    return std::make_unique<VariableNode>(pos, src(), std::move(ident));
  }

  NodePtr useVar(std::size_t pos, std::string_view name) {
    auto v = newVariable(pos, name);
    for (const auto& known : vars_) {
      if (known == v->ident[0]) return v;
    }
    errorf("undefined variable " + gostd::strconv::Quote(v->ident[0]));
    return nullptr;
  }

  NodePtr newNumber(const Item& token) {
    std::string_view text = token.val;
    auto n = std::make_unique<NumberNode>(token.pos, src(), text);
    if (token.type == ItemType::CharConstant) {
      auto r = unquoteRune(text);
      if (!r) return nullptr;
      n->isInt = n->isUint = n->isFloat = true;
      n->int64 = static_cast<std::int64_t>(*r);
      n->uint64 = *r;
      n->float64 = static_cast<double>(*r);
      return n;
    }
    // Complex numbers (1+2i, 3i) have no counterpart among the values.
    if (token.type == ItemType::Complex ||
        (!text.empty() && text.back() == 'i' && gostd::strconv::ParseFloat(text.substr(0, text.size() - 1), 64).ok())) {
      errorf("complex number constants are not supported: " + gostd::strconv::Quote(text));
      return nullptr;
    }
    Result<std::uint64_t> u = gostd::strconv::ParseUint(text, 0, 64);
    if (u.ok()) {
      n->isUint = true;
      n->uint64 = *u;
    }
    Result<std::int64_t> i = gostd::strconv::ParseInt(text, 0, 64);
    if (i.ok()) {
      n->isInt = true;
      n->int64 = *i;
      if (*i == 0) {
        n->isUint = true;  // -0
        n->uint64 = u.ok() ? *u : 0;
      }
    }
    if (n->isInt) {
      n->isFloat = true;
      n->float64 = static_cast<double>(n->int64);
    } else if (n->isUint) {
      n->isFloat = true;
      n->float64 = static_cast<double>(n->uint64);
    } else {
      Result<double> f = gostd::strconv::ParseFloat(text, 64);
      if (f.ok()) {
        if (text.find_first_of(".eEpP") == std::string_view::npos) {
          errorf("integer overflow: " + gostd::strconv::Quote(text));
          return nullptr;
        }
        double v = *f;
        n->isFloat = true;
        n->float64 = v;
        // Integral floats are integers too, where the value converts back.
        if (v >= -9223372036854775808.0 && v < 9223372036854775808.0 &&
            static_cast<double>(static_cast<std::int64_t>(v)) == v) {
          n->isInt = true;
          n->int64 = static_cast<std::int64_t>(v);
        }
        if (v > -1.0 && v < 18446744073709551616.0 && static_cast<double>(static_cast<std::uint64_t>(v)) == v) {
          n->isUint = true;
          n->uint64 = static_cast<std::uint64_t>(v);
        }
      }
    }
    if (!n->isInt && !n->isUint && !n->isFloat) {
      errorf("illegal number syntax: " + gostd::strconv::Quote(text));
      return nullptr;
    }
    return n;
  }

  // The value of a character constant such as 'a' or '\n' (Go's
  // UnquoteChar on what follows the opening quote).
  std::optional<char32_t> unquoteRune(std::string_view text) {
    std::string_view body = text.substr(1);
    // The first character or escape sequence.
    std::size_t len = 0;
    bool escaped = false;
    if (body.empty()) {
      errorf(std::string(gostd::strconv::ErrSyntax));
      return std::nullopt;
    }
    if (body[0] == '\\' && body.size() >= 2) {
      escaped = true;
      char c = body[1];
      if (c == 'x') {
        len = 4;
      } else if (c == 'u') {
        len = 6;
      } else if (c == 'U') {
        len = 10;
      } else if (c >= '0' && c <= '7') {
        len = 4;
      } else {
        len = 2;
      }
    } else if (body[0] == '\\') {
      len = 1;
    } else {
      len = static_cast<std::size_t>(gostd::utf8::DecodeRune(body).size);
    }
    len = std::min(len, body.size());
    std::string_view unit = body.substr(0, len);
    if (!escaped && unit == "'") {
      errorf(std::string(gostd::strconv::ErrSyntax));
      return std::nullopt;
    }
    Result<std::string> decoded = gostd::strconv::Unquote("'" + std::string(unit) + "'");
    if (!decoded.ok()) {
      errorf(decoded.error().message());
      return std::nullopt;
    }
    if (body.substr(len) != "'") {
      errorf("malformed character constant: " + std::string(text));
      return std::nullopt;
    }
    const std::string& bytes = *decoded;
    // \x and octal escapes stand for one byte; the rest for a rune.
    if (escaped && (unit[1] == 'x' || (unit[1] >= '0' && unit[1] <= '7'))) {
      return static_cast<char32_t>(static_cast<unsigned char>(bytes[0]));
    }
    return gostd::utf8::DecodeRune(bytes).rune;
  }

  Shared& s_;
  std::string name_;
  std::unique_ptr<ListNode> root_;
  std::array<Item, 3> token_;
  int peekCount_ = 0;
  std::vector<std::string> vars_{"$"};
  int actionLine_ = 0;
  int rangeDepth_ = 0;
};

}  // namespace

Result<TreeSet> ParseText(std::string_view name, std::string_view text, const ParseEnv& env) {
  auto src = std::make_shared<Source>();
  src->parseName = std::string(name);
  src->text = std::string(text);
  Shared shared{Lexer(src->text), src, env, {}, std::nullopt, StackGuard::ForCurrentThread()};
  TreeParser top(shared, std::string(name));
  if (!top.ParseTop() || shared.err) {
    if (shared.err) return *shared.err;
    return Error("template: " + src->parseName + ": parse failed");
  }
  return std::move(shared.treeSet);
}

// ---------------------------------------------------------------------------
// Printing nodes back

namespace {

void writeJoined(std::string& out, const std::vector<std::string>& parts, bool leadingDot) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (leadingDot || i > 0) out += '.';
    out += parts[i];
  }
}

void writePipe(std::string& out, const PipeNode& p) {
  if (!p.decl.empty()) {
    for (std::size_t i = 0; i < p.decl.size(); ++i) {
      if (i > 0) out += ", ";
      WriteNode(out, *p.decl[i]);
    }
    out += " := ";
  }
  for (std::size_t i = 0; i < p.cmds.size(); ++i) {
    if (i > 0) out += " | ";
    WriteNode(out, *p.cmds[i]);
  }
}

}  // namespace

void WriteNode(std::string& out, const Node& node) {
  switch (node.type) {
    case NodeType::Text: out += static_cast<const TextNode&>(node).text; break;
    case NodeType::Comment:
      out += "{{";
      out += static_cast<const CommentNode&>(node).text;
      out += "}}";
      break;
    case NodeType::List:
      for (const auto& n : static_cast<const ListNode&>(node).nodes) WriteNode(out, *n);
      break;
    case NodeType::Pipe: writePipe(out, static_cast<const PipeNode&>(node)); break;
    case NodeType::Action:
      out += "{{";
      writePipe(out, *static_cast<const ActionNode&>(node).pipe);
      out += "}}";
      break;
    case NodeType::Command: {
      const auto& c = static_cast<const CommandNode&>(node);
      for (std::size_t i = 0; i < c.args.size(); ++i) {
        if (i > 0) out += ' ';
        if (c.args[i]->type == NodeType::Pipe) {
          out += '(';
          WriteNode(out, *c.args[i]);
          out += ')';
        } else {
          WriteNode(out, *c.args[i]);
        }
      }
      break;
    }
    case NodeType::Identifier: out += static_cast<const IdentifierNode&>(node).ident; break;
    case NodeType::Variable: writeJoined(out, static_cast<const VariableNode&>(node).ident, false); break;
    case NodeType::Field: writeJoined(out, static_cast<const FieldNode&>(node).ident, true); break;
    case NodeType::Chain: {
      const auto& c = static_cast<const ChainNode&>(node);
      if (c.node->type == NodeType::Pipe) {
        out += '(';
        WriteNode(out, *c.node);
        out += ')';
      } else {
        WriteNode(out, *c.node);
      }
      writeJoined(out, c.field, true);
      break;
    }
    case NodeType::Dot: out += '.'; break;
    case NodeType::Nil: out += "nil"; break;
    case NodeType::Bool: out += static_cast<const BoolNode&>(node).value ? "true" : "false"; break;
    case NodeType::Number: out += static_cast<const NumberNode&>(node).text; break;
    case NodeType::String: out += static_cast<const StringNode&>(node).quoted; break;
    case NodeType::End: out += "{{end}}"; break;
    case NodeType::Else: out += "{{else}}"; break;
    case NodeType::Break: out += "{{break}}"; break;
    case NodeType::Continue: out += "{{continue}}"; break;
    case NodeType::If:
    case NodeType::Range:
    case NodeType::With: {
      const auto& b = static_cast<const BranchNode&>(node);
      out += "{{";
      out += node.type == NodeType::If ? "if" : node.type == NodeType::Range ? "range" : "with";
      out += ' ';
      writePipe(out, *b.pipe);
      out += "}}";
      WriteNode(out, *b.list);
      if (b.elseList) {
        out += "{{else}}";
        WriteNode(out, *b.elseList);
      }
      out += "{{end}}";
      break;
    }
    case NodeType::Template: {
      const auto& t = static_cast<const TemplateNode&>(node);
      out += "{{template ";
      out += gostd::strconv::Quote(t.name);
      if (t.pipe) {
        out += ' ';
        writePipe(out, *t.pipe);
      }
      out += "}}";
      break;
    }
  }
}

std::string NodeString(const Node& node) {
  std::string out;
  WriteNode(out, node);
  return out;
}

bool IsEmptyTree(const Node* node) {
  if (node == nullptr) return true;
  switch (node->type) {
    case NodeType::Comment: return true;
    case NodeType::List:
      for (const auto& n : static_cast<const ListNode*>(node)->nodes) {
        if (!IsEmptyTree(n.get())) return false;
      }
      return true;
    case NodeType::Text: return gostd::strings::TrimSpace(static_cast<const TextNode*>(node)->text).empty();
    default: return false;
  }
}

}  // namespace zuziradi::tmpl::detail
