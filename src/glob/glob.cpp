// The glob patterns of .Files.Glob, as gobwas/glob 0.2.3 compiles and
// matches them with "/" as the separator. The library does not run a
// pattern as written: it rewrites it (common parts of alternatives taken
// out, runs of wildcards glued into counting matchers, the pattern split
// around its longest fixed-length part) and its matchers mix rune counts
// with byte offsets. Results follow from those rules, so they are kept
// here: some patterns match other names than their plain reading says, and
// a few make a matcher index past the end of the name (Go's runtime error,
// which the template call reports).
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "gostd/strings.hpp"
#include "gostd/utf8.hpp"
#include "glob/glob.hpp"

namespace zuziradi::glob {

namespace {

namespace utf8 = gostd::utf8;
namespace strings = gostd::strings;

// peek returns this at the end of the pattern with a width of 0, so the position does not move and
// reading there again gives it again. A NUL rune in the pattern compares equal to it.
constexpr char32_t kEof = 0;

// ---------------------------------------------------------------------------
// Syntax

enum class Token : std::uint8_t {
  Eof,
  Error,
  Text,
  Any,
  Super,
  Single,
  RangeOpen,
  RangeClose,
  RangeLo,
  RangeBetween,
  RangeHi,
  Not,
  TermsOpen,
  TermsClose,
  Separator,
};

// Text, RangeLo and RangeHi carry text and the other tokens leave it empty. For the two range ends
// it is exactly one rune, which parse takes as text[0].
struct Lexeme {
  Token type;
  std::u32string text;
};

// The library's lexer: tokens come a batch at a time, and once it has
// failed every further token is an error.
class Lexer {
 public:
  // The lexer keeps only a view, so the pattern's bytes must outlive it; parse holds both for the
  // length of one call.
  explicit Lexer(std::string_view source) : data_(source) {}

  // Hands out queued tokens and fetches another item when they run out. An item can push nothing,
  // as a lone trailing backslash does, and then the loop simply fetches again.
  Lexeme Next() {
    while (true) {
      // This test comes before the queue, so tokens pushed earlier in the batch that failed are
      // dropped as well.
      if (failed_) return {Token::Error, {}};
      if (head_ < queue_.size()) return std::move(queue_[head_++]);
      queue_.clear();
      head_ = 0;
      fetchItem();
    }
  }

 private:
  char32_t peek(std::size_t& width) {
    if (pos_ >= data_.size()) {
      width = 0;
      return kEof;
    }
    utf8::Decoded d = utf8::DecodeRune(data_.substr(pos_));
    if (d.rune == utf8::RuneError) {
      // Invalid UTF-8, and U+FFFD itself, cannot be read.
      failed_ = true;
      width = 0;
      return kEof;
    }
    width = static_cast<std::size_t>(d.size);
    return d.rune;
  }

  // Takes the rune put back by unread if there is one, without decoding it a second time, and
  // otherwise decodes at pos_. Both ways leave pos_ just after the returned rune, which the peek
  // in fetchRange relies on.
  char32_t read() {
    if (hasRune_) {
      hasRune_ = false;
      pos_ += lastSize_;
      return lastRune_;
    }
    std::size_t width = 0;
    char32_t r = peek(width);
    pos_ += width;
    lastRune_ = r;
    lastSize_ = width;
    return r;
  }

  // Only one rune can be put back: a second unread without a read between them fails the lexer. At
  // the end of the text lastSize_ is 0, so the position stays and the next read gives kEof again.
  void unread() {
    if (hasRune_) {
      failed_ = true;
      return;
    }
    pos_ -= lastSize_;
    hasRune_ = true;
  }

  void push(Token t, std::u32string text = {}) { queue_.push_back({t, std::move(text)}); }

  // Reads one item and pushes its tokens. "," and "}" have a meaning only while termsLevel_ is
  // above 0; outside an alternative they fall through to the last branch, so "a,b" becomes a
  // single Text "a,b".
  void fetchItem() {
    char32_t r = read();
    if (r == kEof) {
      push(Token::Eof);
    } else if (r == U'{') {
      ++termsLevel_;
      push(Token::TermsOpen);
    } else if (r == U',' && termsLevel_ > 0) {
      push(Token::Separator);
    } else if (r == U'}' && termsLevel_ > 0) {
      push(Token::TermsClose);
      --termsLevel_;
    } else if (r == U'[') {
      push(Token::RangeOpen);
      fetchRange();
    } else if (r == U'?') {
      push(Token::Single);
    } else if (r == U'*') {
      // One rune of lookahead tells "**" from "*". Stars are paired from the left, so "***" gives
      // Super and then Any.
      if (read() == U'*') {
        push(Token::Super);
      } else {
        unread();
        push(Token::Any);
      }
    } else {
      // The rune already read belongs to the text, or is the backslash that escapes the next one,
      // so fetchText has to see it again.
      unread();
      fetchText(termsLevel_ > 0 ? std::u32string_view(U"?*[{},") : std::u32string_view(U"?*[{"));
    }
  }

  // Reads what follows "[" up to its "]": an optional "!", then either one lo-hi pair or a plain
  // list. "[!a-c]" gives Not, RangeLo "a", RangeBetween, RangeHi "c", RangeClose, while "[abc]"
  // gives Text "abc" and RangeClose.
  void fetchRange() {
    bool wantHi = false, wantClose = false, seenNot = false;
    while (true) {
      char32_t r = read();
      if (r == kEof) {
        failed_ = true;
        return;
      }
      // After a pair or a list only "]" may follow, so "[a-cx]" fails at the "x".
      if (wantClose) {
        if (r != U']') {
          failed_ = true;
        } else {
          push(Token::RangeClose);
        }
        return;
      }
      // Whatever rune follows the dash is the upper end, even "]". In "[a-]" the bracket is taken
      // as the end of the range, and the missing close then fails the lexer.
      if (wantHi) {
        push(Token::RangeHi, std::u32string(1, r));
        wantClose = true;
        continue;
      }
      // Only the first "!" negates. In "[!!]" the second one reaches the list below and is an
      // ordinary character.
      if (!seenNot && r == U'!') {
        push(Token::Not);
        seenNot = true;
        continue;
      }
      std::size_t width = 0;
      // A dash makes a range only directly after the first character. "[ab-c]" is therefore a list
      // of the four characters "a", "b", "-" and "c".
      if (peek(width) == U'-') {
        pos_ += width;
        push(Token::RangeLo, std::u32string(1, r));
        push(Token::RangeBetween);
        wantHi = true;
        continue;
      }
      unread();
      fetchText(U"]");
      wantClose = true;
    }
  }

  // Collects runes up to an unescaped breaker, which is put back for the caller. A backslash is
  // dropped and makes the next rune literal, so "\*" adds a "*" to the text.
  void fetchText(std::u32string_view breakers) {
    std::u32string data;
    bool escaped = false;
    while (true) {
      char32_t r = read();
      if (r == kEof) break;
      if (!escaped) {
        if (r == U'\\') {
          escaped = true;
          continue;
        }
        if (breakers.find(r) != std::u32string_view::npos) {
          unread();
          break;
        }
      }
      escaped = false;
      data.push_back(r);
    }
    // Empty text pushes no token. For "[]" this leaves parse with neither a range nor a list,
    // which it refuses.
    if (!data.empty()) push(Token::Text, std::move(data));
  }

  std::string_view data_;
  std::size_t pos_ = 0;
  bool failed_ = false;
  std::vector<Lexeme> queue_;
  std::size_t head_ = 0;
  int termsLevel_ = 0;
  char32_t lastRune_ = 0;
  std::size_t lastSize_ = 0;
  bool hasRune_ = false;
};

std::string toUtf8(std::u32string_view runes) {
  std::string out;
  for (char32_t r : runes) utf8::AppendRune(out, r);
  return out;
}

enum class NodeKind : std::uint8_t { Nothing, Pattern, List, Range, Text, Any, Super, Single, AnyOf };

// One struct serves all kinds of node. Fields a kind does not use keep their defaults, which lets
// Equal compare every field without looking at the kind first.
struct Node {
  NodeKind kind = NodeKind::Pattern;
  std::string text;     // Text
  std::u32string list;  // List
  char32_t lo = 0, hi = 0;
  bool negate = false;  // List, Range
  // Shared, because minimizeAnyOf places the same nodes in the trees it builds from this one.
  std::vector<std::shared_ptr<Node>> children;

  // Same kind, same value, equal children.
  bool Equal(const Node& o) const {
    // The numbers of children are compared before the loop, so one index is valid for both lists
    // there.
    if (kind != o.kind || text != o.text || list != o.list || lo != o.lo || hi != o.hi || negate != o.negate ||
        children.size() != o.children.size()) {
      return false;
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (!children[i]->Equal(*o.children[i])) return false;
    }
    return true;
  }
};

using NodePtr = std::shared_ptr<Node>;

NodePtr node(NodeKind kind, std::vector<NodePtr> children = {}) {
  auto n = std::make_shared<Node>();
  n->kind = kind;
  n->children = std::move(children);
  return n;
}

// The library's parser. A "{" opens an alternative with a first pattern,
// "," starts the next pattern of the innermost alternative, "}" returns to
// the pattern around it; the end of the text ends whatever is open.
NodePtr parse(std::string_view source) {
  Lexer lex(source);
  NodePtr root = node(NodeKind::Pattern);
  // The open patterns, innermost last; each alternative is the last child
  // of the pattern before it.
  std::vector<Node*> open{root.get()};
  while (true) {
    Lexeme t = lex.Next();
    // This refers to the node and not to the slot in open, so it stays valid when open grows. The
    // raw pointers in open are kept alive by root, which owns every node below it.
    Node& current = *open.back();
    switch (t.type) {
      case Token::Eof: return root;
      case Token::Text: {
        NodePtr n = node(NodeKind::Text);
        n->text = toUtf8(t.text);
        current.children.push_back(n);
        break;
      }
      case Token::Any: current.children.push_back(node(NodeKind::Any)); break;
      case Token::Super: current.children.push_back(node(NodeKind::Super)); break;
      case Token::Single: current.children.push_back(node(NodeKind::Single)); break;
      case Token::TermsOpen: {
        NodePtr first = node(NodeKind::Pattern);
        current.children.push_back(node(NodeKind::AnyOf, {first}));
        open.push_back(first.get());
        break;
      }
      // The lexer sends Separator and TermsClose only inside a "{", so open holds at least two
      // patterns here. After the pop, the last child of the pattern around is the alternative
      // being read; "{a,b}" ends as one AnyOf with two Patterns.
      case Token::Separator: {
        open.pop_back();
        NodePtr next = node(NodeKind::Pattern);
        open.back()->children.back()->children.push_back(next);
        open.push_back(next.get());
        break;
      }
      case Token::TermsClose: open.pop_back(); break;
      // Gathers the tokens up to RangeClose before making a node, since only then is it known
      // whether the brackets held a range or a list.
      case Token::RangeOpen: {
        bool negate = false;
        char32_t lo = 0, hi = 0;
        std::u32string chars;
        while (true) {
          Lexeme r = lex.Next();
          if (r.type == Token::Eof || r.type == Token::Error) return nullptr;
          if (r.type == Token::Not) {
            negate = true;
          } else if (r.type == Token::RangeLo) {
            lo = r.text[0];
          } else if (r.type == Token::RangeHi) {
            hi = r.text[0];
            // A reversed range such as "[c-a]" makes the whole pattern invalid; equal ends are
            // accepted.
            if (hi < lo) return nullptr;
          } else if (r.type == Token::Text) {
            chars = std::move(r.text);
          } else if (r.type == Token::RangeClose) {
            break;
          }
        }
        bool isRange = lo != 0 && hi != 0;
        // Exactly one of range and list must be present. The comparison is true when both or
        // neither are, and "[]" and "[!]" are the neither case.
        if (isRange == !chars.empty()) return nullptr;
        NodePtr n = node(isRange ? NodeKind::Range : NodeKind::List);
        n->negate = negate;
        n->lo = lo;
        n->hi = hi;
        n->list = std::move(chars);
        current.children.push_back(n);
        break;
      }
      // An Error token ends up here, and the null tree is what Compile turns into its error.
      default: return nullptr;
    }
  }
}

// ---------------------------------------------------------------------------
// Matchers

enum class MKind : std::uint8_t {
  Any,
  Super,
  Single,
  Nothing,
  List,
  Range,
  Text,
  AnyOf,
  BTree,
  Contains,
  EveryOf,
  Min,
  Max,
  Prefix,
  Suffix,
  PrefixSuffix,
  PrefixAny,
  SuffixAny,
  Row,
};

struct Matcher;
using MatcherPtr = std::shared_ptr<const Matcher>;

// As with Node, one struct holds the fields of all kinds. make turns it into a const object, so
// one matcher can be shared between trees, and a rewrite has to work on a copy.
struct Matcher {
  MKind kind;
  std::u32string runes;  // separators (Any, Single, PrefixAny, SuffixAny), chars (List)
  std::string str;       // Text, Contains, Prefix, Suffix, PrefixSuffix's prefix
  std::string str2;      // PrefixSuffix's suffix
  char32_t lo = 0, hi = 0;
  bool negate = false;
  int limit = 0;                     // Min, Max
  int runesLength = 0;               // Text, Row
  std::vector<MatcherPtr> children;  // AnyOf, EveryOf, Row
  MatcherPtr value, left, right;     // BTree
  // Rune lengths as lengthOf gives them, with -1 for unknown. An absent side keeps 0.
  int valueLen = 0, leftLen = 0, rightLen = 0, length = 0;
};

MatcherPtr make(Matcher m) { return std::make_shared<const Matcher>(std::move(m)); }

Matcher base(MKind kind) {
  Matcher m;
  m.kind = kind;
  return m;
}

MatcherPtr makeText(std::string s) {
  Matcher m = base(MKind::Text);
  m.runesLength = static_cast<int>(utf8::RuneCountInString(s));
  m.str = std::move(s);
  return make(std::move(m));
}

MatcherPtr makeWithRunes(MKind kind, std::u32string runes, bool negate = false) {
  Matcher m = base(kind);
  m.runes = std::move(runes);
  m.negate = negate;
  return make(std::move(m));
}

MatcherPtr makeStr(MKind kind, std::string s, std::u32string runes = {}) {
  Matcher m = base(kind);
  m.str = std::move(s);
  m.runes = std::move(runes);
  return make(std::move(m));
}

MatcherPtr makeLimit(MKind kind, int limit) {
  Matcher m = base(kind);
  m.limit = limit;
  return make(std::move(m));
}

MatcherPtr makeList(MKind kind, std::vector<MatcherPtr> children, int runesLength = 0) {
  Matcher m = base(kind);
  m.children = std::move(children);
  m.runesLength = runesLength;
  return make(std::move(m));
}

int lengthOf(const Matcher& m);

// Adds up the lengths of the parts, and one unknown part makes the sum unknown. A three-rune text
// with a Single on its left and no right side gives 3 + 1 + 0 = 4; with an Any on its left it
// gives -1.
MatcherPtr makeBTree(MatcherPtr value, MatcherPtr left, MatcherPtr right) {
  Matcher m = base(MKind::BTree);
  bool known = true;
  m.valueLen = lengthOf(*value);
  if (m.valueLen == -1) known = false;
  if (left) {
    m.leftLen = lengthOf(*left);
    if (m.leftLen == -1) known = false;
  }
  if (right) {
    m.rightLen = lengthOf(*right);
    if (m.rightLen == -1) known = false;
  }
  m.length = known ? m.leftLen + m.valueLen + m.rightLen : -1;
  m.value = std::move(value);
  m.left = std::move(left);
  m.right = std::move(right);
  return make(std::move(m));
}

// The length in runes a matcher always matches, or -1.
int lengthOf(const Matcher& m) {
  switch (m.kind) {
    case MKind::Single:
    case MKind::List:
    case MKind::Range: return 1;
    case MKind::Nothing: return 0;
    case MKind::Text:
    case MKind::Row: return m.runesLength;
    case MKind::BTree: return m.length;
    case MKind::AnyOf: {
      // A first unknown length is replaced by the next one's.
      int l = -1;
      // The order of the alternatives counts. Lengths -1 then 2 give 2, because the unknown one is
      // replaced, while 2 then -1 give -1. Two different known lengths also give -1.
      for (const MatcherPtr& c : m.children) {
        int ml = lengthOf(*c);
        if (l == -1) {
          l = ml;
        } else if (ml == -1 || l != ml) {
          return -1;
        }
      }
      return l;
    }
    // Its length is unknown as soon as it holds a matcher.
    case MKind::EveryOf: return m.children.empty() ? 0 : -1;
    default: return -1;
  }
}

// Go's range over a string: each rune with its byte offset (an invalid
// byte reads as U+FFFD of width 1).
template <class F>
void forRunes(std::string_view s, F f) {
  std::size_t i = 0;
  while (i < s.size()) {
    utf8::Decoded d = utf8::DecodeRune(s.substr(i));
    // The callback returns false to stop the walk early.
    if (!f(i, d.rune)) return;
    i += static_cast<std::size_t>(d.size);
  }
}

int runeLen(char32_t r) { return utf8::RuneLen(r); }

bool hasRune(std::u32string_view runes, char32_t r) { return runes.find(r) != std::u32string_view::npos; }

// Tries the runes in the order of the set and returns the first place of the first one that
// occurs, which need not be the leftmost hit: for the set "ba" the text "xab" gives 2, not 1. With
// a single separator there is no difference, and an empty set gives -1.
std::ptrdiff_t indexAnyRunes(std::string_view s, std::u32string_view runes) {
  for (char32_t r : runes) {
    if (std::ptrdiff_t i = strings::IndexRune(s, r); i != -1) return i;
  }
  return -1;
}

std::ptrdiff_t lastIndexAnyRunes(std::string_view s, std::u32string_view runes) {
  for (char32_t r : runes) {
    std::ptrdiff_t i = -1;
    if (r < utf8::RuneSelf) {
      std::size_t at = s.rfind(static_cast<char>(r));
      if (at != std::string_view::npos) i = static_cast<std::ptrdiff_t>(at);
    } else {
      // The library finds the first occurrence here.
      i = strings::IndexRune(s, r);
    }
    if (i != -1) return i;
  }
  return -1;
}

// Where a matcher matches first in a text, and the byte lengths it can
// match there, ascending.
struct Found {
  std::ptrdiff_t index = -1;
  std::vector<int> segments;
};

// Matching state: the first runtime error (an index past the end of a
// text) stops everything.
struct Run {
  // Once this is set, matchOne and indexOf return at once. A false or an empty result then says
  // nothing about the text, so a caller that would go on after one has to look here first.
  std::optional<std::string> panic;
};

bool matchOne(Run& run, const Matcher& m, std::string_view s);
Found indexOf(Run& run, const Matcher& m, std::string_view s);

// A single-rune matcher's "first rune it accepts".
template <class Accept>
Found indexRune(std::string_view s, Accept accept) {
  Found f;
  forRunes(s, [&](std::size_t i, char32_t r) {
    if (accept(r)) {
      f.index = static_cast<std::ptrdiff_t>(i);
      f.segments = {runeLen(r)};
      return false;
    }
    return true;
  });
  return f;
}

// The caller judges the first rune and passes the verdict in; what is added here is that no bytes
// may follow that rune. In Go an empty text decodes as U+FFFD with size 0, so it passes this test
// and the verdict on U+FFFD decides.
bool matchSingleRune(std::string_view s, bool accepted) {
  utf8::Decoded d = utf8::DecodeRune(s);
  if (s.size() > static_cast<std::size_t>(d.size)) return false;
  return accepted;
}

// Joins two ascending lists into one and keeps a value found in both once: {1, 3} and {2, 3} give
// {1, 2, 3}. The BTree loop reads lengths from the back as longest first, so the order must hold.
std::vector<int> mergeSorted(const std::vector<int>& a, const std::vector<int>& b) {
  std::vector<int> out;
  std::size_t x = 0, y = 0;
  while (x < a.size() || y < b.size()) {
    if (x >= a.size()) {
      out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(y), b.end());
      break;
    }
    if (y >= b.size()) {
      out.insert(out.end(), a.begin() + static_cast<std::ptrdiff_t>(x), a.end());
      break;
    }
    if (a[x] == b[y]) {
      out.push_back(a[x]);
      ++x;
      ++y;
    } else if (a[x] < b[y]) {
      out.push_back(a[x++]);
    } else {
      out.push_back(b[y++]);
    }
  }
  return out;
}

// Gives each child in turn the piece of text that its fixed rune length covers, starting where the
// one before it ended. Text after the last child is not looked at; the Row case of matchOne rules
// that out by counting runes first.
bool rowMatchAll(Run& run, const Matcher& m, std::string_view s) {
  std::size_t idx = 0;
  for (const MatcherPtr& c : m.children) {
    int length = lengthOf(*c);
    std::size_t next = 0;
    int count = 0;
    forRunes(s.substr(idx), [&](std::size_t i, char32_t) {
      next = i;
      ++count;
      return count != length;
    });
    if (count < length) return false;
    // next is the byte offset at which the child's last rune starts, so the piece is next + 1
    // bytes long. For a Text "ab" next is 1 and the piece has 2 bytes. A last rune wider than one
    // byte is cut after its first byte.
    std::size_t end = idx + next + 1;
    // This happens when no text is left and the child is zero runes long: next stays 0 and end is
    // one more than the size. A longer child has already returned on the count above.
    if (end > s.size()) {
      run.panic = "runtime error: slice bounds out of range [:" + std::to_string(end) + "] with length " +
                  std::to_string(s.size());
      return false;
    }
    if (!matchOne(run, *c, s.substr(idx, next + 1))) return false;
    idx = end;
  }
  return true;
}

bool matchOne(Run& run, const Matcher& m, std::string_view s) {
  if (run.panic) return false;
  switch (m.kind) {
    case MKind::Any: return indexAnyRunes(s, m.runes) == -1;
    case MKind::Super: return true;
    case MKind::Single: {
      utf8::Decoded d = utf8::DecodeRune(s);
      return matchSingleRune(s, !hasRune(m.runes, d.rune));
    }
    case MKind::Nothing: return s.empty();
    case MKind::List: {
      utf8::Decoded d = utf8::DecodeRune(s);
      // Comparing with negate turns the answer round for "[!...]"; Range below does the same.
      return matchSingleRune(s, hasRune(m.runes, d.rune) != m.negate);
    }
    case MKind::Range: {
      utf8::Decoded d = utf8::DecodeRune(s);
      return matchSingleRune(s, (d.rune >= m.lo && d.rune <= m.hi) != m.negate);
    }
    case MKind::Text: return s == m.str;
    // Alternatives are tried in order and the first match returns, so a runtime error in a later
    // one shows only when the earlier ones fail.
    case MKind::AnyOf:
      for (const MatcherPtr& c : m.children) {
        if (matchOne(run, *c, s)) return true;
        if (run.panic) return false;
      }
      return false;
    case MKind::Contains: return strings::Contains(s, m.str) != m.negate;
    case MKind::EveryOf:
      for (const MatcherPtr& c : m.children) {
        if (!matchOne(run, *c, s)) return false;
      }
      return true;
    case MKind::Min: {
      int l = 0;
      bool reached = false;
      forRunes(s, [&](std::size_t, char32_t) {
        ++l;
        reached = l >= m.limit;
        return !reached;
      });
      return reached;
    }
    case MKind::Max: {
      int l = 0;
      bool over = false;
      forRunes(s, [&](std::size_t, char32_t) {
        ++l;
        over = l > m.limit;
        return !over;
      });
      return !over;
    }
    case MKind::Prefix: return strings::HasPrefix(s, m.str);
    case MKind::Suffix: return strings::HasSuffix(s, m.str);
    // The two tests are independent and may cover the same bytes: "ab**ba" becomes this matcher
    // and accepts "aba".
    case MKind::PrefixSuffix: return strings::HasPrefix(s, m.str) && strings::HasSuffix(s, m.str2);
    // The prefix test has to come first, because substr throws when its start lies past the end.
    // In SuffixAny the suffix test likewise keeps the size subtraction from wrapping round.
    case MKind::PrefixAny: return strings::HasPrefix(s, m.str) && indexAnyRunes(s.substr(m.str.size()), m.runes) == -1;
    case MKind::SuffixAny:
      return strings::HasSuffix(s, m.str) && indexAnyRunes(s.substr(0, s.size() - m.str.size()), m.runes) == -1;
    case MKind::Row: {
      int count = 0;
      bool over = false;
      forRunes(s, [&](std::size_t, char32_t) {
        ++count;
        over = count > m.runesLength;
        return !over;
      });
      // The rune count must be exact before the children are tried, as rowMatchAll would accept a
      // longer text.
      return !over && count == m.runesLength && rowMatchAll(run, m, s);
    }
    // Looks for the value in the text, then matches all that lies before it against the left side
    // and all that lies after it against the right. When a hit does not work out, the search goes
    // on further right.
    case MKind::BTree: {
      const std::size_t inputLen = s.size();
      // Rune counts used as byte offsets, as the library does.
      std::size_t offset = 0, limit = 0;
      // A text with fewer bytes than the runes needed cannot match. Both bounds then stay 0 and
      // the loop does not run.
      if (!(m.length != -1 && static_cast<std::size_t>(m.length) > inputLen)) {
        // The value is sought only where known lengths of the sides leave room for it. With a left
        // length of 1, a right length of 2 and 6 bytes of input, the search covers bytes 1 up to
        // 4.
        if (m.leftLen >= 0) offset = static_cast<std::size_t>(m.leftLen);
        if (m.rightLen >= 0) {
          std::ptrdiff_t l = static_cast<std::ptrdiff_t>(inputLen) - m.rightLen;
          limit = l < 0 ? 0 : static_cast<std::size_t>(l);
          if (l < 0) offset = limit + 1;  // an empty loop, as Go's negative limit gives
        } else {
          limit = inputLen;
        }
      }
      while (offset < limit) {
        Found f = indexOf(run, *m.value, s.substr(offset, limit - offset));
        if (run.panic || f.index == -1) return false;
        std::size_t at = offset + static_cast<std::size_t>(f.index);
        std::string_view l = s.substr(0, at);
        // An absent side means that nothing may stand there, so the value has to touch that end of
        // the text.
        bool left = m.left ? matchOne(run, *m.left, l) : l.empty();
        if (run.panic) return false;
        if (left) {
          // Lengths are ascending, so going backwards tries the longest match of the value first.
          for (std::size_t i = f.segments.size(); i-- > 0;) {
            std::size_t end = at + static_cast<std::size_t>(f.segments[i]);
            std::string_view r = inputLen <= end ? std::string_view() : s.substr(end);
            bool right = m.right ? matchOne(run, *m.right, r) : r.empty();
            if (run.panic) return false;
            if (right) return true;
          }
        }
        // Moves on by one rune from the start of the hit and not from its end, so overlapping hits
        // get their turn: "aa" in "aaa" is tried at 0 and then at 1.
        utf8::Decoded d = utf8::DecodeRune(s.substr(at));
        offset = at + static_cast<std::size_t>(d.size);
      }
      return false;
    }
  }
  return false;
}

// The lengths for a matcher that can stop at any rune boundary: each rune start and the end,
// shifted by offset. "ab" with offset 0 gives {0, 1, 2}, and the empty text gives just the offset.
Found everyPosition(std::string_view s, std::size_t from, std::size_t offset) {
  Found f;
  f.index = 0;
  forRunes(s, [&](std::size_t i, char32_t) {
    f.segments.push_back(static_cast<int>(offset + i));
    return true;
  });
  f.segments.push_back(static_cast<int>(offset + s.size()));
  (void)from;
  return f;
}

// Searches where matchOne tests a whole text: it returns one start together with the byte lengths
// possible from there. BTree uses it to place its value.
Found indexOf(Run& run, const Matcher& m, std::string_view s) {
  Found none;
  if (run.panic) return none;
  switch (m.kind) {
    case MKind::Any: {
      std::ptrdiff_t found = indexAnyRunes(s, m.runes);
      // A separator at the very start still leaves an empty match, so Any is found at 0 in every
      // text. For "ab/c" the text is cut before the "/" and the lengths are {0, 1, 2}.
      if (found == 0) return {0, {0}};
      if (found > 0) s = s.substr(0, static_cast<std::size_t>(found));
      return everyPosition(s, 0, 0);
    }
    case MKind::Super: return everyPosition(s, 0, 0);
    case MKind::Single: return indexRune(s, [&](char32_t r) { return !hasRune(m.runes, r); });
    case MKind::Nothing: return {0, {0}};
    case MKind::List: return indexRune(s, [&](char32_t r) { return m.negate == !hasRune(m.runes, r); });
    case MKind::Range: return indexRune(s, [&](char32_t r) { return m.negate != (r >= m.lo && r <= m.hi); });
    case MKind::Text: {
      std::ptrdiff_t i = strings::Index(s, m.str);
      if (i == -1) return none;
      return {i, {static_cast<int>(m.str.size())}};
    }
    case MKind::AnyOf: {
      Found best;
      for (const MatcherPtr& c : m.children) {
        Found f = indexOf(run, *c, s);
        if (run.panic) return none;
        if (f.index == -1) continue;
        // The leftmost hit wins, and alternatives that start at the same place pool their lengths.
        // A hit further right is dropped here; the BTree loop can come upon it when it searches
        // on.
        if (best.index == -1 || f.index < best.index) {
          best = std::move(f);
        } else if (f.index == best.index) {
          best.segments = mergeSorted(best.segments, f.segments);
        }
      }
      return best;
    }
    case MKind::Contains: {
      std::size_t offset = 0;
      std::ptrdiff_t idx = strings::Index(s, m.str);
      // The match must reach at least to the end of the first occurrence: "ab" in "xaby" gives
      // start 0 and lengths {3, 4}. When negated it must stop before that occurrence, so "/" in
      // "ab/c" gives {0, 1, 2}.
      if (!m.negate) {
        if (idx == -1) return none;
        offset = static_cast<std::size_t>(idx) + m.str.size();
        if (s.size() <= offset) return {0, {static_cast<int>(offset)}};
        s = s.substr(offset);
      } else if (idx != -1) {
        s = s.substr(0, static_cast<std::size_t>(idx));
      }
      return everyPosition(s, 0, offset);
    }
    case MKind::EveryOf: {
      std::size_t index = 0, offset = 0;
      std::vector<int> current;
      std::string_view sub = s;
      for (std::size_t i = 0; i < m.children.size(); ++i) {
        Found f = indexOf(run, *m.children[i], sub);
        if (run.panic || f.index == -1) return none;
        if (i == 0) {
          current = f.segments;
        } else {
          std::vector<int> next;
          // Lengths are counted from each child's own start. If this child starts further right
          // than the one before, the earlier lengths shrink by that distance before they are
          // compared.
          std::ptrdiff_t delta = static_cast<std::ptrdiff_t>(index) - (f.index + static_cast<std::ptrdiff_t>(offset));
          for (int ex : current) {
            for (int n : f.segments) {
              if (ex + delta == n) next.push_back(n);
            }
          }
          if (next.empty()) return none;
          current = std::move(next);
        }
        index = static_cast<std::size_t>(f.index) + offset;
        sub = s.substr(index);
        offset += static_cast<std::size_t>(f.index);
      }
      return {static_cast<std::ptrdiff_t>(index), std::move(current)};
    }
    case MKind::Min: {
      // A cheap test on bytes: fewer bytes than the limit cannot hold that many runes. Wide runes
      // can pass it and still be too few, which the empty segments show below.
      if (static_cast<std::ptrdiff_t>(s.size()) - m.limit + 1 <= 0) return none;
      Found f;
      int count = 0;
      forRunes(s, [&](std::size_t i, char32_t r) {
        ++count;
        if (count >= m.limit) f.segments.push_back(static_cast<int>(i) + runeLen(r));
        return true;
      });
      if (f.segments.empty()) return none;
      f.index = 0;
      return f;
    }
    case MKind::Max: {
      Found f;
      f.index = 0;
      // Matching nothing is within the limit too, so 0 is among the lengths and the search
      // succeeds on every text.
      f.segments.push_back(0);
      int count = 0;
      forRunes(s, [&](std::size_t i, char32_t r) {
        ++count;
        if (count > m.limit) return false;
        f.segments.push_back(static_cast<int>(i) + runeLen(r));
        return true;
      });
      return f;
    }
    // Starts at the first occurrence and can end after the prefix itself or after any rune behind
    // it.
    case MKind::Prefix: {
      std::ptrdiff_t idx = strings::Index(s, m.str);
      if (idx == -1) return none;
      const int length = static_cast<int>(m.str.size());
      std::size_t after = static_cast<std::size_t>(idx) + m.str.size();
      std::string_view sub = s.size() > after ? s.substr(after) : std::string_view();
      Found f;
      f.index = idx;
      f.segments.push_back(length);
      forRunes(sub, [&](std::size_t i, char32_t r) {
        f.segments.push_back(length + static_cast<int>(i) + runeLen(r));
        return true;
      });
      return f;
    }
    // Whatever stands before the text belongs to the match, so the start is 0. The one length
    // offered ends at the first occurrence: "ab" in "xabab" gives 3.
    case MKind::Suffix: {
      std::ptrdiff_t idx = strings::Index(s, m.str);
      if (idx == -1) return none;
      return {0, {static_cast<int>(idx + static_cast<std::ptrdiff_t>(m.str.size()))}};
    }
    case MKind::PrefixSuffix: {
      std::ptrdiff_t prefixIdx = strings::Index(s, m.str);
      if (prefixIdx == -1) return none;
      const std::ptrdiff_t suffixLen = static_cast<std::ptrdiff_t>(m.str2.size());
      const std::ptrdiff_t rest = static_cast<std::ptrdiff_t>(s.size()) - prefixIdx;
      if (suffixLen <= 0) return {prefixIdx, {static_cast<int>(rest)}};
      if (rest <= 0) return none;
      Found f;
      std::string_view sub = s.substr(static_cast<std::size_t>(prefixIdx));
      // Collects the ends of the suffix from right to left, cutting the text at each hit, and
      // reverses them afterwards to get them ascending. Prefix "a" and suffix "b" in "xabcb" give
      // start 1 and lengths {2, 4}.
      while (true) {
        std::ptrdiff_t suffixIdx = strings::LastIndex(sub, m.str2);
        if (suffixIdx == -1) break;
        f.segments.push_back(static_cast<int>(suffixIdx + suffixLen));
        sub = sub.substr(0, static_cast<std::size_t>(suffixIdx));
      }
      if (f.segments.empty()) return none;
      std::reverse(f.segments.begin(), f.segments.end());
      f.index = prefixIdx;
      return f;
    }
    case MKind::PrefixAny: {
      std::ptrdiff_t idx = strings::Index(s, m.str);
      if (idx == -1) return none;
      const int n = static_cast<int>(m.str.size());
      std::string_view sub = s.substr(static_cast<std::size_t>(idx) + m.str.size());
      // As for Prefix, except that the match may not run over a separator: "a" in "xabc/d" gives
      // start 1 and lengths {1, 2, 3}.
      if (std::ptrdiff_t i = indexAnyRunes(sub, m.runes); i > -1) sub = sub.substr(0, static_cast<std::size_t>(i));
      Found f;
      f.index = idx;
      f.segments.push_back(n);
      forRunes(sub, [&](std::size_t i, char32_t r) {
        f.segments.push_back(n + static_cast<int>(i) + runeLen(r));
        return true;
      });
      return f;
    }
    case MKind::SuffixAny: {
      std::ptrdiff_t idx = strings::Index(s, m.str);
      if (idx == -1) return none;
      // The match begins right after the last separator before the text, or at 0 if there is none,
      // as -1 + 1 gives. For ".go" in "a/bc.go" the text is at 4 and the "/" at 1, so the start is
      // 2 and the length 4 + 3 - 2 = 5.
      std::ptrdiff_t i = lastIndexAnyRunes(s.substr(0, static_cast<std::size_t>(idx)), m.runes) + 1;
      return {i, {static_cast<int>(idx + static_cast<std::ptrdiff_t>(m.str.size()) - i)}};
    }
    case MKind::Row: {
      Found f;
      forRunes(s, [&](std::size_t i, char32_t) {
        // Every rune takes at least one byte, so once fewer bytes than runes are left no later
        // start can work either.
        if (static_cast<std::ptrdiff_t>(s.size() - i) < m.runesLength) return false;
        if (rowMatchAll(run, m, s.substr(i))) {
          f.index = static_cast<std::ptrdiff_t>(i);
          f.segments = {m.runesLength};
          return false;
        }
        return !run.panic;
      });
      return f;
    }
    case MKind::BTree: return none;
  }
  return none;
}

// ---------------------------------------------------------------------------
// Compiler

MatcherPtr optimize(const MatcherPtr& m) {
  if (!m) return m;
  switch (m->kind) {
    case MKind::Any:
      if (m->runes.empty()) return make(base(MKind::Super));
      return m;
    case MKind::AnyOf:
      if (m->children.size() == 1) return m->children[0];
      return m;
    case MKind::List:
      // As a Text it can take part in the rewrites of BTree below, which look for a Text value.
      if (!m->negate && m->runes.size() == 1) return makeText(toUtf8(m->runes));
      return m;
    case MKind::BTree: {
      Matcher copy = *m;
      // The sides go first because the rules below test their kinds. In "ab**ba" the left tree for
      // "ab**" must already be a Prefix before the whole can become a PrefixSuffix.
      copy.left = optimize(m->left);
      copy.right = optimize(m->right);
      if (copy.value->kind != MKind::Text) return make(std::move(copy));
      const std::string& text = copy.value->str;
      const Matcher* l = copy.left.get();
      const Matcher* r = copy.right.get();
      auto is = [](const Matcher* x, MKind k) { return x != nullptr && x->kind == k; };
      if (!l && !r) return makeText(text);
      if (is(l, MKind::Super) && is(r, MKind::Super)) return makeStr(MKind::Contains, text);
      if (is(l, MKind::Super) && !r) return makeStr(MKind::Suffix, text);
      if (is(r, MKind::Super) && !l) return makeStr(MKind::Prefix, text);
      if (!l && is(r, MKind::Suffix)) {
        Matcher ps = base(MKind::PrefixSuffix);
        ps.str = text;
        ps.str2 = r->str;
        return make(std::move(ps));
      }
      if (!r && is(l, MKind::Prefix)) {
        Matcher ps = base(MKind::PrefixSuffix);
        ps.str = l->str;
        ps.str2 = text;
        return make(std::move(ps));
      }
      // This is the shape of "*.go": Any on the left, the text ".go" and nothing on the right. The
      // separators of the Any move into the new matcher, so the part before ".go" still may not
      // hold a "/".
      if (!r && is(l, MKind::Any)) return makeStr(MKind::SuffixAny, text, l->runes);
      if (!l && is(r, MKind::Any)) return makeStr(MKind::PrefixAny, text, r->runes);
      return make(std::move(copy));
    }
    default: return m;
  }
}

// Wildcards that together only count runes or exclude separators.
MatcherPtr glueAsEvery(std::span<const MatcherPtr> ms) {
  if (ms.size() <= 1) return nullptr;
  bool hasAny = false, hasSuper = false, hasSingle = false;
  int min = 0;
  std::u32string separator;
  for (std::size_t i = 0; i < ms.size(); ++i) {
    const Matcher& m = *ms[i];
    std::u32string sep;
    switch (m.kind) {
      case MKind::Super: hasSuper = true; break;
      case MKind::Any:
        sep = m.runes;
        hasAny = true;
        break;
      case MKind::Single:
        sep = m.runes;
        hasSingle = true;
        ++min;
        break;
      case MKind::List:
        if (!m.negate) return nullptr;
        sep = m.runes;
        hasSingle = true;
        ++min;
        break;
      default: return nullptr;
    }
    if (i == 0) separator = sep;
    // All matchers must exclude the same runes. Super excludes none, so it does not glue with an
    // Any that excludes "/", and "***" stays two matchers.
    if (sep != separator) return nullptr;
  }
  if (hasSuper && !hasAny && !hasSingle) return make(base(MKind::Super));
  if (hasAny && !hasSuper && !hasSingle) return makeWithRunes(MKind::Any, separator);
  if ((hasAny || hasSuper) && min > 0 && separator.empty()) return makeLimit(MKind::Min, min);
  std::vector<MatcherPtr> every;
  if (min > 0) {
    every.push_back(makeLimit(MKind::Min, min));
    if (!hasAny && !hasSuper) every.push_back(makeLimit(MKind::Max, min));
  }
  if (!separator.empty()) {
    Matcher c = base(MKind::Contains);
    c.str = toUtf8(separator);
    c.negate = true;
    every.push_back(make(std::move(c)));
  }
  return makeList(MKind::EveryOf, std::move(every));
}

// Joins neighbours that all have a known rune length, and the Row's length is their sum: "a?b"
// gives 1 + 1 + 1 = 3. A single unknown length refuses the run.
MatcherPtr glueAsRow(std::span<const MatcherPtr> ms) {
  if (ms.size() <= 1) return nullptr;
  int total = 0;
  for (const MatcherPtr& m : ms) {
    int l = lengthOf(*m);
    if (l == -1) return nullptr;
    total += l;
  }
  return makeList(MKind::Row, std::vector<MatcherPtr>(ms.begin(), ms.end()), total);
}

MatcherPtr glue(std::span<const MatcherPtr> ms) {
  if (MatcherPtr m = glueAsEvery(ms)) return m;
  return glueAsRow(ms);
}

// Glues one run of neighbours per round, the best found among all runs, until no run can be glued.
// glue refuses runs shorter than two, so each round shortens the list and the loop ends.
std::vector<MatcherPtr> minimize(std::vector<MatcherPtr> ms) {
  while (true) {
    MatcherPtr done;
    std::size_t left = 0, right = 0, count = 0;
    for (std::size_t l = 0; l < ms.size(); ++l) {
      for (std::size_t r = ms.size(); r > l; --r) {
        MatcherPtr glued = glue(std::span<const MatcherPtr>(ms).subspan(l, r - l));
        if (!glued) continue;
        bool swap = !done;
        if (done) {
          int cl = lengthOf(*done), gl = lengthOf(*glued);
          // A later run wins if it has a greater known length or covers more matchers, and on a
          // tie the earlier one stays. In "a?*" the Row for "a?" is found first, and the run "?*",
          // also two matchers but of unknown length, does not replace it.
          swap = (cl > -1 && gl > -1 && gl > cl) || count < r - l;
        }
        if (swap) {
          done = glued;
          left = l;
          right = r;
          count = r - l;
        }
      }
    }
    if (!done) return ms;
    std::vector<MatcherPtr> next(ms.begin(), ms.begin() + static_cast<std::ptrdiff_t>(left));
    next.push_back(done);
    next.insert(next.end(), ms.begin() + static_cast<std::ptrdiff_t>(right), ms.end());
    if (next.size() == ms.size()) return next;
    ms = std::move(next);
  }
}

// Builds one matcher from a list that must not be empty; the calls below check this before they
// recurse.
MatcherPtr compileMatchers(std::span<const MatcherPtr> ms) {
  if (ms.size() == 1) return ms[0];
  if (MatcherPtr m = glue(ms)) return m;
  std::ptrdiff_t idx = -1;
  int maxLen = -1;
  for (std::size_t i = 0; i < ms.size(); ++i) {
    int l = lengthOf(*ms[i]);
    // With >= the last of several equally long parts is taken: "ab*cd" is split around "cd", and
    // "ab*" becomes its left side.
    if (l != -1 && l >= maxLen) {
      maxLen = l;
      idx = static_cast<std::ptrdiff_t>(i);
    }
  }
  // When no part has a known length the first one becomes the value and all the others go to the
  // right side. "***" ends as a Super with an Any on its right.
  if (idx == -1) return makeBTree(ms[0], nullptr, compileMatchers(ms.subspan(1)));
  auto i = static_cast<std::size_t>(idx);
  MatcherPtr l = i > 0 ? compileMatchers(ms.subspan(0, i)) : nullptr;
  MatcherPtr r = i + 1 < ms.size() ? compileMatchers(ms.subspan(i + 1)) : nullptr;
  return makeBTree(ms[i], l, r);
}

// The parts at the start and at the end that every alternative shares.
void commonChildren(const std::vector<NodePtr>& nodes, std::vector<NodePtr>& commonLeft,
                    std::vector<NodePtr>& commonRight) {
  if (nodes.size() <= 1) return;
  // The walk goes over the shortest alternative, so its indexes from the left exist in all the
  // others.
  std::size_t idx = 0;
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    if (nodes[i]->children.size() < nodes[idx]->children.size()) idx = i;
  }
  const Node& tree = *nodes[idx];
  const std::ptrdiff_t treeLength = static_cast<std::ptrdiff_t>(tree.children.size());
  std::vector<NodePtr> right(static_cast<std::size_t>(treeLength));
  std::ptrdiff_t lastRight = treeLength;
  bool breakLeft = false, breakRight = false;
  std::ptrdiff_t total = 0;
  for (std::ptrdiff_t i = 0, j = treeLength - 1; total < treeLength && j >= 0 && !(breakLeft && breakRight); ++i, --j) {
    const NodePtr& treeLeft = tree.children[static_cast<std::size_t>(i)];
    const NodePtr& treeRight = tree.children[static_cast<std::size_t>(j)];
    for (std::size_t k = 0; k < nodes.size() && !(breakLeft && breakRight); ++k) {
      if (k == idx) continue;
      const auto& other = nodes[k]->children;
      const Node& restLeft = *other[static_cast<std::size_t>(i)];
      const Node& restRight =
          *other[static_cast<std::size_t>(j + static_cast<std::ptrdiff_t>(other.size()) - treeLength)];
      breakLeft = breakLeft || !treeLeft->Equal(restLeft);
      // When the two walks meet, the child goes to the left part only. Otherwise "{a,a}" would
      // count its single child on both sides.
      breakRight = breakRight || (!breakLeft && j <= i);
      breakRight = breakRight || !treeRight->Equal(restRight);
    }
    if (!breakLeft) {
      ++total;
      commonLeft.push_back(treeLeft);
    }
    if (!breakRight) {
      ++total;
      lastRight = j;
      right[static_cast<std::size_t>(j)] = treeRight;
    }
  }
  commonRight.assign(right.begin() + lastRight, right.end());
}

// Takes shared parts out of the alternatives: "{a*x,a*y}" becomes the pattern "a*" followed by an
// alternative of "x" and "y". Whole nodes are compared, so "{abc,abd}" shares nothing. Null means
// that there was nothing to take out.
NodePtr minimizeAnyOf(const Node& tree) {
  for (const NodePtr& c : tree.children) {
    if (c->kind != NodeKind::Pattern) return nullptr;
  }
  std::vector<NodePtr> commonLeft, commonRight;
  commonChildren(tree.children, commonLeft, commonRight);
  if (commonLeft.empty() && commonRight.empty()) return nullptr;
  std::vector<NodePtr> result;
  if (!commonLeft.empty()) result.push_back(node(NodeKind::Pattern, commonLeft));
  std::vector<NodePtr> anyOf;
  for (const NodePtr& child : tree.children) {
    auto from = child->children.begin() + static_cast<std::ptrdiff_t>(commonLeft.size());
    auto to = child->children.end() - static_cast<std::ptrdiff_t>(commonRight.size());
    // An alternative used up by the shared parts still has to match the empty text. "{a,a*}"
    // becomes "a" followed by either Nothing or "*".
    NodePtr n = from >= to ? node(NodeKind::Nothing) : node(NodeKind::Pattern, std::vector<NodePtr>(from, to));
    bool seen = std::any_of(anyOf.begin(), anyOf.end(), [&](const NodePtr& a) { return a->Equal(*n); });
    if (!seen) anyOf.push_back(n);
  }
  // If all that is left is one Nothing it is left out, so "{a,a}" becomes just "a".
  if (anyOf.size() == 1 && anyOf[0]->kind != NodeKind::Nothing) {
    result.push_back(anyOf[0]);
  } else if (anyOf.size() > 1) {
    result.push_back(node(NodeKind::AnyOf, anyOf));
  }
  if (!commonRight.empty()) result.push_back(node(NodeKind::Pattern, commonRight));
  return node(NodeKind::Pattern, result);
}

MatcherPtr compileNode(const Node& tree);

std::vector<MatcherPtr> compileChildren(const Node& tree) {
  std::vector<MatcherPtr> out;
  out.reserve(tree.children.size());
  // compileNode returns an AnyOf without optimizing it, so this call is what turns "{a}" into its
  // only alternative.
  for (const NodePtr& c : tree.children) out.push_back(optimize(compileNode(*c)));
  return out;
}

// Any and Single get these runes. Super, List and Range do not look at them, so "**" runs across
// directories and "[!a]" accepts a "/".
constexpr char32_t kSeparators[] = U"/";

MatcherPtr compileNode(const Node& tree) {
  MatcherPtr m;
  switch (tree.kind) {
    case NodeKind::AnyOf: {
      if (NodePtr n = minimizeAnyOf(tree)) return compileNode(*n);
      return makeList(MKind::AnyOf, compileChildren(tree));
    }
    case NodeKind::Pattern:
      // The empty pattern, and an empty alternative as in "{a,}", match only the empty text.
      // compileMatchers could not take the empty list.
      if (tree.children.empty()) return make(base(MKind::Nothing));
      m = compileMatchers(minimize(compileChildren(tree)));
      break;
    case NodeKind::Any: m = makeWithRunes(MKind::Any, kSeparators); break;
    case NodeKind::Super: m = make(base(MKind::Super)); break;
    case NodeKind::Single: m = makeWithRunes(MKind::Single, kSeparators); break;
    case NodeKind::Nothing: m = make(base(MKind::Nothing)); break;
    case NodeKind::List: m = makeWithRunes(MKind::List, tree.list, tree.negate); break;
    case NodeKind::Range: {
      Matcher r = base(MKind::Range);
      r.lo = tree.lo;
      r.hi = tree.hi;
      r.negate = tree.negate;
      m = make(std::move(r));
      break;
    }
    case NodeKind::Text: m = makeText(tree.text); break;
  }
  return optimize(m);
}

}  // namespace

struct Glob::Program {
  MatcherPtr root;
};

// Only parsing can fail; a tree that parses gets a matcher. What the matcher does wrong at run
// time comes out of Match instead.
Result<Glob> Glob::Compile(std::string_view pattern) {
  NodePtr tree = parse(pattern);
  if (!tree) return Error("invalid glob pattern: " + std::string(pattern));
  Glob g;
  auto program = std::make_shared<Program>();
  program->root = compileNode(*tree);
  g.program_ = std::move(program);
  return g;
}

// "**" parses to a lone Super, so the result holds a Glob and taking its value here is sound.
Glob Glob::MatchAll() { return std::move(Compile("**")).value(); }

Result<bool> Glob::Match(std::string_view name) const {
  // The state of a match lives in this call, and the compiled matchers are only read.
  Run run;
  bool matched = matchOne(run, *program_->root, name);
  // Checked before the answer is used, because a match stopped by a runtime error also returns
  // false.
  if (run.panic) return Error(*run.panic);
  return matched;
}

}  // namespace zuziradi::glob
