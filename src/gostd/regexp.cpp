#include "gostd/regexp.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "gostd/regexp_syntax.hpp"
#include "gostd/strconv.hpp"
#include "gostd/unicode.hpp"
#include "gostd/utf8.hpp"

namespace zuziradi::gostd::regexp {

struct Regexp::Impl {
  std::string expr;
  int numSubexp = 0;
  std::vector<std::string> names;
  bool hasNoWordBoundary = false;
  std::unique_ptr<RE2> re;
};

namespace {

using Piece = re2::StringPiece;

// RE2's memory budget: a small one first, since the budget also bounds the
// lazily built automata; a large one for the few patterns Go accepts whose
// RE2 program does not fit, such as \pL{1000}.
constexpr std::int64_t kSmallBudget = std::int64_t{32} << 20;
constexpr std::int64_t kLargeBudget = std::int64_t{1} << 30;

std::unique_ptr<RE2> CompileRe2(const std::string& pattern) {
  RE2::Options options;
  options.set_log_errors(false);
  options.set_max_mem(kSmallBudget);
  auto re = std::make_unique<RE2>(pattern, options);
  if (re->error_code() == RE2::ErrorPatternTooLarge) {
    options.set_max_mem(kLargeBudget);
    re = std::make_unique<RE2>(pattern, options);
  }
  return re;
}

std::string SyntaxError(std::string_view code, std::string_view fragment) {
  std::string out = "error parsing regexp: ";
  out += code;
  out += ": `";
  out += fragment;
  out += '`';
  return out;
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The text as RE2 searches it: each byte Go reads as U+FFFD because it does
// not start a valid sequence is replaced by U+FFFD's encoding, so that
// ".", "[^a]" and "\x{FFFD}" match it as they do in Go. Offsets at
// character boundaries translate back to the original text.
class Text {
 public:
  explicit Text(std::string_view original) {
    if (utf8::ValidString(original)) {
      view_ = original.data() != nullptr ? original : std::string_view("", 0);
      return;
    }
    copy_.reserve(original.size() + 16);
    for (std::size_t i = 0; i < original.size();) {
      utf8::Decoded d = utf8::DecodeRune(original.substr(i));
      if (d.rune == utf8::RuneError && d.size == 1) {
        copy_ += "\xEF\xBF\xBD";
        replacedEnds_.push_back(copy_.size());
      } else {
        copy_.append(original.substr(i, static_cast<std::size_t>(d.size)));
      }
      i += static_cast<std::size_t>(d.size);
    }
    view_ = copy_;
  }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;

  std::string_view view() const { return view_; }
  std::size_t size() const { return view_.size(); }

  // The original offset of a character boundary of view().
  std::ptrdiff_t Original(std::size_t pos) const {
    auto before = std::upper_bound(replacedEnds_.begin(), replacedEnds_.end(), pos) - replacedEnds_.begin();
    return static_cast<std::ptrdiff_t>(pos) - 2 * before;
  }

  // The width of the character at pos; 0 at the end.
  std::size_t Width(std::size_t pos) const {
    if (pos >= view_.size()) return 0;
    return static_cast<std::size_t>(utf8::DecodeRune(view_.substr(pos)).size);
  }

 private:
  std::string copy_;
  std::string_view view_;
  std::vector<std::size_t> replacedEnds_;  // view() offsets just after each replacement
};

// Leftmost-first searches of one text. Locations are in view() offsets
// until Translate turns them into offsets of the original text.
class Searcher {
 public:
  Searcher(const Regexp::Impl& impl, const Text& text) : impl_(impl), text_(text) {}

  // Whether there is a match at or after pos.
  bool Matches(std::size_t pos) {
    if (!impl_.hasNoWordBoundary) {
      return impl_.re->Match(Piece(text_.view().data(), text_.size()), pos, text_.size(), RE2::UNANCHORED, nullptr, 0);
    }
    Loc loc;
    return Find(pos, 1, loc);
  }

  // The leftmost match at or after pos with its first `groups` groups
  // (counting the whole match).
  bool Find(std::size_t pos, int groups, Loc& loc) {
    const std::string_view view = text_.view();
    const Piece piece(view.data(), view.size());
    // RE2 numbers the groups as Go does; never ask it for more than it has.
    groups = std::min(groups, 1 + impl_.re->NumberOfCapturingGroups());
    pieces_.assign(static_cast<std::size_t>(groups), Piece());
    for (;;) {
      if (!impl_.re->Match(piece, pos, view.size(), RE2::UNANCHORED, pieces_.data(), groups)) return false;
      const std::size_t start = static_cast<std::size_t>(pieces_[0].data() - view.data());
      if (start == view.size() || !IsContinuation(view[start])) break;
      // An empty match inside a multi-byte character (\B between two of its
      // bytes): Go only tries character boundaries, so search on from the
      // next one.
      pos = start + 1;
      while (pos < view.size() && IsContinuation(view[pos])) ++pos;
    }
    loc.assign(static_cast<std::size_t>(2 * groups), -1);
    for (int i = 0; i < groups; ++i) {
      const Piece& p = pieces_[static_cast<std::size_t>(i)];
      if (p.data() == nullptr) continue;
      loc[static_cast<std::size_t>(2 * i)] = p.data() - view.data();
      loc[static_cast<std::size_t>(2 * i + 1)] = p.data() - view.data() + static_cast<std::ptrdiff_t>(p.size());
    }
    return true;
  }

  // Loc in view() offsets to original offsets, padded to every group.
  Loc Translate(const Loc& loc) const {
    Loc out(static_cast<std::size_t>(2 * (impl_.numSubexp + 1)), -1);
    for (std::size_t i = 0; i < loc.size() && i < out.size(); ++i) {
      if (loc[i] >= 0) out[i] = text_.Original(static_cast<std::size_t>(loc[i]));
    }
    return out;
  }

  // Go's loop over successive matches: after an empty match the search
  // moves on by one character, and an empty match right where the
  // previous match ended is not reported.
  template <class Deliver>
  void All(int n, int groups, Deliver deliver) {
    const std::size_t end = text_.size();
    std::ptrdiff_t prevEnd = -1;
    Loc loc;
    for (std::size_t pos = 0; n > 0 && pos <= end;) {
      if (!Find(pos, groups, loc)) break;
      bool accept = true;
      if (loc[1] == static_cast<std::ptrdiff_t>(pos)) {
        if (loc[0] == prevEnd) accept = false;
        const std::size_t width = text_.Width(pos);
        pos = width > 0 ? pos + width : end + 1;
      } else {
        pos = static_cast<std::size_t>(loc[1]);
      }
      prevEnd = loc[1];
      if (accept) {
        deliver(Translate(loc));
        --n;
      }
    }
  }

 private:
  const Regexp::Impl& impl_;
  const Text& text_;
  std::vector<Piece> pieces_;
};

// Go's replaceAll: repl appends the replacement of the match at loc
// (original offsets) to the output.
template <class Replace>
std::string ReplaceAll(const Regexp::Impl& impl, std::string_view src, int groups, Replace repl) {
  Text text(src);
  Searcher searcher(impl, text);
  std::string out;
  std::size_t lastEnd = 0;   // view() offset where the last match ended
  std::size_t copiedTo = 0;  // original offset copied up to
  const std::size_t end = text.size();
  Loc loc;
  for (std::size_t pos = 0; pos <= end;) {
    if (!searcher.Find(pos, groups, loc)) break;
    Loc match = searcher.Translate(loc);
    out.append(src.substr(copiedTo, static_cast<std::size_t>(match[0]) - copiedTo));
    // No replacement for an empty match right after the previous match.
    if (static_cast<std::size_t>(loc[1]) > lastEnd || loc[0] == 0) repl(out, match);
    lastEnd = static_cast<std::size_t>(loc[1]);
    copiedTo = static_cast<std::size_t>(match[1]);
    // Move on by at least one character, counted from where this search began.
    const std::size_t width = text.Width(pos);
    if (pos + width > lastEnd) {
      pos += width;
    } else if (pos + 1 > lastEnd) {
      ++pos;
    } else {
      pos = lastEnd;
    }
  }
  out.append(src.substr(copiedTo));
  return out;
}

std::string Sub(std::string_view s, const Loc& loc, std::size_t group) {
  const std::ptrdiff_t b = loc[2 * group];
  if (b < 0) return "";
  return std::string(s.substr(static_cast<std::size_t>(b), static_cast<std::size_t>(loc[2 * group + 1] - b)));
}

std::vector<std::string> Texts(std::string_view s, const Loc& loc) {
  std::vector<std::string> out;
  out.reserve(loc.size() / 2);
  for (std::size_t g = 0; g < loc.size() / 2; ++g) out.push_back(Sub(s, loc, g));
  return out;
}

// Go's n for the FindAll methods: a negative n means every match.
int Limit(std::string_view s, int n) {
  if (n >= 0) return n;
  return s.size() >= static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(s.size()) + 1;
}

// A group reference after "$" in a template: ${name} or the longest run of
// letters, digits and "_". num is the group number when name is a decimal
// without a leading zero, else -1.
struct Reference {
  std::string_view name;
  long num = -1;
  std::string_view rest;
};

bool ExtractReference(std::string_view str, Reference& ref) {
  if (str.empty()) return false;
  const bool brace = str[0] == '{';
  if (brace) str.remove_prefix(1);
  std::size_t i = 0;
  while (i < str.size()) {
    utf8::Decoded d = utf8::DecodeRune(str.substr(i));
    if (!unicode::IsLetter(d.rune) && !unicode::IsDigit(d.rune) && d.rune != '_') break;
    i += static_cast<std::size_t>(d.size);
  }
  if (i == 0) return false;
  ref.name = str.substr(0, i);
  if (brace) {
    if (i >= str.size() || str[i] != '}') return false;
    ++i;
  }
  ref.num = 0;
  for (char c : ref.name) {
    if (c < '0' || c > '9' || ref.num >= 100000000) {
      ref.num = -1;
      break;
    }
    ref.num = ref.num * 10 + (c - '0');
  }
  if (ref.name[0] == '0' && ref.name.size() > 1) ref.num = -1;
  ref.rest = str.substr(i);
  return true;
}

const std::shared_ptr<const Regexp::Impl>& EmptyPattern() {
  static const std::shared_ptr<const Regexp::Impl> empty = [] {
    auto impl = std::make_shared<Regexp::Impl>();
    impl->names = {""};
    impl->re = CompileRe2("");
    return std::shared_ptr<const Regexp::Impl>(std::move(impl));
  }();
  return empty;
}

}  // namespace

Regexp::Regexp() : impl_(EmptyPattern()) {}

Result<Regexp> Regexp::Compile(std::string_view expr) {
  syntax::Parsed parsed = syntax::Parse(expr);
  if (!parsed.ok) return Error(SyntaxError(parsed.code, parsed.fragment));
  auto impl = std::make_shared<Impl>();
  impl->expr = std::string(expr);
  impl->numSubexp = parsed.numCap;
  impl->names = std::move(parsed.names);
  impl->hasNoWordBoundary = parsed.hasNoWordBoundary;
  impl->re = CompileRe2(parsed.re2Pattern);
  if (!impl->re->ok()) {
    // Go accepted the pattern but RE2 cannot represent it within its budget.
    return Error(SyntaxError(syntax::kInternalError, expr));
  }
  return Regexp(std::move(impl));
}

Regexp Regexp::MustCompile(std::string_view expr) {
  auto re = Compile(expr);
  if (!re.ok()) {
    const std::string quoted = strconv::CanBackquote(expr) ? "`" + std::string(expr) + "`" : strconv::Quote(expr);
    const std::string text = "regexp: Compile(" + quoted + "): " + re.error().message();
    std::fprintf(stderr, "panic: %s\n", text.c_str());
    std::abort();
  }
  return std::move(re).value();
}

const std::string& Regexp::String() const { return impl_->expr; }
int Regexp::NumSubexp() const { return impl_->numSubexp; }
const std::vector<std::string>& Regexp::SubexpNames() const { return impl_->names; }

int Regexp::SubexpIndex(std::string_view name) const {
  if (name.empty()) return -1;
  for (std::size_t i = 0; i < impl_->names.size(); ++i) {
    if (impl_->names[i] == name) return static_cast<int>(i);
  }
  return -1;
}

bool Regexp::MatchString(std::string_view s) const {
  Text text(s);
  return Searcher(*impl_, text).Matches(0);
}

std::string Regexp::FindString(std::string_view s) const {
  Loc loc = FindStringIndex(s);
  return loc.empty() ? std::string() : Sub(s, loc, 0);
}

Loc Regexp::FindStringIndex(std::string_view s) const {
  Text text(s);
  Searcher searcher(*impl_, text);
  Loc loc;
  if (!searcher.Find(0, 1, loc)) return {};
  Loc out = searcher.Translate(loc);
  out.resize(2);
  return out;
}

std::vector<std::string> Regexp::FindStringSubmatch(std::string_view s) const {
  Loc loc = FindStringSubmatchIndex(s);
  if (loc.empty()) return {};
  return Texts(s, loc);
}

Loc Regexp::FindStringSubmatchIndex(std::string_view s) const {
  Text text(s);
  Searcher searcher(*impl_, text);
  Loc loc;
  if (!searcher.Find(0, impl_->numSubexp + 1, loc)) return {};
  return searcher.Translate(loc);
}

std::vector<std::string> Regexp::FindAllString(std::string_view s, int n) const {
  std::vector<std::string> out;
  for (const Loc& loc : FindAllStringIndex(s, n)) out.push_back(Sub(s, loc, 0));
  return out;
}

std::vector<Loc> Regexp::FindAllStringIndex(std::string_view s, int n) const {
  Text text(s);
  std::vector<Loc> out;
  Searcher(*impl_, text).All(Limit(s, n), 1, [&](Loc loc) {
    loc.resize(2);
    out.push_back(std::move(loc));
  });
  return out;
}

std::vector<std::vector<std::string>> Regexp::FindAllStringSubmatch(std::string_view s, int n) const {
  std::vector<std::vector<std::string>> out;
  for (const Loc& loc : FindAllStringSubmatchIndex(s, n)) out.push_back(Texts(s, loc));
  return out;
}

std::vector<Loc> Regexp::FindAllStringSubmatchIndex(std::string_view s, int n) const {
  Text text(s);
  std::vector<Loc> out;
  Searcher(*impl_, text).All(Limit(s, n), impl_->numSubexp + 1, [&](Loc loc) { out.push_back(std::move(loc)); });
  return out;
}

std::string Regexp::ReplaceAllString(std::string_view src, std::string_view repl) const {
  // Groups are only needed when the template can refer to them.
  const int groups = repl.find('$') != std::string_view::npos ? impl_->numSubexp + 1 : 1;
  return ReplaceAll(*impl_, src, groups,
                    [&](std::string& out, const Loc& match) { ExpandString(out, repl, src, match); });
}

std::string Regexp::ReplaceAllLiteralString(std::string_view src, std::string_view repl) const {
  return ReplaceAll(*impl_, src, 1, [&](std::string& out, const Loc&) { out += repl; });
}

std::string Regexp::ReplaceAllStringFunc(std::string_view src,
                                         const std::function<std::string(std::string_view)>& repl) const {
  return ReplaceAll(*impl_, src, 1, [&](std::string& out, const Loc& match) {
    out += repl(src.substr(static_cast<std::size_t>(match[0]), static_cast<std::size_t>(match[1] - match[0])));
  });
}

void Regexp::ExpandString(std::string& dst, std::string_view tmpl, std::string_view src, const Loc& match) const {
  auto append = [&](std::size_t group) {
    if (2 * group + 1 < match.size() && match[2 * group] >= 0) {
      dst.append(src.substr(static_cast<std::size_t>(match[2 * group]),
                            static_cast<std::size_t>(match[2 * group + 1] - match[2 * group])));
      return true;
    }
    return false;
  };
  while (!tmpl.empty()) {
    const std::size_t dollar = tmpl.find('$');
    if (dollar == std::string_view::npos) break;
    dst.append(tmpl.substr(0, dollar));
    tmpl.remove_prefix(dollar + 1);
    if (!tmpl.empty() && tmpl[0] == '$') {
      dst.push_back('$');
      tmpl.remove_prefix(1);
      continue;
    }
    Reference ref;
    if (!ExtractReference(tmpl, ref)) {
      dst.push_back('$');
      continue;
    }
    tmpl = ref.rest;
    if (ref.num >= 0) {
      append(static_cast<std::size_t>(ref.num));
    } else {
      // The first group of that name that took part in the match.
      for (std::size_t i = 0; i < impl_->names.size(); ++i) {
        if (impl_->names[i] == ref.name && append(i)) break;
      }
    }
  }
  dst.append(tmpl);
}

std::vector<std::string> Regexp::Split(std::string_view s, int n) const {
  if (n == 0) return {};
  if (!impl_->expr.empty() && s.empty()) return {""};
  std::vector<std::string> out;
  std::size_t begin = 0;
  std::size_t end = 0;
  for (const Loc& match : FindAllStringIndex(s, n)) {
    if (n > 0 && out.size() >= static_cast<std::size_t>(n - 1)) break;
    end = static_cast<std::size_t>(match[0]);
    if (match[1] != 0) out.emplace_back(s.substr(begin, end - begin));
    begin = static_cast<std::size_t>(match[1]);
  }
  if (end != s.size()) out.emplace_back(s.substr(begin));
  return out;
}

std::string QuoteMeta(std::string_view s) {
  constexpr std::string_view kSpecial = "\\.+*?()|[]{}^$";
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (kSpecial.find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

Result<bool> MatchString(std::string_view pattern, std::string_view s) {
  auto re = Regexp::Compile(pattern);
  if (!re.ok()) return re.error();
  return re->MatchString(s);
}

}  // namespace zuziradi::gostd::regexp
