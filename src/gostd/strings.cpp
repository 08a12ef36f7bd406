/*
 * Implements string functions with Go's semantics over UTF-8 text held in std::string_view.
 * Functions that look at single runes go through RuneAt or the utf8 decoders, so an invalid byte
 * reads as U+FFFD and the scan still moves on by one byte. LeadingRunes and WithoutTrailingRunes
 * measure byte lengths for the trimming functions and Fields, MapRunes drives the case mappings,
 * and GenSplit serves the four split functions. Trimming, splitting and cutting return views and
 * copy no text, while functions that build new text return a std::string.
 */
#include "gostd/strings.hpp"

#include <algorithm>

#include "gostd/unicode.hpp"
#include "gostd/utf8.hpp"

namespace zuziradi::gostd::strings {

namespace {

// Has static storage because Explode hands out views of it that must stay valid after the call.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool IsASCII(unsigned char c) { return c < utf8::RuneSelf; }

// Decodes the rune at s[i], as Go's range over a string does.
utf8::Decoded RuneAt(std::string_view s, std::size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  // An ASCII byte is its own rune of width 1, so the decoder is needed only from utf8::RuneSelf
  // up. The caller must keep i below s.size().
  if (IsASCII(c)) return {c, 1};
  return utf8::DecodeRuneAt(s, i);
}

// Writes mapping(r) for every rune of s, invalid bytes read as U+FFFD.
template <class Mapping>
std::string MapRunes(std::string_view s, Mapping mapping) {
  std::string out;
  // Only a first guess: an invalid byte takes one byte in s but three once written as U+FFFD, so
  // out may still grow.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    utf8::Decoded d = RuneAt(s, i);
    // Called exactly once per rune, from left to right; Title's mapping carries state from one
    // call to the next and depends on this.
    char32_t r = mapping(d.rune);
    if (r < utf8::RuneSelf) {
      out += static_cast<char>(r);
    } else {
      utf8::AppendRune(out, r);
    }
    // Advances by the width read from s, which can differ from the width of the mapped rune.
    i += d.size;
  }
  return out;
}

// Whether the rune r separates words for Title.
bool IsTitleSeparator(char32_t r) {
  if (r <= unicode::MaxASCII) {
    bool word = (r >= '0' && r <= '9') || (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z') || r == '_';
    return !word;
  }
  // Non-ASCII punctuation is no separator: after a dash such as U+2014 the next rune keeps its
  // case.
  if (unicode::IsLetter(r) || unicode::IsDigit(r)) return false;
  return unicode::IsSpace(r);
}

// The length of the prefix of s whose runes all satisfy keep.
template <class Predicate>
std::size_t LeadingRunes(std::string_view s, Predicate keep) {
  std::size_t i = 0;
  while (i < s.size()) {
    utf8::Decoded d = RuneAt(s, i);
    if (!keep(d.rune)) break;
    i += d.size;
  }
  return i;
}

// The length of s without its trailing runes that satisfy drop.
template <class Predicate>
std::size_t WithoutTrailingRunes(std::string_view s, Predicate drop) {
  std::size_t end = s.size();
  while (end > 0) {
    auto last = static_cast<unsigned char>(s[end - 1]);
    // The view is cut at end so that the decoder sees only the text still left, and end stays on a
    // rune boundary.
    utf8::Decoded d = IsASCII(last) ? utf8::Decoded{last, 1} : utf8::DecodeLastRune(s.substr(0, end));
    if (!drop(d.rune)) return end;
    end -= d.size;
  }
  return 0;
}

// Go's explode: the first n-1 runes of s one by one and the rest of s.
std::vector<std::string_view> Explode(std::string_view s, std::int64_t n) {
  auto runes = static_cast<std::int64_t>(utf8::RuneCountInString(s));
  // Clamping to the rune count means an empty s yields no items. With "héy" and n = 2 the loop
  // takes "h" and the rest, "éy", becomes the last item.
  if (n < 0 || n > runes) n = runes;
  std::vector<std::string_view> items;
  items.reserve(static_cast<std::size_t>(n));
  for (std::int64_t k = 0; k + 1 < n; ++k) {
    utf8::Decoded d = utf8::DecodeRune(s);
    // A real U+FFFD in s takes this branch too, which gives the same bytes but not a view of s.
    items.push_back(d.rune == utf8::RuneError ? kReplacement : s.substr(0, d.size));
    s.remove_prefix(d.size);
  }
  if (n > 0) items.push_back(s);
  return items;
}

std::vector<std::string_view> GenSplit(std::string_view s, std::string_view sep, bool keepSep, std::int64_t n) {
  if (n == 0) return {};
  // Must come before the search loop: an empty sep is found at 0 and consumes nothing, so the loop
  // would yield only empty items.
  if (sep.empty()) return Explode(s, n);
  if (n < 0) n = static_cast<std::int64_t>(Count(s, sep)) + 1;
  // A non-empty sep occurs at most s.size() times, so more items are impossible. This keeps a huge
  // n from reaching reserve: for "a,b" at most 4 slots are reserved.
  n = std::min<std::int64_t>(n, static_cast<std::int64_t>(s.size()) + 1);
  std::vector<std::string_view> items;
  items.reserve(static_cast<std::size_t>(n));
  while (static_cast<std::int64_t>(items.size()) < n - 1) {
    std::size_t m = s.find(sep);
    if (m == std::string_view::npos) break;
    items.push_back(s.substr(0, m + (keepSep ? sep.size() : 0)));
    // The separator is consumed whether or not the item kept it: "a,b" gives "a" or "a,", and then
    // "b" in both cases.
    s.remove_prefix(m + sep.size());
  }
  // Added even when empty, so "a," split at "," gives "a" and "".
  items.push_back(s);
  return items;
}

template <class Item>
std::string JoinItems(std::span<const Item> items, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += sep;
    out += items[i];
  }
  return out;
}

}  // namespace

std::string_view TrimSpace(std::string_view s) {
  std::size_t start = LeadingRunes(s, unicode::IsSpace);
  s.remove_prefix(start);
  // Runs on the text already cut at the front, so a text of white space only is empty by now and
  // gives length 0.
  return s.substr(0, WithoutTrailingRunes(s, unicode::IsSpace));
}

std::vector<std::string_view> Fields(std::string_view s) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < s.size()) {
    i += LeadingRunes(s.substr(i), unicode::IsSpace);
    // Without this check, trailing white space would add an empty field. Past it, s[i] starts a
    // non-space rune, so length is at least 1 and the loop advances.
    if (i == s.size()) break;
    std::size_t length = LeadingRunes(s.substr(i), [](char32_t r) { return !unicode::IsSpace(r); });
    fields.push_back(s.substr(i, length));
    i += length;
  }
  return fields;
}

bool EqualFold(std::string_view s, std::string_view t) {
  std::size_t i = 0, j = 0;
  while (i < s.size() && j < t.size()) {
    utf8::Decoded a = RuneAt(s, i), b = RuneAt(t, j);
    i += a.size;
    j += b.size;
    char32_t sr = a.rune, tr = b.rune;
    if (sr == tr) continue;
    // The ASCII test and the orbit walk below both need sr to be the smaller rune.
    if (tr < sr) std::swap(sr, tr);
    if (tr < utf8::RuneSelf) {
      // Both ASCII: only an upper case letter and its lower case form match.
      if (sr >= 'A' && sr <= 'Z' && tr == sr + ('a' - 'A')) continue;
      return false;
    }
    // Walk sr's folding orbit upwards until it reaches or passes tr.
    char32_t r = unicode::SimpleFold(sr);
    while (r != sr && r < tr) r = unicode::SimpleFold(r);
    // SimpleFold steps to the next larger rune of the orbit and wraps to the smallest at the end.
    // For 'K' against U+212A (Kelvin sign) the walk goes 'K', 'k', U+212A and matches; wrapping to
    // sr or passing tr means no match.
    if (r != tr) return false;
  }
  // Texts of different byte lengths can be equal, so what counts is that both are used up
  // together.
  return i == s.size() && j == t.size();
}

std::string ToUpper(std::string_view s) { return MapRunes(s, unicode::ToUpper); }
std::string ToLower(std::string_view s) { return MapRunes(s, unicode::ToLower); }
std::string ToTitle(std::string_view s) { return MapRunes(s, unicode::ToTitle); }

std::string Title(std::string_view s) {
  // Starting with a space makes the first rune begin a word. An ASCII apostrophe separates as
  // well, so "don't" becomes "Don'T".
  char32_t previous = ' ';
  return MapRunes(s, [&previous](char32_t r) {
    bool start = IsTitleSeparator(previous);
    previous = r;
    return start ? unicode::ToTitle(r) : r;
  });
}

Result<std::string> Repeat(std::string_view s, std::int64_t count) {
  if (count == 0) return std::string();
  if (count < 0) return Error("strings: negative Repeat count");
  std::int64_t total = 0;
  // Checked before any memory is reserved: 4 bytes times a count of 2^61 is 2^63, one more than
  // std::int64_t holds.
  if (__builtin_mul_overflow(static_cast<std::int64_t>(s.size()), count, &total)) {
    return Error("strings: Repeat count causes overflow");
  }
  std::string out;
  out.reserve(static_cast<std::size_t>(total));
  // The test for an empty s avoids spinning through a huge count while appending nothing.
  for (std::int64_t k = 0; k < count && !s.empty(); ++k) out += s;
  return out;
}

std::string ToValidUTF8(std::string_view s, std::string_view replacement) {
  std::string out;
  out.reserve(s.size());
  bool inInvalidRun = false;
  for (std::size_t i = 0; i < s.size();) {
    utf8::Decoded d = RuneAt(s, i);
    // The width tells an invalid byte from a real U+FFFD, which is three bytes wide and is kept.
    if (d.rune == utf8::RuneError && d.size == 1) {
      // Only the first byte of a run writes the replacement: "a\xff\xfeb" with "?" gives "a?b". An
      // empty replacement just drops the run.
      if (!inInvalidRun) out += replacement;
      inInvalidRun = true;
    } else {
      out.append(s, i, d.size);
      inInvalidRun = false;
    }
    i += d.size;
  }
  return out;
}

std::string_view Trim(std::string_view s, std::string_view cutset) { return TrimLeft(TrimRight(s, cutset), cutset); }

std::string_view TrimLeft(std::string_view s, std::string_view cutset) {
  if (cutset.empty()) return s;
  // The cutset is a set of runes, not a prefix: "abcab" with cutset "ba" loses 'a' and 'b', stops
  // at 'c' and gives "cab".
  return s.substr(LeadingRunes(s, [cutset](char32_t r) { return ContainsRune(cutset, r); }));
}

std::string_view TrimRight(std::string_view s, std::string_view cutset) {
  if (cutset.empty()) return s;
  return s.substr(0, WithoutTrailingRunes(s, [cutset](char32_t r) { return ContainsRune(cutset, r); }));
}

// An empty std::function throws std::bad_function_call as soon as there is a rune to test.
std::string_view TrimFunc(std::string_view s, const std::function<bool(char32_t)>& f) {
  return TrimRightFunc(TrimLeftFunc(s, f), f);
}

std::string_view TrimLeftFunc(std::string_view s, const std::function<bool(char32_t)>& f) {
  return s.substr(LeadingRunes(s, f));
}

std::string_view TrimRightFunc(std::string_view s, const std::function<bool(char32_t)>& f) {
  return s.substr(0, WithoutTrailingRunes(s, f));
}

std::string_view TrimPrefix(std::string_view s, std::string_view prefix) {
  // Removes one instance at most: "aab" without the prefix "a" is "ab".
  return HasPrefix(s, prefix) ? s.substr(prefix.size()) : s;
}

std::string_view TrimSuffix(std::string_view s, std::string_view suffix) {
  return HasSuffix(s, suffix) ? s.substr(0, s.size() - suffix.size()) : s;
}

bool HasPrefix(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }
bool HasSuffix(std::string_view s, std::string_view suffix) { return s.ends_with(suffix); }

std::vector<std::string_view> Split(std::string_view s, std::string_view sep) { return GenSplit(s, sep, false, -1); }
std::vector<std::string_view> SplitN(std::string_view s, std::string_view sep, std::int64_t n) {
  return GenSplit(s, sep, false, n);
}
std::vector<std::string_view> SplitAfter(std::string_view s, std::string_view sep) {
  return GenSplit(s, sep, true, -1);
}
std::vector<std::string_view> SplitAfterN(std::string_view s, std::string_view sep, std::int64_t n) {
  return GenSplit(s, sep, true, n);
}

std::string Join(std::span<const std::string> items, std::string_view sep) { return JoinItems(items, sep); }
std::string Join(std::span<const std::string_view> items, std::string_view sep) { return JoinItems(items, sep); }

std::string Replace(std::string_view s, std::string_view old, std::string_view replacement, std::int64_t n) {
  if (old == replacement || n == 0) return std::string(s);
  auto matches = static_cast<std::int64_t>(Count(s, old));
  if (matches == 0) return std::string(s);
  // Capping n at the number of matches guarantees that each find in the loop succeeds, so at is
  // never npos there.
  if (n < 0 || matches < n) n = matches;
  std::string out;
  out.reserve(s.size() + static_cast<std::size_t>(n) * replacement.size());
  std::size_t start = 0;
  for (std::int64_t k = 0; k < n; ++k) {
    std::size_t at = start;
    if (old.empty()) {
      // The empty text matches before the first rune and after each one.
      if (k > 0) at += utf8::DecodeRune(s.substr(start)).size;
    } else {
      at = s.find(old, start);
    }
    out.append(s, start, at - start);
    out += replacement;
    // With an empty old, start stays at the insertion point and the next round copies one rune:
    // "ab" with "-" grows as "-", "-a-", "-a-b-".
    start = at + old.size();
  }
  out.append(s, start);
  return out;
}

std::string ReplaceAll(std::string_view s, std::string_view old, std::string_view replacement) {
  return Replace(s, old, replacement, -1);
}

std::ptrdiff_t Index(std::string_view s, std::string_view substr) {
  std::size_t at = s.find(substr);
  return at == std::string_view::npos ? -1 : static_cast<std::ptrdiff_t>(at);
}

std::ptrdiff_t LastIndex(std::string_view s, std::string_view substr) {
  std::size_t at = s.rfind(substr);
  return at == std::string_view::npos ? -1 : static_cast<std::ptrdiff_t>(at);
}

std::ptrdiff_t IndexByte(std::string_view s, char c) {
  std::size_t at = s.find(c);
  return at == std::string_view::npos ? -1 : static_cast<std::ptrdiff_t>(at);
}

std::ptrdiff_t IndexRune(std::string_view s, char32_t r) {
  // In UTF-8 a byte below utf8::RuneSelf never occurs inside a multi-byte sequence, so a plain
  // byte search is enough.
  if (r < utf8::RuneSelf) return IndexByte(s, static_cast<char>(r));
  // Needs decoding, since a search for the encoded U+FFFD would miss invalid bytes.
  if (r == utf8::RuneError) {
    for (std::size_t i = 0; i < s.size();) {
      utf8::Decoded d = RuneAt(s, i);
      if (d.rune == utf8::RuneError) return static_cast<std::ptrdiff_t>(i);
      i += d.size;
    }
    return -1;
  }
  if (!utf8::ValidRune(r)) return -1;
  return Index(s, utf8::EncodeRune(r));
}

bool Contains(std::string_view s, std::string_view substr) { return s.find(substr) != std::string_view::npos; }
bool ContainsRune(std::string_view s, char32_t r) { return IndexRune(s, r) >= 0; }

std::size_t Count(std::string_view s, std::string_view substr) {
  // Also keeps the loop below finite, because an empty substr would be found at the same offset
  // forever.
  if (substr.empty()) return utf8::RuneCountInString(s) + 1;
  std::size_t count = 0;
  // Resumes after the whole match, so "aaaa" holds "aa" twice, not three times. GenSplit and
  // Replace size their work by this count and step the same way.
  for (std::size_t at = s.find(substr); at != std::string_view::npos; at = s.find(substr, at + substr.size())) {
    ++count;
  }
  return count;
}

CutResult Cut(std::string_view s, std::string_view sep) {
  std::size_t at = s.find(sep);
  if (at == std::string_view::npos) return {s, {}, false};
  // Later separators stay in the second part: "a=b=c" cut at "=" gives "a" and "b=c". An empty sep
  // matches at 0 and gives "" and s.
  return {s.substr(0, at), s.substr(at + sep.size()), true};
}

}  // namespace zuziradi::gostd::strings
