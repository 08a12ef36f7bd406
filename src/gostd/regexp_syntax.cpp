// Go's regexp parser, step by step: the same scanning order (so the same
// first error), the same parse stack (which decides what a repetition
// applies to and when a ")" is unexpected), the same tree simplifications
// while parsing (merged literals, single-character alternations turned into
// classes, common prefixes factored out of alternations) and the same
// limits on repetition, nesting and size. The simplifications matter for
// matching too: Go 1.19 compares literals without their case folding when
// factoring alternations, so "A|(?i:a)." matches only "A" there.
#include "gostd/regexp_syntax.hpp"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>

#include "gostd/unicode.hpp"
#include "gostd/utf8.hpp"

namespace zuziradi::gostd::regexp::syntax {
namespace {

constexpr std::string_view kInvalidCharRange = "invalid character class range";
constexpr std::string_view kInvalidEscape = "invalid escape sequence";
constexpr std::string_view kInvalidNamedCapture = "invalid named capture";
constexpr std::string_view kInvalidPerlOp = "invalid or unsupported Perl syntax";
constexpr std::string_view kInvalidRepeatOp = "invalid nested repetition operator";
constexpr std::string_view kInvalidRepeatSize = "invalid repeat count";
constexpr std::string_view kInvalidUTF8 = "invalid UTF-8";
constexpr std::string_view kMissingBracket = "missing closing ]";
constexpr std::string_view kMissingParen = "missing closing )";
constexpr std::string_view kMissingRepeatArgument = "missing argument to repetition operator";
constexpr std::string_view kTrailingBackslash = "trailing backslash at end of expression";
constexpr std::string_view kUnexpectedParen = "unexpected )";
constexpr std::string_view kNestingDepth = "expression nests too deeply";

// Go's limits: tree height, program size in instructions (128 MB of
// 40-byte instructions), runes held by classes (128 MB of 4-byte runes) and
// the count of a repetition, nested ones multiplied.
constexpr int kMaxHeight = 1000;
constexpr std::int64_t kMaxSize = (std::int64_t{128} << 20) / 40;
constexpr std::int64_t kMaxRunes = (std::int64_t{128} << 20) / 4;
constexpr int kMaxRepeat = 1000;

using Rune = std::int32_t;
// A literal's runes, or a class as (lo, hi) pairs.
using Runes = std::vector<Rune>;

constexpr Rune kMaxRune = 0x10FFFF;
// The runes case folding can reach.
constexpr Rune kMinFold = 0x41;
constexpr Rune kMaxFold = 0x1E943;

Rune SimpleFold(Rune r) { return static_cast<Rune>(unicode::SimpleFold(static_cast<char32_t>(r))); }

// ---------------------------------------------------------------------------
// Character classes, built as Go builds them.

// Adds [lo, hi], widening one of the last two ranges when it overlaps or
// touches them (which keeps folded alphabets compact).
void AppendRange(Runes& r, Rune lo, Rune hi) {
  const std::size_t n = r.size();
  for (std::size_t i = 2; i <= 4; i += 2) {
    if (n >= i) {
      Rune& rlo = r[n - i];
      Rune& rhi = r[n - i + 1];
      if (lo <= rhi + 1 && rlo <= hi + 1) {
        rlo = std::min(rlo, lo);
        rhi = std::max(rhi, hi);
        return;
      }
    }
  }
  r.push_back(lo);
  r.push_back(hi);
}

// Adds [lo, hi] and every rune in the case-folding orbit of one of them.
void AppendFoldedRange(Runes& r, Rune lo, Rune hi) {
  if (lo <= kMinFold && hi >= kMaxFold) return AppendRange(r, lo, hi);
  if (hi < kMinFold || lo > kMaxFold) return AppendRange(r, lo, hi);
  if (lo < kMinFold) {
    AppendRange(r, lo, kMinFold - 1);
    lo = kMinFold;
  }
  if (hi > kMaxFold) {
    AppendRange(r, kMaxFold + 1, hi);
    hi = kMaxFold;
  }
  for (Rune c = lo; c <= hi; ++c) {
    AppendRange(r, c, c);
    for (Rune f = SimpleFold(c); f != c; f = SimpleFold(f)) AppendRange(r, f, f);
  }
}

void AppendClass(Runes& r, const Runes& x) {
  for (std::size_t i = 0; i < x.size(); i += 2) AppendRange(r, x[i], x[i + 1]);
}

void AppendFoldedClass(Runes& r, const Runes& x) {
  for (std::size_t i = 0; i < x.size(); i += 2) AppendFoldedRange(r, x[i], x[i + 1]);
}

// Adds the complement of the clean class x.
void AppendNegatedClass(Runes& r, const Runes& x) {
  Rune next = 0;
  for (std::size_t i = 0; i < x.size(); i += 2) {
    if (next <= x[i] - 1) AppendRange(r, next, x[i] - 1);
    next = x[i + 1] + 1;
  }
  if (next <= kMaxRune) AppendRange(r, next, kMaxRune);
}

// Sorts the ranges and merges the ones that overlap or touch.
void CleanClass(Runes& r) {
  std::vector<std::pair<Rune, Rune>> ranges;
  ranges.reserve(r.size() / 2);
  for (std::size_t i = 0; i < r.size(); i += 2) ranges.emplace_back(r[i], r[i + 1]);
  std::sort(ranges.begin(), ranges.end(),
            [](const auto& a, const auto& b) { return a.first != b.first ? a.first < b.first : a.second > b.second; });
  r.clear();
  for (const auto& [lo, hi] : ranges) {
    if (!r.empty() && lo <= r.back() + 1) {
      r.back() = std::max(r.back(), hi);
    } else {
      r.push_back(lo);
      r.push_back(hi);
    }
  }
}

// The complement of the clean class r.
void NegateClass(Runes& r) {
  Runes out;
  Rune next = 0;
  for (std::size_t i = 0; i < r.size(); i += 2) {
    if (next <= r[i] - 1) {
      out.push_back(next);
      out.push_back(r[i] - 1);
    }
    next = r[i + 1] + 1;
  }
  if (next <= kMaxRune) {
    out.push_back(next);
    out.push_back(kMaxRune);
  }
  r = std::move(out);
}

// The smallest rune of r's folding orbit: the form a case-folded literal
// is stored in.
Rune MinFoldRune(Rune r) {
  if (r < kMinFold || r > kMaxFold) return r;
  Rune min = r;
  for (Rune f = SimpleFold(r); f != r; f = SimpleFold(f)) min = std::min(min, f);
  return min;
}

// Perl and POSIX classes: ASCII ranges and whether the name negates them.
struct Group {
  std::string name;
  bool negated;
  Runes ranges;
};

// Each class under its name and its negated name.
std::vector<Group> Groups(const std::vector<std::tuple<std::string, std::string, Runes>>& base) {
  std::vector<Group> out;
  for (const auto& [name, negatedName, ranges] : base) {
    out.push_back({name, false, ranges});
    out.push_back({negatedName, true, ranges});
  }
  return out;
}

const std::vector<Group>& PerlGroups() {
  static const std::vector<Group> groups = Groups({
      {"\\d", "\\D", {'0', '9'}},
      {"\\s", "\\S", {'\t', '\n', '\f', '\r', ' ', ' '}},
      {"\\w", "\\W", {'0', '9', 'A', 'Z', '_', '_', 'a', 'z'}},
  });
  return groups;
}

const std::vector<Group>& PosixGroups() {
  static const std::vector<Group> groups = Groups({
      {"[:alnum:]", "[:^alnum:]", {'0', '9', 'A', 'Z', 'a', 'z'}},
      {"[:alpha:]", "[:^alpha:]", {'A', 'Z', 'a', 'z'}},
      {"[:ascii:]", "[:^ascii:]", {0, 0x7F}},
      {"[:blank:]", "[:^blank:]", {'\t', '\t', ' ', ' '}},
      {"[:cntrl:]", "[:^cntrl:]", {0, 0x1F, 0x7F, 0x7F}},
      {"[:digit:]", "[:^digit:]", {'0', '9'}},
      {"[:graph:]", "[:^graph:]", {'!', '~'}},
      {"[:lower:]", "[:^lower:]", {'a', 'z'}},
      {"[:print:]", "[:^print:]", {' ', '~'}},
      {"[:punct:]", "[:^punct:]", {'!', '/', ':', '@', '[', '`', '{', '~'}},
      {"[:space:]", "[:^space:]", {'\t', '\r', ' ', ' '}},
      {"[:upper:]", "[:^upper:]", {'A', 'Z'}},
      {"[:word:]", "[:^word:]", {'0', '9', 'A', 'Z', '_', '_', 'a', 'z'}},
      {"[:xdigit:]", "[:^xdigit:]", {'0', '9', 'A', 'F', 'a', 'f'}},
  });
  return groups;
}

const Group* FindGroup(const std::vector<Group>& groups, std::string_view name) {
  for (const Group& g : groups) {
    if (g.name == name) return &g;
  }
  return nullptr;
}

// The runes of a table \p names ("Any", a general category or a script),
// clean, and with fold the runes case folding adds; nullptr for an
// unknown name.
const Runes* UnicodeTable(std::string_view name, bool fold) {
  static std::mutex mu;
  static std::map<std::string, Runes, std::less<>> cache[2];
  std::lock_guard<std::mutex> lock(mu);
  auto& entries = cache[fold ? 1 : 0];
  if (auto it = entries.find(name); it != entries.end()) return &it->second;

  Runes plain;
  if (name == "Any") {
    plain = {0, kMaxRune};
  } else {
    const auto table = unicode::NamedTable(name);
    if (!table) return nullptr;
    // Already sorted and merged, so clean.
    for (const unicode::Range& range : *table) {
      plain.push_back(static_cast<Rune>(range.lo));
      plain.push_back(static_cast<Rune>(range.hi));
    }
  }
  if (fold) {
    Runes folded;
    AppendFoldedClass(folded, plain);
    CleanClass(folded);
    plain = std::move(folded);
  }
  return &entries.emplace(std::string(name), std::move(plain)).first->second;
}

// ---------------------------------------------------------------------------
// Scanning.

bool IsAlnum(Rune c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int Unhex(Rune c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The first error ends the parse: Parser::Fail records it, and every step
// returns at once when one it called has failed.
struct Failure {
  std::string_view code;
  std::string fragment;
};

// What Fail returns: the empty value of whatever the failing step returns
// (false for the steps that only tell whether the parse goes on). Callers
// see the failure and pass it up without using the value.
struct Stopped {
  template <class T>
  operator T() const {
    return T{};
  }
};

// The prefix of `from` that ends where its suffix `rest` begins.
std::string_view Upto(std::string_view from, std::string_view rest) {
  return from.substr(0, from.size() - rest.size());
}

struct Next {
  Rune rune;
  std::string_view rest;
};

// ---------------------------------------------------------------------------
// The tree.

// Parse flags that vary within a pattern (Go's ClassNL, PerlX and
// UnicodeGroups are always on).
constexpr unsigned kFoldCase = 1, kDotNL = 2, kOneLine = 4, kNonGreedy = 8;

// In Go's order, which merging classes relies on.
enum class Op : std::uint8_t {
  NoMatch,
  EmptyMatch,
  Literal,
  CharClass,
  AnyCharNotNL,
  AnyChar,
  BeginLine,
  EndLine,
  BeginText,
  EndText,
  WordBoundary,
  NoWordBoundary,
  Capture,
  Star,
  Plus,
  Quest,
  Repeat,
  Concat,
  Alternate,
  // Markers that only live on the parse stack.
  LeftParen,
  VerticalBar,
};

struct Node {
  Op op = Op::EmptyMatch;
  unsigned flags = 0;
  int min = 0, max = 0;  // Repeat
  int cap = 0;           // Capture, LeftParen
  std::string name;      // Capture, LeftParen
  Runes runes;           // Literal, CharClass
  std::vector<Node*> subs;
  bool measured = false;
  int height = 1;
  std::int64_t size = 1;
};

bool IsMarker(const Node* n) { return n->op == Op::LeftParen || n->op == Op::VerticalBar; }

// A single rune, a class, or any character.
bool IsCharClass(const Node* n) {
  return (n->op == Op::Literal && n->runes.size() == 1) || n->op == Op::CharClass || n->op == Op::AnyCharNotNL ||
         n->op == Op::AnyChar;
}

bool MatchesRune(const Node* n, Rune r) {
  switch (n->op) {
    case Op::Literal: return n->runes.size() == 1 && n->runes[0] == r;
    case Op::CharClass:
      for (std::size_t i = 0; i < n->runes.size(); i += 2) {
        if (n->runes[i] <= r && r <= n->runes[i + 1]) return true;
      }
      return false;
    case Op::AnyCharNotNL: return r != '\n';
    case Op::AnyChar: return true;
    default: return false;
  }
}

void AppendLiteral(Runes& r, Rune x, unsigned flags) {
  if (flags & kFoldCase) {
    AppendFoldedRange(r, x, x);
  } else {
    AppendRange(r, x, x);
  }
}

// dst |= src, for two single-character nodes with dst->op >= src->op.
void MergeCharClass(Node* dst, const Node* src) {
  switch (dst->op) {
    case Op::AnyChar: break;
    case Op::AnyCharNotNL:
      if (MatchesRune(src, '\n')) dst->op = Op::AnyChar;
      break;
    case Op::CharClass:
      if (src->op == Op::Literal) {
        AppendLiteral(dst->runes, src->runes[0], src->flags);
      } else {
        AppendClass(dst->runes, src->runes);
      }
      break;
    case Op::Literal: {
      if (src->runes[0] == dst->runes[0] && src->flags == dst->flags) break;
      Runes merged;
      AppendLiteral(merged, dst->runes[0], dst->flags);
      AppendLiteral(merged, src->runes[0], src->flags);
      dst->op = Op::CharClass;
      dst->runes = std::move(merged);
      break;
    }
    default: break;
  }
}

// Tidies a class before it joins an alternation; the full and the
// all-but-newline classes become "any character" nodes.
void CleanAlt(Node* n) {
  if (n->op != Op::CharClass) return;
  CleanClass(n->runes);
  if (n->runes == Runes{0, kMaxRune}) {
    n->runes.clear();
    n->op = Op::AnyChar;
  } else if (n->runes == Runes{0, '\n' - 1, '\n' + 1, kMaxRune}) {
    n->runes.clear();
    n->op = Op::AnyCharNotNL;
  }
}

// Go's structural equality. Like Go 1.19, it ignores a literal's case
// folding.
bool Equal(const Node* x, const Node* y) {
  if (x == nullptr || y == nullptr) return x == y;
  if (x->op != y->op) return false;
  auto subsEqual = [&] {
    if (x->subs.size() != y->subs.size()) return false;
    for (std::size_t i = 0; i < x->subs.size(); ++i) {
      if (!Equal(x->subs[i], y->subs[i])) return false;
    }
    return true;
  };
  switch (x->op) {
    case Op::Literal:
    case Op::CharClass: return x->runes == y->runes;
    case Op::Alternate:
    case Op::Concat: return subsEqual();
    case Op::Star:
    case Op::Plus:
    case Op::Quest: return (x->flags & kNonGreedy) == (y->flags & kNonGreedy) && subsEqual();
    case Op::Repeat:
      return (x->flags & kNonGreedy) == (y->flags & kNonGreedy) && x->min == y->min && x->max == y->max && subsEqual();
    case Op::Capture: return x->cap == y->cap && x->name == y->name && subsEqual();
    default: return true;
  }
}

// ---------------------------------------------------------------------------
// The parser.

class Parser {
 public:
  explicit Parser(std::string_view whole) : whole_(whole) {}

  // False when the pattern is invalid; failure() tells why.
  [[nodiscard]] bool Run();
  const Failure& failure() const { return *failure_; }
  const Node* Root() const { return stack_.front(); }
  int NumCap() const { return numCap_; }
  std::vector<std::string>& Names() { return names_; }
  bool HasNoWordBoundary() const { return hasNoWordBoundary_; }

 private:
  Node* NewNode(Op op) {
    nodes_.emplace_back();
    nodes_.back().op = op;
    return &nodes_.back();
  }

  // Records the failure that ends the parse.
  Stopped Fail(std::string_view code, std::string_view fragment) {
    assert(!failure_);  // steps return at once after a failure
    failure_ = Failure{code, std::string(fragment)};
    return {};
  }
  bool Failed() const { return failure_.has_value(); }

  // The steps that return bool return false once the parse has failed;
  // after the others, callers check Failed().
  Next NextRune(std::string_view s);
  [[nodiscard]] bool CheckUTF8(std::string_view s);

  [[nodiscard]] bool Push(Node* n);
  bool MaybeConcat(Rune r, unsigned flags);
  [[nodiscard]] bool PushLiteral(Rune r);
  [[nodiscard]] bool PushOp(Op op);
  // Opens a group: capturing group number cap, or none for 0.
  [[nodiscard]] bool PushLeftParen(int cap, std::string name = {});
  void Measure(Node* n, bool force);
  [[nodiscard]] bool CheckLimits(Node* n);
  [[nodiscard]] bool CheckSize(Node* n);

  std::string_view Repeat(Op op, int min, int max, std::string_view before, std::string_view after,
                          std::string_view lastRepeat);
  [[nodiscard]] bool Concat();
  [[nodiscard]] bool Alternate();
  Node* Collapse(const std::vector<Node*>& subs, Op op);
  std::vector<Node*> Factor(std::vector<Node*> subs);
  std::pair<Runes, unsigned> LeadingString(const Node* n) const;
  Node* RemoveLeadingString(Node* n, std::size_t count);
  Node* LeadingRegexp(Node* n) const;
  Node* RemoveLeadingRegexp(Node* n);
  bool SwapVerticalBar();
  [[nodiscard]] bool ParseVerticalBar();
  [[nodiscard]] bool ParseRightParen();

  std::string_view ParsePerlFlags(std::string_view t);
  std::string_view ParseClass(std::string_view t);
  std::string_view ParseUnicodeClass(std::string_view s, Runes& r);
  void AppendGroup(Runes& r, const Group& g) const;
  Rune ParseClassChar(std::string_view& t, std::string_view wholeClass);
  Rune ParseEscape(std::string_view& t);
  std::string_view ParseBackslash(std::string_view t);

  std::string_view whole_;
  unsigned flags_ = kOneLine;
  std::deque<Node> nodes_;
  std::vector<Node*> stack_;
  int numCap_ = 0;
  std::vector<std::string> names_{""};
  bool hasNoWordBoundary_ = false;
  std::optional<Failure> failure_;
  std::int64_t numRunes_ = 0;
  // Go measures program sizes only once the node count times the product of
  // the repetition counts seen could exceed the limit, and heights only
  // once there are as many nodes as the height limit.
  std::int64_t repeats_ = 1;
  bool trackSize_ = false;
};

// The rune at the start of s; an empty s gives U+FFFD and no error.
Next Parser::NextRune(std::string_view s) {
  utf8::Decoded d = utf8::DecodeRune(s);
  if (d.rune == utf8::RuneError && d.size == 1) return Fail(kInvalidUTF8, s);
  return {static_cast<Rune>(d.rune), s.substr(static_cast<std::size_t>(d.size))};
}

bool Parser::CheckUTF8(std::string_view s) {
  while (!s.empty()) {
    s = NextRune(s).rest;
    if (Failed()) return false;
  }
  return true;
}

void Parser::Measure(Node* n, bool force) {
  if (n->measured && !force) return;
  int height = 1;
  for (Node* s : n->subs) {
    Measure(s, false);
    height = std::max(height, 1 + s->height);
  }
  auto sub = [&](std::size_t i) { return n->subs[i]->size; };
  std::int64_t size = 0;
  switch (n->op) {
    case Op::Literal: size = static_cast<std::int64_t>(n->runes.size()); break;
    case Op::Capture:
    case Op::Star: size = 2 + sub(0); break;
    case Op::Plus:
    case Op::Quest: size = 1 + sub(0); break;
    case Op::Concat:
    case Op::Alternate:
      for (std::size_t i = 0; i < n->subs.size(); ++i) size += sub(i);
      if (n->op == Op::Alternate && n->subs.size() > 1) size += static_cast<std::int64_t>(n->subs.size()) - 1;
      break;
    case Op::Repeat:
      if (n->max == -1) {
        size = n->min == 0 ? 2 + sub(0) : 1 + std::int64_t{n->min} * sub(0);
      } else {
        size = std::int64_t{n->max} * sub(0) + (n->max - n->min);
      }
      break;
    default: break;
  }
  n->height = height;
  n->size = std::max<std::int64_t>(size, 1);
  n->measured = true;
}

bool Parser::CheckSize(Node* n) {
  if (!trackSize_) {
    if (n->op == Op::Repeat) {
      std::int64_t count = n->max == -1 ? n->min : n->max;
      if (count <= 0) count = 1;
      repeats_ = count > kMaxSize / repeats_ ? kMaxSize : repeats_ * count;
    }
    if (static_cast<std::int64_t>(nodes_.size()) < kMaxSize / repeats_) return true;
    trackSize_ = true;
    for (Node* s : stack_) {
      if (!CheckSize(s)) return false;
    }
  }
  Measure(n, true);
  if (n->size > kMaxSize) return Fail(syntax::kInternalError, whole_);
  return true;
}

bool Parser::CheckLimits(Node* n) {
  if (numRunes_ > kMaxRunes) return Fail(syntax::kInternalError, whole_);
  if (!CheckSize(n)) return false;
  if (nodes_.size() >= static_cast<std::size_t>(kMaxHeight)) {
    Measure(n, true);
    if (n->height > kMaxHeight) return Fail(kNestingDepth, whole_);
  }
  return true;
}

// Whether no path through n repeats its innermost operand more than
// `limit` times, nested counted repetitions multiplied.
bool RepeatIsValid(const Node* n, int limit) {
  if (n->op == Op::Repeat) {
    int m = n->max;
    if (m == 0) return true;
    if (m < 0) m = n->min;
    if (m > limit) return false;
    if (m > 0) limit /= m;
  }
  for (const Node* s : n->subs) {
    if (!RepeatIsValid(s, limit)) return false;
  }
  return true;
}

// Merges the two literals on top of the stack when they fold case alike.
// The topmost literal stays separate until something else is pushed, so a
// repetition still applies to its last rune only. With r >= 0 the emptied
// top node is reused for the literal r (reported by returning true).
bool Parser::MaybeConcat(Rune r, unsigned flags) {
  const std::size_t n = stack_.size();
  if (n < 2) return false;
  Node* top = stack_[n - 1];
  Node* below = stack_[n - 2];
  if (top->op != Op::Literal || below->op != Op::Literal || (top->flags & kFoldCase) != (below->flags & kFoldCase)) {
    return false;
  }
  below->runes.insert(below->runes.end(), top->runes.begin(), top->runes.end());
  if (r >= 0) {
    top->runes = {r};
    top->flags = flags;
    return true;
  }
  stack_.pop_back();
  return false;
}

bool Parser::Push(Node* n) {
  numRunes_ += static_cast<std::int64_t>(n->runes.size());
  const Runes& r = n->runes;
  if (n->op == Op::CharClass && r.size() == 2 && r[0] == r[1]) {
    // A class of one rune is that literal.
    if (MaybeConcat(r[0], flags_ & ~kFoldCase)) return true;
    n->op = Op::Literal;
    n->runes.resize(1);
    n->flags = flags_ & ~kFoldCase;
  } else if (n->op == Op::CharClass &&
             ((r.size() == 4 && r[0] == r[1] && r[2] == r[3] && SimpleFold(r[0]) == r[2] && SimpleFold(r[2]) == r[0]) ||
              (r.size() == 2 && r[0] + 1 == r[1] && SimpleFold(r[0]) == r[1] && SimpleFold(r[1]) == r[0]))) {
    // [Aa] is a case-folded literal.
    if (MaybeConcat(r[0], flags_ | kFoldCase)) return true;
    n->op = Op::Literal;
    n->runes.resize(1);
    n->flags = flags_ | kFoldCase;
  } else {
    MaybeConcat(-1, 0);
  }
  stack_.push_back(n);
  return CheckLimits(n);
}

bool Parser::PushLiteral(Rune r) {
  Node* n = NewNode(Op::Literal);
  n->flags = flags_;
  n->runes = {(flags_ & kFoldCase) ? MinFoldRune(r) : r};
  return Push(n);
}

bool Parser::PushOp(Op op) {
  Node* n = NewNode(op);
  n->flags = flags_;
  return Push(n);
}

bool Parser::PushLeftParen(int cap, std::string name) {
  Node* n = NewNode(Op::LeftParen);
  n->flags = flags_;
  n->cap = cap;
  n->name = std::move(name);
  return Push(n);
}

std::string_view Parser::Repeat(Op op, int min, int max, std::string_view before, std::string_view after,
                                std::string_view lastRepeat) {
  unsigned flags = flags_;
  if (!after.empty() && after[0] == '?') {
    after.remove_prefix(1);
    flags ^= kNonGreedy;
  }
  // a** is an error, not a doubled star, as in Perl.
  if (!lastRepeat.empty()) return Fail(kInvalidRepeatOp, Upto(lastRepeat, after));
  if (stack_.empty() || IsMarker(stack_.back())) return Fail(kMissingRepeatArgument, Upto(before, after));
  Node* n = NewNode(op);
  n->flags = flags;
  n->min = min;
  n->max = max;
  n->subs = {stack_.back()};
  stack_.back() = n;
  if (!CheckLimits(n)) return {};
  if (op == Op::Repeat && (min >= 2 || max >= 2) && !RepeatIsValid(n, kMaxRepeat)) {
    return Fail(kInvalidRepeatSize, Upto(before, after));
  }
  return after;
}

Node* Parser::Collapse(const std::vector<Node*>& subs, Op op) {
  if (subs.size() == 1) return subs[0];
  Node* n = NewNode(op);
  for (Node* s : subs) {
    if (s->op == op) {
      n->subs.insert(n->subs.end(), s->subs.begin(), s->subs.end());
    } else {
      n->subs.push_back(s);
    }
  }
  if (op == Op::Alternate) {
    n->subs = Factor(std::move(n->subs));
    if (Failed()) return {};
    if (n->subs.size() == 1) return n->subs[0];
  }
  return n;
}

std::pair<Runes, unsigned> Parser::LeadingString(const Node* n) const {
  if (n->op == Op::Concat && !n->subs.empty()) n = n->subs[0];
  if (n->op != Op::Literal) return {{}, 0};
  return {n->runes, n->flags & kFoldCase};
}

Node* Parser::RemoveLeadingString(Node* n, std::size_t count) {
  if (n->op == Op::Concat && !n->subs.empty()) {
    Node* sub = RemoveLeadingString(n->subs[0], count);
    n->subs[0] = sub;
    if (sub->op == Op::EmptyMatch) {
      switch (n->subs.size()) {
        case 0:
        case 1:
          n->op = Op::EmptyMatch;
          n->subs.clear();
          break;
        case 2: n = n->subs[1]; break;
        default: n->subs.erase(n->subs.begin()); break;
      }
    }
    return n;
  }
  if (n->op == Op::Literal) {
    n->runes.erase(n->runes.begin(), n->runes.begin() + static_cast<std::ptrdiff_t>(count));
    if (n->runes.empty()) n->op = Op::EmptyMatch;
  }
  return n;
}

Node* Parser::LeadingRegexp(Node* n) const {
  if (n->op == Op::EmptyMatch) return nullptr;
  if (n->op == Op::Concat && !n->subs.empty()) {
    Node* sub = n->subs[0];
    return sub->op == Op::EmptyMatch ? nullptr : sub;
  }
  return n;
}

Node* Parser::RemoveLeadingRegexp(Node* n) {
  if (n->op == Op::Concat && !n->subs.empty()) {
    n->subs.erase(n->subs.begin());
    if (n->subs.empty()) {
      n->op = Op::EmptyMatch;
    } else if (n->subs.size() == 1) {
      n = n->subs[0];
    }
    return n;
  }
  return NewNode(Op::EmptyMatch);
}

// Simplifies the alternatives of an alternation: common literal prefixes
// and common leading single characters are factored out
// (ABC|ABD|AEF|BCX|BCY becomes A(?:B(?:C|D)|EF)|BC(?:X|Y)), runs of single
// characters become one class, and runs of empty matches one empty match.
std::vector<Node*> Parser::Factor(std::vector<Node*> sub) {
  if (sub.size() < 2) return sub;

  // Common literal prefixes.
  std::vector<Node*> out;
  Runes str;
  unsigned strFlags = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= sub.size(); ++i) {
    Runes istr;
    unsigned iflags = 0;
    if (i < sub.size()) {
      std::tie(istr, iflags) = LeadingString(sub[i]);
      if (iflags == strFlags) {
        std::size_t same = 0;
        while (same < str.size() && same < istr.size() && str[same] == istr[same]) ++same;
        if (same > 0) {
          str.resize(same);
          continue;
        }
      }
    }
    if (i == start + 1) {
      out.push_back(sub[start]);
    } else if (i > start + 1) {
      Node* prefix = NewNode(Op::Literal);
      prefix->flags = strFlags;
      prefix->runes = str;
      for (std::size_t j = start; j < i; ++j) {
        sub[j] = RemoveLeadingString(sub[j], str.size());
        if (!CheckLimits(sub[j])) return {};
      }
      Node* suffix = Collapse(std::vector<Node*>(sub.begin() + static_cast<std::ptrdiff_t>(start),
                                                 sub.begin() + static_cast<std::ptrdiff_t>(i)),
                              Op::Alternate);
      if (Failed()) return {};
      Node* concat = NewNode(Op::Concat);
      concat->subs = {prefix, suffix};
      out.push_back(concat);
    }
    start = i;
    str = std::move(istr);
    strFlags = iflags;
  }
  sub = std::move(out);

  // Common leading single characters (or fixed repetitions of one);
  // factoring anything more complex would change which match is found.
  out.clear();
  start = 0;
  Node* first = nullptr;
  for (std::size_t i = 0; i <= sub.size(); ++i) {
    Node* ifirst = nullptr;
    if (i < sub.size()) {
      ifirst = LeadingRegexp(sub[i]);
      if (first != nullptr && Equal(first, ifirst) &&
          (IsCharClass(first) ||
           (first->op == Op::Repeat && first->min == first->max && IsCharClass(first->subs[0])))) {
        continue;
      }
    }
    if (i == start + 1) {
      out.push_back(sub[start]);
    } else if (i > start + 1) {
      Node* prefix = first;
      for (std::size_t j = start; j < i; ++j) {
        sub[j] = RemoveLeadingRegexp(sub[j]);
        if (!CheckLimits(sub[j])) return {};
      }
      Node* suffix = Collapse(std::vector<Node*>(sub.begin() + static_cast<std::ptrdiff_t>(start),
                                                 sub.begin() + static_cast<std::ptrdiff_t>(i)),
                              Op::Alternate);
      if (Failed()) return {};
      Node* concat = NewNode(Op::Concat);
      concat->subs = {prefix, suffix};
      out.push_back(concat);
    }
    start = i;
    first = ifirst;
  }
  sub = std::move(out);

  // Runs of single characters and classes: one class.
  out.clear();
  start = 0;
  for (std::size_t i = 0; i <= sub.size(); ++i) {
    if (i < sub.size() && IsCharClass(sub[i])) continue;
    if (i == start + 1) {
      out.push_back(sub[start]);
    } else if (i > start + 1) {
      // Merge into the most complex of them.
      std::size_t max = start;
      for (std::size_t j = start + 1; j < i; ++j) {
        if (sub[max]->op < sub[j]->op ||
            (sub[max]->op == sub[j]->op && sub[max]->runes.size() < sub[j]->runes.size())) {
          max = j;
        }
      }
      std::swap(sub[start], sub[max]);
      for (std::size_t j = start + 1; j < i; ++j) MergeCharClass(sub[start], sub[j]);
      CleanAlt(sub[start]);
      out.push_back(sub[start]);
    }
    if (i < sub.size()) out.push_back(sub[i]);
    start = i + 1;
  }
  sub = std::move(out);

  // Runs of empty matches: one.
  out.clear();
  for (std::size_t i = 0; i < sub.size(); ++i) {
    if (i + 1 < sub.size() && sub[i]->op == Op::EmptyMatch && sub[i + 1]->op == Op::EmptyMatch) continue;
    out.push_back(sub[i]);
  }
  return out;
}

bool Parser::Concat() {
  MaybeConcat(-1, 0);
  std::size_t i = stack_.size();
  while (i > 0 && !IsMarker(stack_[i - 1])) --i;
  std::vector<Node*> subs(stack_.begin() + static_cast<std::ptrdiff_t>(i), stack_.end());
  stack_.resize(i);
  if (subs.empty()) return Push(NewNode(Op::EmptyMatch));
  Node* n = Collapse(subs, Op::Concat);
  return !Failed() && Push(n);
}

bool Parser::Alternate() {
  std::size_t i = stack_.size();
  while (i > 0 && !IsMarker(stack_[i - 1])) --i;
  std::vector<Node*> subs(stack_.begin() + static_cast<std::ptrdiff_t>(i), stack_.end());
  stack_.resize(i);
  if (subs.empty()) return Push(NewNode(Op::NoMatch));
  CleanAlt(subs.back());
  Node* n = Collapse(subs, Op::Alternate);
  return !Failed() && Push(n);
}

// With a "|" marker just below the top of the stack, moves the top below
// it, merging it into the alternative under the marker when both are
// single characters or classes. Reports whether it did.
bool Parser::SwapVerticalBar() {
  const std::size_t n = stack_.size();
  if (n >= 3 && stack_[n - 2]->op == Op::VerticalBar && IsCharClass(stack_[n - 1]) && IsCharClass(stack_[n - 3])) {
    Node* re1 = stack_[n - 1];
    Node* re3 = stack_[n - 3];
    if (re1->op > re3->op) {
      std::swap(re1, re3);
      stack_[n - 3] = re3;
    }
    MergeCharClass(re3, re1);
    stack_.pop_back();
    return true;
  }
  if (n >= 2 && stack_[n - 2]->op == Op::VerticalBar) {
    if (n >= 3) CleanAlt(stack_[n - 3]);
    std::swap(stack_[n - 1], stack_[n - 2]);
    return true;
  }
  return false;
}

bool Parser::ParseVerticalBar() {
  if (!Concat()) return false;
  if (SwapVerticalBar()) return true;
  return PushOp(Op::VerticalBar);
}

bool Parser::ParseRightParen() {
  if (!Concat()) return false;
  if (SwapVerticalBar()) stack_.pop_back();
  if (!Alternate()) return false;
  const std::size_t n = stack_.size();
  if (n < 2) return Fail(kUnexpectedParen, whole_);
  Node* inner = stack_[n - 1];
  Node* open = stack_[n - 2];
  stack_.resize(n - 2);
  if (open->op != Op::LeftParen) return Fail(kUnexpectedParen, whole_);
  flags_ = open->flags;
  if (open->cap == 0) return Push(inner);
  open->op = Op::Capture;
  open->subs = {inner};
  return Push(open);
}

// "(?" starts t: flags, a non-capturing group, or a named group.
std::string_view Parser::ParsePerlFlags(std::string_view t) {
  const std::string_view s = t;
  if (t.size() > 4 && t[2] == 'P' && t[3] == '<') {
    const std::size_t end = t.find('>');
    if (end == std::string_view::npos) {
      if (!CheckUTF8(t)) return {};
      return Fail(kInvalidNamedCapture, s);
    }
    const std::string_view name = t.substr(4, end - 4);
    if (!CheckUTF8(name)) return {};
    if (name.empty() || !std::all_of(name.begin(), name.end(),
                                     [](char c) { return c == '_' || IsAlnum(static_cast<unsigned char>(c)); })) {
      return Fail(kInvalidNamedCapture, t.substr(0, end + 1));
    }
    ++numCap_;
    names_.emplace_back(name);
    if (!PushLeftParen(numCap_, std::string(name))) return {};
    return t.substr(end + 1);
  }

  t.remove_prefix(2);
  unsigned flags = flags_;
  bool negated = false;
  bool sawFlag = false;
  while (!t.empty()) {
    const Next next = NextRune(t);
    if (Failed()) return {};
    t = next.rest;
    unsigned set = 0, clear = 0;
    switch (next.rune) {
      case 'i': set = kFoldCase; break;
      case 'm': clear = kOneLine; break;
      case 's': set = kDotNL; break;
      case 'U': set = kNonGreedy; break;
      case '-':
        if (negated) return Fail(kInvalidPerlOp, Upto(s, t));
        negated = true;
        sawFlag = false;
        continue;
      case ':':
      case ')':
        if (negated && !sawFlag) return Fail(kInvalidPerlOp, Upto(s, t));
        // The group restores the flags in force before it.
        if (next.rune == ':' && !PushLeftParen(0)) return {};
        flags_ = flags;
        return t;
      default: return Fail(kInvalidPerlOp, Upto(s, t));
    }
    if (negated) std::swap(set, clear);
    flags = (flags | set) & ~clear;
    sawFlag = true;
  }
  return Fail(kInvalidPerlOp, s);
}

void Parser::AppendGroup(Runes& r, const Group& g) const {
  if (!(flags_ & kFoldCase)) {
    if (g.negated) {
      AppendNegatedClass(r, g.ranges);
    } else {
      AppendClass(r, g.ranges);
    }
    return;
  }
  Runes folded;
  AppendFoldedClass(folded, g.ranges);
  CleanClass(folded);
  if (g.negated) {
    AppendNegatedClass(r, folded);
  } else {
    AppendClass(r, folded);
  }
}

// s starts with \p or \P: a Unicode class such as \pL, \p{Greek} or
// \P{^Lu}, added to r.
std::string_view Parser::ParseUnicodeClass(std::string_view s, Runes& r) {
  bool negated = s[1] == 'P';
  const Next next = NextRune(s.substr(2));
  if (Failed()) return {};
  std::string_view seq, name, rest;
  if (next.rune != '{') {
    seq = Upto(s, next.rest);
    name = seq.substr(2);
    rest = next.rest;
  } else {
    const std::size_t end = s.find('}');
    if (end == std::string_view::npos) {
      if (!CheckUTF8(s)) return {};
      return Fail(kInvalidCharRange, s);
    }
    seq = s.substr(0, end + 1);
    rest = s.substr(end + 1);
    name = s.substr(3, end - 3);
    if (!CheckUTF8(name)) return {};
  }
  if (!name.empty() && name[0] == '^') {
    negated = !negated;
    name.remove_prefix(1);
  }
  const Runes* table = UnicodeTable(name, (flags_ & kFoldCase) != 0);
  if (table == nullptr) return Fail(kInvalidCharRange, seq);
  if (negated) {
    AppendNegatedClass(r, *table);
  } else {
    AppendClass(r, *table);
  }
  return rest;
}

// An escape sequence at the start of t, consumed; its rune.
Rune Parser::ParseEscape(std::string_view& t) {
  const std::string_view s = t;
  std::string_view rest = s.substr(1);
  if (rest.empty()) return Fail(kTrailingBackslash, "");
  Next next = NextRune(rest);
  if (Failed()) return {};
  rest = next.rest;
  const Rune c = next.rune;
  auto done = [&](Rune r) {
    t = rest;
    return r;
  };
  switch (c) {
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
      // A lone digit would be a backreference, which Go does not support.
      if (rest.empty() || rest[0] < '0' || rest[0] > '7') break;
      [[fallthrough]];
    case '0': {
      // Up to three octal digits.
      Rune r = c - '0';
      for (int i = 1; i < 3 && !rest.empty() && rest[0] >= '0' && rest[0] <= '7'; ++i) {
        r = r * 8 + (rest[0] - '0');
        rest.remove_prefix(1);
      }
      return done(r);
    }
    case 'x': {
      if (rest.empty()) break;
      next = NextRune(rest);
      if (Failed()) return {};
      rest = next.rest;
      if (next.rune == '{') {
        // One or more hex digits in braces, up to U+10FFFF.
        int digits = 0;
        Rune r = 0;
        bool closed = false;
        while (!rest.empty()) {
          next = NextRune(rest);
          if (Failed()) return {};
          rest = next.rest;
          if (next.rune == '}') {
            closed = true;
            break;
          }
          const int v = Unhex(next.rune);
          if (v < 0) break;
          r = r * 16 + v;
          if (r > kMaxRune) break;
          ++digits;
        }
        if (!closed || digits == 0) break;
        return done(r);
      }
      const int hi = Unhex(next.rune);
      next = NextRune(rest);
      if (Failed()) return {};
      rest = next.rest;
      const int lo = Unhex(next.rune);
      if (hi < 0 || lo < 0) break;
      return done(hi * 16 + lo);
    }
    case 'a': return done('\a');
    case 'f': return done('\f');
    case 'n': return done('\n');
    case 'r': return done('\r');
    case 't': return done('\t');
    case 'v': return done('\v');
    default:
      // Punctuation stands for itself; other letters and digits are reserved.
      if (c < 0x80 && !IsAlnum(c)) return done(c);
      break;
  }
  return Fail(kInvalidEscape, Upto(s, rest));
}

Rune Parser::ParseClassChar(std::string_view& t, std::string_view wholeClass) {
  if (t.empty()) return Fail(kMissingBracket, wholeClass);
  if (t[0] == '\\') return ParseEscape(t);
  const Next next = NextRune(t);
  if (Failed()) return {};
  t = next.rest;
  return next.rune;
}

std::string_view Parser::ParseClass(std::string_view s) {
  Node* n = NewNode(Op::CharClass);
  n->flags = flags_;
  std::string_view t = s.substr(1);
  bool negated = false;
  if (!t.empty() && t[0] == '^') {
    negated = true;
    t.remove_prefix(1);
  }
  Runes& r = n->runes;
  // A "]" right after "[" or "[^" is a member, not the end.
  for (bool first = true; t.empty() || t[0] != ']' || first; first = false) {
    if (t.size() > 2 && t[0] == '[' && t[1] == ':') {
      const std::size_t i = t.substr(2).find(":]");
      if (i != std::string_view::npos) {
        const std::string_view name = t.substr(0, i + 4);
        const Group* g = FindGroup(PosixGroups(), name);
        if (g == nullptr) return Fail(kInvalidCharRange, name);
        AppendGroup(r, *g);
        t.remove_prefix(i + 4);
        continue;
      }
    }
    if (t.size() >= 2 && t[0] == '\\' && (t[1] == 'p' || t[1] == 'P')) {
      t = ParseUnicodeClass(t, r);
      if (Failed()) return {};
      continue;
    }
    if (t.size() >= 2 && t[0] == '\\') {
      if (const Group* g = FindGroup(PerlGroups(), t.substr(0, 2))) {
        AppendGroup(r, *g);
        t.remove_prefix(2);
        continue;
      }
    }
    const std::string_view range = t;
    const Rune lo = ParseClassChar(t, s);
    if (Failed()) return {};
    Rune hi = lo;
    // A "-" before the closing "]" is a member.
    if (t.size() >= 2 && t[0] == '-' && t[1] != ']') {
      t.remove_prefix(1);
      hi = ParseClassChar(t, s);
      if (Failed()) return {};
      if (hi < lo) return Fail(kInvalidCharRange, Upto(range, t));
    }
    if (flags_ & kFoldCase) {
      AppendFoldedRange(r, lo, hi);
    } else {
      AppendRange(r, lo, hi);
    }
  }
  t.remove_prefix(1);
  CleanClass(r);
  if (negated) NegateClass(r);
  if (!Push(n)) return {};
  return t;
}

// A backslash sequence outside a class.
std::string_view Parser::ParseBackslash(std::string_view t) {
  auto assertion = [&](Op op) -> std::string_view {
    if (!PushOp(op)) return {};
    return t.substr(2);
  };
  if (t.size() >= 2) {
    switch (t[1]) {
      case 'A': return assertion(Op::BeginText);
      case 'b': return assertion(Op::WordBoundary);
      case 'B': hasNoWordBoundary_ = true; return assertion(Op::NoWordBoundary);
      case 'z': return assertion(Op::EndText);
      case 'C': return Fail(kInvalidEscape, t.substr(0, 2));  // any byte: not supported
      case 'Q': {
        // Literal text up to \E or the end of the pattern.
        const std::string_view body = t.substr(2);
        const std::size_t end = body.find("\\E");
        for (std::string_view lit = body.substr(0, end); !lit.empty();) {
          const Next next = NextRune(lit);
          if (Failed() || !PushLiteral(next.rune)) return {};
          lit = next.rest;
        }
        return end == std::string_view::npos ? std::string_view() : body.substr(end + 2);
      }
      default: break;
    }
  }
  if (t.size() >= 2 && (t[1] == 'p' || t[1] == 'P')) {
    Node* n = NewNode(Op::CharClass);
    n->flags = flags_;
    const std::string_view rest = ParseUnicodeClass(t, n->runes);
    if (Failed() || !Push(n)) return {};
    return rest;
  }
  if (t.size() >= 2) {
    if (const Group* g = FindGroup(PerlGroups(), t.substr(0, 2))) {
      Node* n = NewNode(Op::CharClass);
      n->flags = flags_;
      AppendGroup(n->runes, *g);
      if (!Push(n)) return {};
      return t.substr(2);
    }
  }
  const Rune r = ParseEscape(t);
  if (Failed() || !PushLiteral(r)) return {};
  return t;
}

// Decimal digits without a leading zero; -1 for a value of 10^8 or more.
bool ParseInt(std::string_view& s, int& n) {
  if (s.empty() || s[0] < '0' || s[0] > '9') return false;
  if (s.size() >= 2 && s[0] == '0' && s[1] >= '0' && s[1] <= '9') return false;
  n = 0;
  std::size_t i = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    if (n < 0) continue;
    n = n >= 100000000 ? -1 : n * 10 + (s[i] - '0');
  }
  s.remove_prefix(i);
  return true;
}

// {min}, {min,} (max -1) or {min,max} at the start of s; min is -1 when a
// number is too large.
struct RepeatRange {
  int min = 0, max = 0;
  std::string_view rest;
};

bool ParseRepeat(std::string_view s, RepeatRange& out) {
  if (s.empty() || s[0] != '{') return false;
  s.remove_prefix(1);
  if (!ParseInt(s, out.min) || s.empty()) return false;
  if (s[0] != ',') {
    out.max = out.min;
  } else {
    s.remove_prefix(1);
    if (s.empty()) return false;
    if (s[0] == '}') {
      out.max = -1;
    } else {
      if (!ParseInt(s, out.max)) return false;
      if (out.max < 0) out.min = -1;
    }
  }
  if (s.empty() || s[0] != '}') return false;
  out.rest = s.substr(1);
  return true;
}

bool Parser::Run() {
  std::string_view t = whole_;
  std::string_view lastRepeat;
  while (!t.empty()) {
    std::string_view repeat;
    switch (t[0]) {
      case '(':
        if (t.size() >= 2 && t[1] == '?') {
          t = ParsePerlFlags(t);
          if (Failed()) return false;
          break;
        }
        ++numCap_;
        names_.emplace_back();
        if (!PushLeftParen(numCap_)) return false;
        t.remove_prefix(1);
        break;
      case '|':
        if (!ParseVerticalBar()) return false;
        t.remove_prefix(1);
        break;
      case ')':
        if (!ParseRightParen()) return false;
        t.remove_prefix(1);
        break;
      case '^':
        if (!PushOp((flags_ & kOneLine) ? Op::BeginText : Op::BeginLine)) return false;
        t.remove_prefix(1);
        break;
      case '$':
        if (!PushOp((flags_ & kOneLine) ? Op::EndText : Op::EndLine)) return false;
        t.remove_prefix(1);
        break;
      case '.':
        if (!PushOp((flags_ & kDotNL) ? Op::AnyChar : Op::AnyCharNotNL)) return false;
        t.remove_prefix(1);
        break;
      case '[':
        t = ParseClass(t);
        if (Failed()) return false;
        break;
      case '*':
      case '+':
      case '?': {
        const Op op = t[0] == '*' ? Op::Star : t[0] == '+' ? Op::Plus : Op::Quest;
        const std::string_view before = t;
        t = Repeat(op, 0, 0, before, t.substr(1), lastRepeat);
        if (Failed()) return false;
        repeat = before;
        break;
      }
      case '{': {
        const std::string_view before = t;
        RepeatRange range;
        if (!ParseRepeat(t, range)) {
          // Not a repetition: a literal brace.
          if (!PushLiteral('{')) return false;
          t.remove_prefix(1);
          break;
        }
        if (range.min < 0 || range.min > kMaxRepeat || range.max > kMaxRepeat ||
            (range.max >= 0 && range.min > range.max)) {
          return Fail(kInvalidRepeatSize, Upto(before, range.rest));
        }
        t = Repeat(Op::Repeat, range.min, range.max, before, range.rest, lastRepeat);
        if (Failed()) return false;
        repeat = before;
        break;
      }
      case '\\':
        t = ParseBackslash(t);
        if (Failed()) return false;
        break;
      default: {
        const Next next = NextRune(t);
        if (Failed() || !PushLiteral(next.rune)) return false;
        t = next.rest;
        break;
      }
    }
    lastRepeat = repeat;
  }

  if (!Concat()) return false;
  if (SwapVerticalBar()) stack_.pop_back();
  if (!Alternate()) return false;
  if (stack_.size() != 1) return Fail(kMissingParen, whole_);
  return true;
}

// ---------------------------------------------------------------------------
// Writing the tree for RE2. Every rune is spelled out and every class is
// explicit, so RE2's own Unicode tables and case folding never come in.

void AppendHexRune(std::string& out, Rune r) {
  constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x{";
  bool started = false;
  for (int shift = 20; shift >= 0; shift -= 4) {
    const int digit = (r >> shift) & 15;
    if (digit != 0 || started || shift == 0) {
      out.push_back(kHex[digit]);
      started = true;
    }
  }
  out.push_back('}');
}

void WriteRune(std::string& out, Rune r) {
  if (IsAlnum(r) || r == '_') {
    out.push_back(static_cast<char>(r));
  } else {
    AppendHexRune(out, r);
  }
}

// A clean class. RE2 reads a class of an ASCII letter in both cases as a
// case-folded literal, which its alternation factoring then mixes up with
// the plain letter; a surrogate, which never occurs in the searched text,
// keeps such a class a class.
void WriteClass(std::string& out, const Runes& ranges) {
  if (ranges.empty()) {
    out += "[^\\x00-\\x{10FFFF}]";
    return;
  }
  out.push_back('[');
  std::int64_t count = 0;
  for (std::size_t i = 0; i < ranges.size(); i += 2) {
    WriteRune(out, ranges[i]);
    if (ranges[i + 1] != ranges[i]) {
      out.push_back('-');
      WriteRune(out, ranges[i + 1]);
    }
    count += ranges[i + 1] - ranges[i] + 1;
  }
  if (count == 2) {
    const Rune a = ranges[0];
    const Rune b = ranges.size() == 2 ? ranges[1] : ranges[2];
    if (a >= 'A' && a <= 'Z' && b == a + ('a' - 'A')) out += "\\x{D800}";
  }
  out.push_back(']');
}

void Write(std::string& out, const Node* n) {
  auto group = [&](const Node* sub) {
    out += "(?:";
    Write(out, sub);
    out.push_back(')');
  };
  auto suffix = [&](std::string_view op) {
    out += op;
    if (n->flags & kNonGreedy) out.push_back('?');
  };
  switch (n->op) {
    case Op::NoMatch: out += "[^\\x00-\\x{10FFFF}]"; break;
    case Op::EmptyMatch: out += "(?:)"; break;
    case Op::Literal:
      for (Rune r : n->runes) {
        if (!(n->flags & kFoldCase) || SimpleFold(r) == r) {
          WriteRune(out, r);
          continue;
        }
        Runes orbit;
        AppendFoldedRange(orbit, r, r);
        CleanClass(orbit);
        WriteClass(out, orbit);
      }
      break;
    case Op::CharClass: {
      Runes clean = n->runes;
      CleanClass(clean);
      WriteClass(out, clean);
      break;
    }
    case Op::AnyCharNotNL: out += "[^\\n]"; break;
    case Op::AnyChar: out += "(?s:.)"; break;
    case Op::BeginLine: out += "(?m:^)"; break;
    case Op::EndLine: out += "(?m:$)"; break;
    case Op::BeginText: out += "\\A"; break;
    case Op::EndText: out += "\\z"; break;
    case Op::WordBoundary: out += "\\b"; break;
    case Op::NoWordBoundary: out += "\\B"; break;
    case Op::Capture:
      out.push_back('(');
      Write(out, n->subs[0]);
      out.push_back(')');
      break;
    case Op::Star:
      group(n->subs[0]);
      suffix("*");
      break;
    case Op::Plus:
      group(n->subs[0]);
      suffix("+");
      break;
    case Op::Quest:
      group(n->subs[0]);
      suffix("?");
      break;
    case Op::Repeat: {
      group(n->subs[0]);
      std::string count = "{" + std::to_string(n->min);
      if (n->max != n->min) count += "," + (n->max >= 0 ? std::to_string(n->max) : std::string());
      count += "}";
      suffix(count);
      break;
    }
    case Op::Concat:
      for (const Node* sub : n->subs) group(sub);
      break;
    case Op::Alternate:
      out += "(?:";
      for (std::size_t i = 0; i < n->subs.size(); ++i) {
        if (i > 0) out.push_back('|');
        Write(out, n->subs[i]);
      }
      out.push_back(')');
      break;
    case Op::LeftParen:
    case Op::VerticalBar: break;
  }
}

}  // namespace

Parsed Parse(std::string_view expr) {
  Parsed result;
  Parser parser(expr);
  if (!parser.Run()) {
    result.code = parser.failure().code;
    result.fragment = parser.failure().fragment;
    return result;
  }
  result.ok = true;
  result.numCap = parser.NumCap();
  result.names = std::move(parser.Names());
  result.hasNoWordBoundary = parser.HasNoWordBoundary();
  Write(result.re2Pattern, parser.Root());
  return result;
}

}  // namespace zuziradi::gostd::regexp::syntax
