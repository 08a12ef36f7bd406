#include "gostd/path.hpp"

#include <algorithm>
#include <optional>

#include "gostd/utf8.hpp"

namespace zuziradi::gostd::path {
namespace {

constexpr std::string_view kBadPattern = "syntax error in pattern";

std::size_t LastSlash(std::string_view s) { return s.rfind('/'); }

}  // namespace

std::string Clean(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path[0] == '/';
  const std::size_t n = path.size();
  std::string out;
  out.reserve(n);
  std::size_t r = 0;
  // out[0, floor) cannot be undone by "..": the root slash or leading "../".
  std::size_t floor = 0;
  if (rooted) {
    out.push_back('/');
    r = floor = 1;
  }
  while (r < n) {
    if (path[r] == '/') {
      ++r;
    } else if (path[r] == '.' && (r + 1 == n || path[r + 1] == '/')) {
      ++r;
    } else if (path[r] == '.' && path[r + 1] == '.' && (r + 2 == n || path[r + 2] == '/')) {
      r += 2;
      if (out.size() > floor) {
        // Drop the last element and the slash before it.
        std::size_t w = out.size() - 1;
        while (w > floor && out[w] != '/') --w;
        out.resize(w);
      } else if (!rooted) {
        if (!out.empty()) out.push_back('/');
        out += "..";
        floor = out.size();
      }
    } else {
      if (out.size() != (rooted ? 1u : 0u)) out.push_back('/');
      while (r < n && path[r] != '/') out.push_back(path[r++]);
    }
  }
  if (out.empty()) return ".";
  return out;
}

std::string Join(std::initializer_list<std::string_view> elements) {
  std::string joined;
  for (std::string_view e : elements) {
    if (joined.empty() && e.empty()) continue;
    if (!joined.empty()) joined.push_back('/');
    joined += e;
  }
  if (joined.empty()) return "";
  return Clean(joined);
}

std::string Join(const std::vector<std::string>& elements) {
  std::string joined;
  for (const std::string& e : elements) {
    if (joined.empty() && e.empty()) continue;
    if (!joined.empty()) joined.push_back('/');
    joined += e;
  }
  if (joined.empty()) return "";
  return Clean(joined);
}

std::string Base(std::string_view path) {
  if (path.empty()) return ".";
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (std::size_t i = LastSlash(path); i != std::string_view::npos) path.remove_prefix(i + 1);
  if (path.empty()) return "/";
  return std::string(path);
}

std::string Dir(std::string_view path) {
  std::size_t i = LastSlash(path);
  return Clean(i == std::string_view::npos ? std::string_view() : path.substr(0, i + 1));
}

std::string Ext(std::string_view path) {
  for (std::size_t i = path.size(); i > 0 && path[i - 1] != '/'; --i) {
    if (path[i - 1] == '.') return std::string(path.substr(i - 1));
  }
  return "";
}

bool IsAbs(std::string_view path) { return !path.empty() && path[0] == '/'; }

Parts Split(std::string_view path) {
  std::size_t i = LastSlash(path);
  std::size_t cut = i == std::string_view::npos ? 0 : i + 1;
  return Parts{std::string(path.substr(0, cut)), std::string(path.substr(cut))};
}

Result<std::string> Rel(std::string_view basepath, std::string_view targpath) {
  std::string base = Clean(basepath);
  std::string targ = Clean(targpath);
  if (targ == base) return std::string(".");
  if (base == ".") base.clear();
  auto cannot = [&] {
    return Error("Rel: can't make " + std::string(targpath) + " relative to " + std::string(basepath));
  };
  const bool baseRooted = !base.empty() && base[0] == '/';
  const bool targRooted = !targ.empty() && targ[0] == '/';
  if (baseRooted != targRooted) return cannot();

  // Walk both paths element by element up to the first difference:
  // base[b0, bi) and targ[t0, ti) are the current elements.
  const std::size_t bl = base.size();
  const std::size_t tl = targ.size();
  std::size_t b0 = 0, bi = 0, t0 = 0, ti = 0;
  for (;;) {
    while (bi < bl && base[bi] != '/') ++bi;
    while (ti < tl && targ[ti] != '/') ++ti;
    if (std::string_view(targ).substr(t0, ti - t0) != std::string_view(base).substr(b0, bi - b0)) break;
    if (bi < bl) ++bi;
    if (ti < tl) ++ti;
    b0 = bi;
    t0 = ti;
  }
  if (std::string_view(base).substr(b0, bi - b0) == "..") return cannot();
  if (b0 == bl) return targ.substr(t0);
  // Climb out of the base's remaining elements, then descend into the target's.
  std::string out = "..";
  const auto ups = std::count(base.begin() + static_cast<std::ptrdiff_t>(b0), base.end(), '/');
  for (std::ptrdiff_t i = 0; i < ups; ++i) out += "/..";
  if (t0 != tl) {
    out.push_back('/');
    out.append(targ, t0);
  }
  return out;
}

// Pattern matching. A pattern is a sequence of chunks, each made of
// single-character terms and optionally preceded by stars.
namespace {

struct Chunk {
  bool star = false;
  std::string_view body;
};

// Splits the next chunk off the front of pattern.
Chunk NextChunk(std::string_view& pattern) {
  Chunk c;
  while (!pattern.empty() && pattern[0] == '*') {
    pattern.remove_prefix(1);
    c.star = true;
  }
  bool inClass = false;
  std::size_t i = 0;
  for (; i < pattern.size(); ++i) {
    const char ch = pattern[i];
    if (ch == '\\') {
      if (i + 1 < pattern.size()) ++i;  // a trailing backslash is reported by MatchChunk
    } else if (ch == '[') {
      inClass = true;
    } else if (ch == ']') {
      inClass = false;
    } else if (ch == '*' && !inClass) {
      break;
    }
  }
  c.body = pattern.substr(0, i);
  pattern.remove_prefix(i);
  return c;
}

// One possibly escaped character of a class, consumed from chunk. Fails
// when the class ends early or the character is not valid UTF-8, and also
// when nothing follows it (the class is then unterminated).
std::optional<char32_t> ClassChar(std::string_view& chunk) {
  if (chunk.empty() || chunk[0] == '-' || chunk[0] == ']') return std::nullopt;
  if (chunk[0] == '\\') {
    chunk.remove_prefix(1);
    if (chunk.empty()) return std::nullopt;
  }
  utf8::Decoded d = utf8::DecodeRune(chunk);
  chunk.remove_prefix(static_cast<std::size_t>(d.size));
  if ((d.rune == utf8::RuneError && d.size == 1) || chunk.empty()) return std::nullopt;
  return d.rune;
}

struct ChunkResult {
  bool ok = false;
  std::string_view rest;  // the unmatched remainder of the name when ok
};

// Matches the chunk against the start of s. Once the match has failed the
// rest of the chunk is still parsed, so that a malformed chunk is reported
// even against a name it could never match.
Result<ChunkResult> MatchChunk(std::string_view chunk, std::string_view s) {
  bool failed = false;
  while (!chunk.empty()) {
    if (!failed && s.empty()) failed = true;
    switch (chunk[0]) {
      case '[': {
        char32_t r = 0;
        if (!failed) {
          utf8::Decoded d = utf8::DecodeRune(s);
          r = d.rune;
          s.remove_prefix(static_cast<std::size_t>(d.size));
        }
        chunk.remove_prefix(1);
        bool negated = false;
        if (!chunk.empty() && chunk[0] == '^') {
          negated = true;
          chunk.remove_prefix(1);
        }
        bool matched = false;
        for (int ranges = 0;; ++ranges) {
          if (!chunk.empty() && chunk[0] == ']' && ranges > 0) {
            chunk.remove_prefix(1);
            break;
          }
          auto lo = ClassChar(chunk);
          if (!lo) return Error(std::string(kBadPattern));
          char32_t hi = *lo;
          if (chunk[0] == '-') {
            chunk.remove_prefix(1);
            auto h = ClassChar(chunk);
            if (!h) return Error(std::string(kBadPattern));
            hi = *h;
          }
          if (*lo <= r && r <= hi) matched = true;
        }
        if (matched == negated) failed = true;
        break;
      }
      case '?':
        if (!failed) {
          if (s[0] == '/') failed = true;
          s.remove_prefix(static_cast<std::size_t>(utf8::DecodeRune(s).size));
        }
        chunk.remove_prefix(1);
        break;
      case '\\':
        chunk.remove_prefix(1);
        if (chunk.empty()) return Error(std::string(kBadPattern));
        [[fallthrough]];
      default:
        if (!failed) {
          if (chunk[0] != s[0]) failed = true;
          s.remove_prefix(1);
        }
        chunk.remove_prefix(1);
        break;
    }
  }
  if (failed) return ChunkResult{};
  return ChunkResult{true, s};
}

}  // namespace

Result<bool> Match(std::string_view pattern, std::string_view name) {
  while (!pattern.empty()) {
    Chunk chunk = NextChunk(pattern);
    if (chunk.star && chunk.body.empty()) {
      // A trailing star takes the rest of the name unless it holds a slash.
      return name.find('/') == std::string_view::npos;
    }
    auto here = MatchChunk(chunk.body, name);
    // The last chunk must use up the name; an earlier one may leave some.
    if (here.ok() && here->ok && (here->rest.empty() || !pattern.empty())) {
      name = here->rest;
      continue;
    }
    if (!here.ok()) return here.error();
    bool advanced = false;
    if (chunk.star) {
      // The star takes i+1 bytes of the name, never a slash.
      for (std::size_t i = 0; i < name.size() && name[i] != '/'; ++i) {
        auto later = MatchChunk(chunk.body, name.substr(i + 1));
        if (later.ok() && later->ok) {
          if (pattern.empty() && !later->rest.empty()) continue;
          name = later->rest;
          advanced = true;
          break;
        }
        if (!later.ok()) return later.error();
      }
    }
    if (advanced) continue;
    // No match: still report a malformed remainder of the pattern.
    while (!pattern.empty()) {
      Chunk rest = NextChunk(pattern);
      auto checked = MatchChunk(rest.body, "");
      if (!checked.ok()) return checked.error();
    }
    return false;
  }
  return name.empty();
}

}  // namespace zuziradi::gostd::path
