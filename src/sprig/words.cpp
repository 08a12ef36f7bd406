// sprig's word functions, with the rules of the libraries it takes them from
// (goutils: abbrev, wrap, initials, nospace, swapcase, untitle and random
// strings; xstrings: case conversions and shuffle).
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gostd/rand.hpp"
#include "gostd/unicode.hpp"
#include "gostd/utf8.hpp"
#include "sprig/sps_internal.hpp"

namespace zuziradi::sprig::textfn {
namespace {

namespace unicode = gostd::unicode;
namespace utf8 = gostd::utf8;
using tmpl::Call;
using tmpl::GoInt;

// Go's wrapping int64 subtraction.
std::int64_t WrapSub(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

std::vector<char32_t> Runes(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto d = utf8::DecodeRuneAt(s, i);
    out.push_back(d.rune);
    i += static_cast<std::size_t>(d.size);
  }
  return out;
}

std::string FromRunes(const std::vector<char32_t>& runes) {
  std::string out;
  for (char32_t r : runes) utf8::AppendRune(out, r);
  return out;
}

// ---------------------------------------------------------------------------
// goutils: byte-wise rules

// Cut to maxWidth bytes with "..." at the end, or at both ends when offset
// (the left edge to keep) is past the first few bytes. "" when maxWidth is
// too small for the marker, where goutils reports an error.
std::string AbbreviateFull(std::string_view str, std::int64_t offset, std::int64_t maxWidth) {
  if (str.empty() || maxWidth < 4) return "";
  const auto len = static_cast<std::int64_t>(str.size());
  if (len <= maxWidth) return std::string(str);
  if (offset > len) offset = len;
  if (WrapSub(len, offset) < maxWidth - 3) offset = len - (maxWidth - 3);
  const auto keep = static_cast<std::size_t>(maxWidth - 3);
  if (offset <= 4) return std::string(str.substr(0, keep)) + "...";
  if (maxWidth < 7) return "";
  const auto from = static_cast<std::size_t>(offset);
  if (offset + maxWidth - 3 < len) return "..." + AbbreviateFull(str.substr(from), 0, maxWidth - 3);
  return "..." + std::string(str.substr(str.size() - keep));
}

// goutils reads these texts byte by byte, each byte a rune of Latin-1, and
// writes the bytes it keeps back as such runes.
bool IsLatin1Space(char c) { return unicode::IsSpace(static_cast<unsigned char>(c)); }

// s unchanged when it holds no white space byte.
std::string DeleteWhiteSpace(const std::string& s) {
  if (std::none_of(s.begin(), s.end(), IsLatin1Space)) return s;
  std::string out;
  for (char c : s) {
    if (!IsLatin1Space(c)) utf8::AppendRune(out, static_cast<unsigned char>(c));
  }
  return out;
}

std::string Initials(std::string_view s) {
  std::string out;
  bool gap = true;
  for (char c : s) {
    if (IsLatin1Space(c)) {
      gap = true;
    } else if (gap) {
      utf8::AppendRune(out, static_cast<unsigned char>(c));
      gap = false;
    }
  }
  return out;
}

// The first rune of each white-space separated word in lower case.
std::string Uncapitalize(std::string_view s) {
  std::vector<char32_t> runes = Runes(s);
  bool next = true;
  for (char32_t& r : runes) {
    if (unicode::IsSpace(r)) {
      next = true;
    } else if (next) {
      r = unicode::ToLower(r);
      next = false;
    }
  }
  return FromRunes(runes);
}

// Upper and title case become lower case; lower case becomes title case at
// the start of a word and upper case inside one.
std::string SwapCase(std::string_view s) {
  std::vector<char32_t> runes = Runes(s);
  bool wordStart = true;
  for (char32_t& r : runes) {
    if (unicode::IsUpper(r) || unicode::IsTitle(r)) {
      r = unicode::ToLower(r);
      wordStart = false;
    } else if (unicode::IsLower(r)) {
      r = wordStart ? unicode::ToTitle(r) : unicode::ToUpper(r);
      wordStart = false;
    } else {
      wordStart = unicode::IsSpace(r);
    }
  }
  return FromRunes(runes);
}

// Breaks lines at spaces so that they hold at most width bytes; a longer
// word is split when splitLong, else kept whole up to the next space.
Result<std::string> WrapCustom(const Call& call, std::string_view str, std::int64_t width, std::string_view sep,
                               bool splitLong) {
  if (str.empty()) return std::string();
  if (sep.empty()) sep = "\n";
  if (width < 1) width = 1;
  const auto w = static_cast<std::size_t>(std::min<std::int64_t>(width, static_cast<std::int64_t>(str.size())));
  std::string out;
  std::size_t offset = 0;
  while (str.size() - offset > static_cast<std::size_t>(width)) {
    ZZ_TRY(CheckResultSize(call, static_cast<double>(out.size() + str.size() - offset)));
    if (str[offset] == ' ') {
      ++offset;
      continue;
    }
    const std::size_t space = str.substr(offset, w + 1).rfind(' ');
    if (space != std::string_view::npos) {
      out.append(str.substr(offset, space)).append(sep);
      offset += space + 1;
    } else if (splitLong) {
      out.append(str.substr(offset, w)).append(sep);
      offset += w;
    } else {
      const std::size_t next = str.find(' ', offset + w);
      if (next == std::string_view::npos) {
        out.append(str.substr(offset));
        offset = str.size();
      } else {
        out.append(str.substr(offset, next - offset)).append(sep);
        offset = next + 1;
      }
    }
  }
  return out.append(str.substr(offset));
}

// ---------------------------------------------------------------------------
// xstrings: case conversions

bool IsConnector(char32_t r) { return r == '-' || r == '_' || unicode::IsSpace(r); }

// A letter outside the common CJK ideograph blocks.
bool IsAlphabet(char32_t r) {
  if (!unicode::IsLetter(r)) return false;
  if (r < 0x3400) return true;
  return !((r >= 0x4E00 && r <= 0x9FCC) || (r >= 0x3400 && r <= 0x4D85) || (r >= 0x20000 && r <= 0x2B81D));
}

enum class WordType { Invalid, Number, UpperCase, Alphabet, Connector, Punct, Other };

struct Word {
  WordType type = WordType::Invalid;
  std::string_view text;
  std::string_view rest;
};

struct NextRune {
  char32_t rune;
  std::size_t size;  // with the undecodable bytes skipped before it
};

// The next rune that is not U+FFFD (invalid bytes and U+FFFD itself are
// skipped); prev when there is none left.
NextRune NextValidRune(std::string_view s, char32_t prev) {
  std::size_t size = 0;
  while (!s.empty()) {
    const auto d = utf8::DecodeRune(s);
    size += static_cast<std::size_t>(d.size);
    if (d.rune != utf8::RuneError) return {d.rune, size};
    s.remove_prefix(static_cast<std::size_t>(d.size));
  }
  return {prev, size};
}

// Extends a word over the following runes for which keep holds.
template <class Keep>
void TakeWhile(std::string_view& rest, std::size_t& offset, char32_t r, Keep keep) {
  while (!rest.empty()) {
    const NextRune n = NextValidRune(rest, r);
    r = n.rune;
    if (!keep(r)) break;
    offset += n.size;
    rest.remove_prefix(n.size);
  }
}

bool IsLowerAlphabet(char32_t r) { return IsAlphabet(r) && !unicode::IsUpper(r); }

// A run of upper-case letters, or one upper-case letter and the lower-case
// letters after it. A run followed by a letter leaves its last letter to
// start the next word ("HTTPServer" gives "HTTP").
void TakeUpperCaseWord(std::string_view str, std::string_view& rest, std::size_t& offset, char32_t first) {
  if (rest.empty()) return;
  const NextRune n = NextValidRune(rest, first);
  if (unicode::IsUpper(n.rune)) {
    std::size_t lastSize = n.size;
    offset += n.size;
    rest.remove_prefix(n.size);
    char32_t r = n.rune;
    while (!rest.empty()) {
      const NextRune m = NextValidRune(rest, r);
      r = m.rune;
      if (!unicode::IsUpper(r)) break;
      lastSize = m.size;
      offset += m.size;
      rest.remove_prefix(m.size);
    }
    if (!rest.empty() && IsAlphabet(r)) {
      offset -= lastSize;
      rest = str.substr(offset);
    }
  } else if (IsAlphabet(n.rune)) {
    offset += n.size;
    rest.remove_prefix(n.size);
    TakeWhile(rest, offset, n.rune, IsLowerAlphabet);
  }
}

Word NextWord(std::string_view str) {
  Word w;
  if (str.empty()) return w;
  std::string_view rest = str;
  const NextRune first = NextValidRune(rest, utf8::RuneError);
  std::size_t offset = first.size;
  const char32_t r = first.rune;
  if (r == utf8::RuneError) return {WordType::Invalid, str.substr(0, offset), str.substr(offset)};
  rest.remove_prefix(first.size);
  if (IsConnector(r)) {
    w.type = WordType::Connector;
    TakeWhile(rest, offset, r, IsConnector);
  } else if (unicode::IsPunct(r)) {
    w.type = WordType::Punct;
    TakeWhile(rest, offset, r, unicode::IsPunct);
  } else if (unicode::IsUpper(r)) {
    w.type = WordType::UpperCase;
    TakeUpperCaseWord(str, rest, offset, r);
  } else if (IsAlphabet(r)) {
    w.type = WordType::Alphabet;
    TakeWhile(rest, offset, r, IsLowerAlphabet);
  } else if (unicode::IsNumber(r)) {
    w.type = WordType::Number;
    TakeWhile(rest, offset, r, unicode::IsNumber);
  } else {
    w.type = WordType::Other;
    for (char32_t c = r; !rest.empty();) {
      const NextRune n = NextValidRune(rest, c);
      c = n.rune;
      if (n.size == 0 || IsConnector(c) || IsAlphabet(c) || unicode::IsNumber(c) || unicode::IsPunct(c)) break;
      offset += n.size;
      rest.remove_prefix(n.size);
    }
  }
  w.text = str.substr(0, offset);
  w.rest = rest;
  return w;
}

// Writes a word: upper-case and connector words rune by rune, in lower case
// and with connectors replaced; others as they are.
void WriteLower(std::string& out, const Word& w, char32_t connector) {
  if (w.type != WordType::UpperCase && w.type != WordType::Connector) {
    out += w.text;
    return;
  }
  for (char32_t r : Runes(w.text)) {
    if (IsConnector(r)) {
      utf8::AppendRune(out, connector);
    } else {
      utf8::AppendRune(out, unicode::IsUpper(r) ? unicode::ToLower(r) : r);
    }
  }
}

bool IsAlnumWord(WordType t) { return t == WordType::Alphabet || t == WordType::Number; }

bool EndsJoin(WordType t) { return t == WordType::Connector || t == WordType::Punct; }

// Words in lower case joined by connector, as xstrings' snake and kebab
// case: numbers stick to the letters around them ("a1b" stays one word).
std::string CamelToLower(std::string_view str, char32_t connector) {
  std::string out;
  if (str.empty()) return out;
  Word w = NextWord(str);
  while (!w.rest.empty()) {
    if (w.type != WordType::Connector) WriteLower(out, w, connector);
    const Word prev = w;
    w = NextWord(w.rest);
    switch (prev.type) {
      case WordType::Number:
        while (IsAlnumWord(w.type)) {
          WriteLower(out, w, connector);
          w = NextWord(w.rest);
        }
        if (w.type != WordType::Invalid && !EndsJoin(w.type)) utf8::AppendRune(out, connector);
        break;
      case WordType::Connector: WriteLower(out, prev, connector); break;
      case WordType::Punct: break;
      default: {
        if (w.type != WordType::Number) {
          if (!EndsJoin(w.type)) utf8::AppendRune(out, connector);
          break;
        }
        if (w.rest.empty()) break;
        const Word number = w;
        w = NextWord(w.rest);
        if (w.type != WordType::Alphabet) {
          WriteLower(out, {WordType::Number, number.text, {}}, connector);
          if (!EndsJoin(w.type)) utf8::AppendRune(out, connector);
          break;
        }
        utf8::AppendRune(out, connector);
        WriteLower(out, {WordType::Number, number.text, {}}, connector);
        while (IsAlnumWord(w.type)) {
          WriteLower(out, w, connector);
          w = NextWord(w.rest);
        }
        if (w.type != WordType::Invalid && !EndsJoin(w.type)) utf8::AppendRune(out, connector);
      }
    }
  }
  WriteLower(out, w, connector);
  return out;
}

// Connectors removed and the rune after each run of them in upper case;
// leading connectors kept, and the first rune after them upper-cased.
std::string ToCamelCase(std::string_view str) {
  std::string out;
  if (str.empty()) return out;
  char32_t r0 = 0;
  int size = 0;
  while (!str.empty()) {
    const auto d = utf8::DecodeRune(str);
    r0 = d.rune;
    size = d.size;
    str.remove_prefix(static_cast<std::size_t>(size));
    if (!IsConnector(r0)) {
      r0 = unicode::ToUpper(r0);
      break;
    }
    utf8::AppendRune(out, r0);
  }
  if (str.empty()) {
    if (size != 0) utf8::AppendRune(out, r0);
    return out;
  }
  while (!str.empty()) {
    const char32_t r1 = r0;
    const auto d = utf8::DecodeRune(str);
    r0 = d.rune;
    str.remove_prefix(static_cast<std::size_t>(d.size));
    if (IsConnector(r0) && IsConnector(r1)) {
      utf8::AppendRune(out, r1);
      continue;
    }
    if (IsConnector(r1)) {
      r0 = unicode::ToUpper(r0);
    } else {
      r0 = unicode::ToLower(r0);
      utf8::AppendRune(out, r1);
    }
  }
  utf8::AppendRune(out, r0);
  return out;
}

// ---------------------------------------------------------------------------
// Randomness (OpenSSL's generator)

// Uniform random numbers below a bound, drawn from a buffer of random bytes.
class RandomSource {
 public:
  // A number in [0, n) for 0 < n <= 256.
  Result<unsigned> ByteBelow(unsigned n) {
    const unsigned limit = 256 - 256 % n;
    for (;;) {
      auto b = Next();
      if (!b.ok()) return b.error();
      if (*b < limit) return *b % n;
    }
  }

  // A number in [0, n) for n > 0.
  Result<std::uint64_t> Below(std::uint64_t n) {
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    for (;;) {
      std::uint64_t v = 0;
      for (int i = 0; i < 8; ++i) {
        auto b = Next();
        if (!b.ok()) return b.error();
        v = v << 8 | *b;
      }
      if (v < limit) return v % n;
    }
  }

 private:
  Result<unsigned> Next() {
    if (pos_ == buf_.size()) {
      if (!gostd::rand::Read(buf_)) {
        return Error("crypto/rand: the random generator failed");
      }
      pos_ = 0;
    }
    return buf_[pos_++];
  }

  std::array<unsigned char, 256> buf_{};
  std::size_t pos_ = buf_.size();
};

constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kLettersDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kPrintableAscii =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

// count characters drawn uniformly from alphabet; "" for a count below 1.
Result<std::string> RandomString(const Call& call, std::int64_t count, std::string_view alphabet) {
  if (count <= 0) return std::string();
  ZZ_TRY(CheckResultSize(call, static_cast<double>(count)));
  RandomSource rng;
  std::string out;
  out.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    auto k = rng.ByteBelow(static_cast<unsigned>(alphabet.size()));
    if (!k.ok()) return k.error();
    out += alphabet[*k];
  }
  return out;
}

// The runes of s in random order (invalid bytes become U+FFFD).
Result<std::string> Shuffle(std::string_view s) {
  std::vector<char32_t> runes = Runes(s);
  RandomSource rng;
  for (std::size_t i = runes.size(); i > 1; --i) {
    auto j = rng.Below(i);
    if (!j.ok()) return j.error();
    std::swap(runes[i - 1], runes[*j]);
  }
  return FromRunes(runes);
}

void AddRandomFunctions(tmpl::FuncMap& funcs) {
  funcs.Add("randAlpha", [](Call& call, GoInt n) { return RandomString(call, n, kLetters); });
  funcs.Add("randAlphaNum", [](Call& call, GoInt n) { return RandomString(call, n, kLettersDigits); });
  funcs.Add("randNumeric", [](Call& call, GoInt n) { return RandomString(call, n, kDigits); });
  funcs.Add("randAscii", [](Call& call, GoInt n) { return RandomString(call, n, kPrintableAscii); });
  funcs.Add("shuffle", [](std::string_view s) { return Shuffle(s); });
}

}  // namespace

void AddWordFunctions(tmpl::FuncMap& funcs) {
  funcs.Add("abbrev", [](GoInt width, std::string s) { return width < 4 ? s : AbbreviateFull(s, 0, width); });
  funcs.Add("abbrevboth", [](GoInt left, GoInt right, std::string s) {
    return (right < 4 || (left > 0 && right < 7)) ? s : AbbreviateFull(s, left, right);
  });
  funcs.Add("initials", [](std::string_view s) { return Initials(s); });
  funcs.Add("nospace", [](std::string s) { return DeleteWhiteSpace(s); });
  funcs.Add("untitle", [](std::string_view s) { return Uncapitalize(s); });
  funcs.Add("swapcase", [](std::string_view s) { return SwapCase(s); });
  funcs.Add("wrap", [](Call& call, GoInt width, std::string_view s) { return WrapCustom(call, s, width, "", false); });
  funcs.Add("wrapWith", [](Call& call, GoInt width, std::string_view sep, std::string_view s) {
    return WrapCustom(call, s, width, sep, true);
  });
  funcs.Add("snakecase", [](std::string_view s) { return CamelToLower(s, U'_'); });
  funcs.Add("kebabcase", [](std::string_view s) { return CamelToLower(s, U'-'); });
  funcs.Add("camelcase", [](std::string_view s) { return ToCamelCase(s); });
  AddRandomFunctions(funcs);
}

}  // namespace zuziradi::sprig::textfn
