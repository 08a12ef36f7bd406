/*
 * Parses JSON text into Json values, writes them back as text, and copies, measures and sorts Json
 * trees. Parsing runs over one cursor and an explicit stack of open containers; a finished value
 * is handed to the container on top until one needs more input. Helpers report failure by a bool
 * or an empty optional and leave the error in a member, which parse() returns. Writing and the
 * tree functions also use their own stacks instead of recursion, so deep documents cost heap.
 */
#include "codec/json_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "codec/object_builder.hpp"
#include "gostd/strconv.hpp"
#include "gostd/utf8.hpp"

namespace zuziradi::codec {

namespace {

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Go's quoteChar: the offending byte as it appears in a syntax error.
std::string quoteChar(unsigned char c) {
  // The two quote characters are handled apart because the text below comes from a double-quoted
  // literal, which escapes '"' and leaves '\'' bare, the reverse of what single quotes need.
  if (c == '\'') return "'\\''";
  if (c == '"') return "'\"'";
  // The byte is taken as a code point of the same number, so E9 is shown as U+00E9 even when it
  // was part of a longer UTF-8 sequence. The outer double quotes are then swapped for single ones.
  std::string quoted = gostd::strconv::Quote(gostd::utf8::EncodeRune(c));
  return "'" + quoted.substr(1, quoted.size() - 2) + "'";
}

// The length of the valid UTF-8 sequence at s[i], 0 for a byte that does not
// start one.
std::size_t validSequenceAt(std::string_view s, std::size_t i) {
  auto [rune, size] = gostd::utf8::DecodeRuneAt(s, i);
  // The size tells a decoding failure from a genuine U+FFFD in the text, which decodes to the same
  // rune but takes three bytes.
  return rune == gostd::utf8::RuneError && size == 1 ? 0 : static_cast<std::size_t>(size);
}

// Returns -1 for a character that is not a hex digit, which callers test before using the value.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An iterative parser (no recursion, so nesting depth costs heap, not stack)
// that follows Go's scanner state by state for its error texts.
class JsonParser {
 public:
  // With firstValueOnly, parsing stops after one value and ignores what follows, and a cut-off
  // input gets different errors. The text is viewed, not copied, so it must outlive the parser.
  JsonParser(std::string_view text, bool firstValueOnly) : s_(text), firstValueOnly_(firstValueOnly) {}

  Result<Json> parse() {
    std::optional<Json> value = parseValue();
    // The order of checks decides which error wins: a syntax error anywhere, trailing text
    // included, is reported in preference to a number out of range.
    if (!value) return *error_;
    if (!firstValueOnly_) {
      skipSpace();
      if (pos_ < s_.size()) return syntaxError("after top-level value");
    }
    if (rangeError_) return *rangeError_;
    return std::move(*value);
  }

 private:
  // One open container. isObject tells which of `object` and `array` is being filled; `key` holds
  // the member name from readKey until its value is complete.
  struct Frame {
    bool isObject;
    detail::ObjectBuilder object;
    Json array;
    std::string key;
  };

  std::string_view s_;
  std::size_t pos_ = 0;
  bool firstValueOnly_;
  // Set by whichever helper fails; parse() dereferences it, so a helper must fill it before it
  // signals failure.
  std::optional<Error> error_;
  // The first number too large for a double. It doesn't stop the parse, so that later syntax
  // errors can still be found.
  std::optional<Error> rangeError_;
  std::vector<Frame> stack_;

  void skipSpace() {
    while (pos_ < s_.size() && isJsonSpace(s_[pos_])) ++pos_;
  }

  // Reads the byte at pos_, so the cursor must be inside the text; fail() checks this and sends
  // the other case to endOfInput().
  Error syntaxError(std::string_view context) {
    error_.emplace("invalid character " + quoteChar(static_cast<unsigned char>(s_[pos_])) + " " + std::string(context));
    return *error_;
  }
  Error endOfInput() {
    if (!firstValueOnly_) {
      error_.emplace(kCutShort, "unexpected end of JSON input");
    } else {
      // Tells an input of nothing but white space, or none at all, which gives "EOF", from one
      // that ends inside a value such as "[1", which gives "unexpected EOF".
      bool sawValue = std::any_of(s_.begin(), s_.end(), [](char c) { return !isJsonSpace(c); });
      if (sawValue) error_.emplace("unexpected EOF");
      else error_.emplace(kEndOfInput, "EOF");
    }
    return *error_;
  }
  // Fails with the right error for the byte at pos_ (or the end of input).
  std::nullopt_t fail(std::string_view context) {
    if (pos_ >= s_.size()) endOfInput();
    else syntaxError(context);
    return std::nullopt;
  }
  // Inside a number, literal or escape, Go's scanner reports the end of the
  // input as an unexpected space.
  std::nullopt_t failInToken(std::string_view context) {
    if (pos_ < s_.size() || firstValueOnly_) return fail(context);
    // For a whole document "tru", this gives: invalid character ' ' in literal true (expecting
    // 'e').
    error_.emplace("invalid character ' ' " + std::string(context));
    return std::nullopt;
  }

  bool push(bool isObject) {
    // Tested before the cursor moves, so the error names the bracket that would open one level too
    // many.
    if (stack_.size() >= static_cast<std::size_t>(kMaxNestingDepth)) {
      error_ = Mark(errors::Limit, syntaxError("exceeded max depth"));
      return false;
    }
    // Steps over the opening bracket; the caller then looks for an immediate close.
    ++pos_;
    stack_.push_back(Frame{isObject, {}, isObject ? Json() : Json::array(), {}});
    return true;
  }

  // Reads `"key" :` into the top frame, with the cursor at the opening quote.
  bool readKey() {
    skipSpace();
    // The comma expression records the error through fail() and then makes the function return
    // false.
    if (pos_ >= s_.size() || s_[pos_] != '"') return fail("looking for beginning of object key string"), false;
    stack_.back().key.clear();
    // Decodes straight into the frame's key, which was cleared first because parseString appends.
    if (!parseString(stack_.back().key)) return false;
    skipSpace();
    if (pos_ >= s_.size() || s_[pos_] != ':') return fail("after object key"), false;
    ++pos_;
    return true;
  }

  // The outer loop starts a value, the inner one places finished values. Opening a non-empty
  // container goes back to the outer loop for its first child. For [1,[2]] the 1 goes into the
  // outer array, the comma returns to the outer loop, the inner array opens and takes 2, and its
  // closing bracket makes it the value to add to the outer array.
  std::optional<Json> parseValue() {
    Json value;
    for (;;) {
      // Begin a value.
      skipSpace();
      // At the end of the input the context goes unused, so an empty one will do.
      if (pos_ >= s_.size()) return fail("");
      char c = s_[pos_];
      bool complete = true;
      if (c == '{') {
        if (!push(true)) return std::nullopt;
        skipSpace();
        // An immediate close is accepted only here, right after the opening brace. After a comma
        // readKey demands a quote, so {"a":1,} is an error.
        if (pos_ < s_.size() && s_[pos_] == '}') {
          ++pos_;
          value = stack_.back().object.take();
          stack_.pop_back();
        } else {
          if (!readKey()) return std::nullopt;
          complete = false;
        }
      } else if (c == '[') {
        if (!push(false)) return std::nullopt;
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == ']') {
          ++pos_;
          value = std::move(stack_.back().array);
          stack_.pop_back();
        } else {
          // The cursor already stands at the first element, and the outer loop reads it as it
          // would any other value.
          complete = false;
        }
      } else if (c == '"') {
        std::string text;
        if (!parseString(text)) return std::nullopt;
        value = std::move(text);
      } else if (c == '-' || (c >= '0' && c <= '9')) {
        if (!parseNumber(value)) return std::nullopt;
      } else if (c == 't' || c == 'f' || c == 'n') {
        if (!parseLiteral(value)) return std::nullopt;
      } else {
        return fail("looking for beginning of value");
      }
      if (!complete) continue;

      // Hand completed values to their containers until one needs more.
      for (;;) {
        // With no container open, the value just finished is the top-level one.
        if (stack_.empty()) return value;
        Frame& top = stack_.back();
        // The value is moved out, which leaves the variable free for the next child.
        if (top.isObject) top.object.set(std::move(top.key), std::move(value));
        else top.array.get_ref<Json::array_t&>().push_back(std::move(value));
        skipSpace();
        if (pos_ >= s_.size()) return fail("");
        char next = s_[pos_];
        if (next == ',') {
          ++pos_;
          // A member's key and colon are read here, so that the outer loop begins at a value for
          // objects and arrays alike.
          if (top.isObject && !readKey()) return std::nullopt;
          break;
        }
        if (next == (top.isObject ? '}' : ']')) {
          ++pos_;
          // The result is moved out of the frame before the pop destroys it, and the next round
          // hands it to the enclosing container.
          value = top.isObject ? top.object.take() : std::move(top.array);
          stack_.pop_back();
          continue;
        }
        return fail(top.isObject ? "after object key:value pair" : "after array element");
      }
    }
  }

  bool parseLiteral(Json& value) {
    // The first letter alone picks the word; the loop then checks each character, so a mismatch is
    // reported at its own position, with the letter that was expected.
    std::string_view word = s_[pos_] == 't' ? "true" : s_[pos_] == 'f' ? "false" : "null";
    for (std::size_t i = 0; i < word.size(); ++i, ++pos_) {
      if (pos_ >= s_.size() || s_[pos_] != word[i]) {
        failInToken("in literal " + std::string(word) + " (expecting '" + word[i] + "')");
        return false;
      }
    }
    value = word == "true" ? Json(true) : word == "false" ? Json(false) : Json();
    return true;
  }

  bool isDigit(std::size_t at) const { return at < s_.size() && s_[at] >= '0' && s_[at] <= '9'; }

  // Walks the JSON number grammar first and converts the matched text afterwards. An integer
  // becomes int64 if it fits, else uint64, else a double: 9223372036854775808 is one past the
  // int64 range and is stored unsigned, while 18446744073709551616 is stored as a double.
  bool parseNumber(Json& value) {
    std::size_t start = pos_;
    bool isFloat = false;
    if (s_[pos_] == '-') {
      ++pos_;
      if (!isDigit(pos_)) return failInToken("in numeric literal"), false;
    }
    // A leading zero ends the integer part. In "012" the number is 0 and the 1 is left for the
    // caller to reject as a stray character.
    if (s_[pos_] == '0') {
      ++pos_;
    } else {
      while (isDigit(pos_)) ++pos_;
    }
    if (pos_ < s_.size() && s_[pos_] == '.') {
      isFloat = true;
      ++pos_;
      if (!isDigit(pos_)) return failInToken("after decimal point in numeric literal"), false;
      while (isDigit(pos_)) ++pos_;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      isFloat = true;
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (!isDigit(pos_)) return failInToken("in exponent of numeric literal"), false;
      while (isDigit(pos_)) ++pos_;
    }
    std::string_view text = s_.substr(start, pos_ - start);
    const char* first = text.data();
    const char* last = first + text.size();
    // "-0" goes to the float path because an integer can't keep the sign of zero.
    if (!isFloat && text != "-0") {
      std::int64_t i = 0;
      if (auto r = std::from_chars(first, last, i); r.ec == std::errc() && r.ptr == last) {
        value = i;
        return true;
      }
      std::uint64_t u = 0;
      if (auto r = std::from_chars(first, last, u); r.ec == std::errc() && r.ptr == last) {
        value = u;
        return true;
      }
    }
    auto d = gostd::strconv::ParseFloat(text, 64);
    if (!d.ok()) {
      // Only overflow fails here; the text's syntax is already checked.
      if (!rangeError_) {
        rangeError_.emplace("json: cannot unmarshal number " + std::string(text) + " into Go value of type float64");
      }
      // Infinity stands in so that parsing can go on; parse() returns the range error instead of
      // this value.
      value = text.starts_with('-') ? -HUGE_VAL : HUGE_VAL;
      return true;
    }
    value = *d;
    return true;
  }

  // Reads a string literal starting at the opening quote. Invalid UTF-8 and
  // lone surrogate escapes become U+FFFD, as in Go.
  bool parseString(std::string& out) {
    ++pos_;
    auto p = reinterpret_cast<const unsigned char*>(s_.data());
    std::size_t n = s_.size();
    for (;;) {
      // Runs of plain ASCII are copied in one go. The run stops at a quote, a backslash, a control
      // character or a byte from 80 upward, each of which is handled below.
      std::size_t runStart = pos_;
      while (pos_ < n && p[pos_] >= 0x20 && p[pos_] < 0x80 && p[pos_] != '"' && p[pos_] != '\\') ++pos_;
      out.append(s_.data() + runStart, pos_ - runStart);
      if (pos_ >= n) return fail(""), false;
      unsigned char c = p[pos_];
      if (c == '"') {
        ++pos_;
        return true;
      }
      // JSON requires control characters in strings to be escaped, so a raw newline or tab fails
      // here.
      if (c < 0x20) return fail("in string literal"), false;
      if (c >= 0x80) {
        std::size_t len = validSequenceAt(s_, pos_);
        if (len == 0) {
          out += "\xEF\xBF\xBD";
          // Consumes just the bad byte, so each byte of a broken sequence gives its own
          // replacement character.
          ++pos_;
        } else {
          out.append(s_.data() + pos_, len);
          pos_ += len;
        }
        continue;
      }
      // An escape.
      ++pos_;
      if (pos_ >= n) return failInToken("in string escape code"), false;
      char e = s_[pos_];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          ++pos_;
          char32_t cp = 0;
          if (!readHex4(cp)) return false;
          if (cp >= 0xD800 && cp < 0xE000) {
            char32_t low = 0;
            if (cp < 0xDC00 && peekHex4(low) && low >= 0xDC00 && low < 0xE000) {
              // peekHex4 leaves the cursor alone, so the six characters of the second escape are
              // skipped here, once they are known to fit.
              pos_ += 6;
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
              // An escape that follows a lone surrogate stays unread and is decoded on its own in
              // the next round.
              cp = 0xFFFD;
            }
          }
          gostd::utf8::AppendRune(out, cp);
          // readHex4 has already moved past the digits, so the step after the switch, meant for
          // one-letter escapes, must be skipped.
          continue;
        }
        default: return fail("in string escape code"), false;
      }
      ++pos_;
    }
  }

  // Adds digits onto cp, so the caller must pass it as 0. On failure the cursor is at the
  // offending character, which the error then names.
  bool readHex4(char32_t& cp) {
    for (int k = 0; k < 4; ++k, ++pos_) {
      int h = pos_ < s_.size() ? hexValue(s_[pos_]) : -1;
      if (h < 0) return failInToken("in \\u hexadecimal character escape"), false;
      cp = cp * 16 + h;
    }
    return true;
  }

  // A following "\uXXXX" (not consumed).
  bool peekHex4(char32_t& cp) const {
    // Six characters must remain: the backslash, the u and four digits. A bad digit is no error
    // here; the main loop meets it again and reports it.
    if (pos_ + 6 > s_.size() || s_[pos_] != '\\' || s_[pos_ + 1] != 'u') return false;
    cp = 0;
    for (int k = 2; k < 6; ++k) {
      int h = hexValue(s_[pos_ + k]);
      if (h < 0) return false;
      cp = cp * 16 + h;
    }
    return true;
  }
};

}  // namespace

// ---- writing ----

std::string FormatGoFloat(double value) {
  if (!std::isfinite(value)) return gostd::strconv::FormatFloat(value, 'g', -1, 64);
  double magnitude = std::fabs(value);
  // Zero is tested apart because it lies below 1e-6 but is to be written in fixed form.
  char format = magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21) ? 'e' : 'f';
  std::string out = gostd::strconv::FormatFloat(value, format, -1, 64);
  // encoding/json writes a two-digit negative exponent with one digit.
  std::size_t n = out.size();
  if (format == 'e' && n >= 4 && out[n - 4] == 'e' && out[n - 3] == '-' && out[n - 2] == '0') out.erase(n - 2, 1);
  return out;
}

namespace {

constexpr char kHex[] = "0123456789abcdef";

bool isHtmlSafeAscii(unsigned char c) { return c >= 0x20 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&'; }

// Integers are printed from their own 64-bit types, as a detour through double would lose digits
// above 2^53. A non-finite double fails when `error` is given, and the first message is kept; with
// a null `error` its FormatGoFloat text is written.
bool appendNumber(std::string& out, const Json& v, std::optional<Error>* error) {
  switch (v.type()) {
    case Json::value_t::number_integer: {
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, v.get<std::int64_t>());
      out.append(buf, r.ptr);
      return true;
    }
    case Json::value_t::number_unsigned: {
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, v.get<std::uint64_t>());
      out.append(buf, r.ptr);
      return true;
    }
    default: {
      double d = v.get<double>();
      if (!std::isfinite(d) && error) {
        if (!*error) error->emplace("json: unsupported value: " + FormatGoFloat(d));
        return false;
      }
      out += FormatGoFloat(d);
      return true;
    }
  }
}

void appendNewline(std::string& out, int indent, std::size_t depth) {
  out += '\n';
  out.append(static_cast<std::size_t>(indent) * depth, ' ');
}

// Writes iteratively; `error` (may be null) receives the first failure.
std::string writeJson(const Json& root, int indent, std::optional<Error>* error) {
  // `next` counts the children already started, so it is both the index of the next one and the
  // sign that a comma is due.
  struct Frame {
    const Json* node;
    std::size_t next;
  };
  std::string out;
  std::vector<Frame> stack;
  const Json* current = &root;
  for (;;) {
    // Write `current` (containers are opened and pushed).
    switch (current->type()) {
      case Json::value_t::object:
      case Json::value_t::array:
        // Empty containers are written closed and are not pushed, so they stay on one line even
        // when indenting.
        if (current->empty()) {
          out += current->is_object() ? "{}" : "[]";
        } else {
          out += current->is_object() ? '{' : '[';
          stack.push_back({current, 0});
        }
        break;
      case Json::value_t::string: AppendJsonString(out, current->get_ref<const std::string&>()); break;
      case Json::value_t::boolean: out += current->get<bool>() ? "true" : "false"; break;
      case Json::value_t::null:
      case Json::value_t::discarded: out += "null"; break;
      case Json::value_t::binary: out += "null"; break;
      default:
        // A failure drops the text written so far.
        if (!appendNumber(out, *current, error)) return {};
        break;
    }
    // Move to the next member or element, closing finished containers.
    current = nullptr;
    while (!stack.empty() && !current) {
      Frame& top = stack.back();
      std::size_t count = top.node->size();
      if (top.next == count) {
        // The closing bracket lines up with the line that opened it, one level less than the
        // children. With indent 2, [1] gives "[", then "1" after two spaces, then "]" with none,
        // each on its own line.
        if (indent > 0) appendNewline(out, indent, stack.size() - 1);
        out += top.node->is_object() ? '}' : ']';
        stack.pop_back();
        continue;
      }
      if (top.next > 0) out += ',';
      if (indent > 0) appendNewline(out, indent, stack.size());
      if (top.node->is_object()) {
        const auto& member = detail::membersOf(*top.node).member(top.next);
        AppendJsonString(out, member.first);
        out += indent > 0 ? ": " : ":";
        current = &member.second;
      } else {
        current = &top.node->get_ref<const Json::array_t&>()[top.next];
      }
      ++top.next;
    }
    // No child left and an empty stack mean that the root is finished; a scalar root gets here in
    // the first round.
    if (!current) return out;
  }
}

}  // namespace

Result<Json> ParseJson(std::string_view text) { return JsonParser(text, false).parse(); }

Result<Json> ParseFirstJsonValue(std::string_view text) { return JsonParser(text, true).parse(); }

// Characters that need no change are not copied singly: `start` marks the beginning of the pending
// run, which is flushed before each escape and at the end. Every branch that writes an escape must
// therefore set `start` past it, or the original bytes would be written as well.
void AppendJsonString(std::string& out, std::string_view text) {
  auto p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size();
  out += '"';
  std::size_t start = 0;
  for (std::size_t i = 0; i < n;) {
    unsigned char c = p[i];
    if (c < 0x80) {
      if (isHtmlSafeAscii(c)) {
        ++i;
        continue;
      }
      out.append(text.data() + start, i - start);
      switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
      }
      start = ++i;
      continue;
    }
    std::size_t len = validSequenceAt(text, i);
    if (len == 0) {
      out.append(text.data() + start, i - start);
      // Writes the six-character escape, not the three bytes of U+FFFD.
      out += "\\ufffd";
      start = ++i;
      continue;
    }
    // U+2028 and U+2029 (E2 80 A8/A9).
    if (len == 3 && c == 0xE2 && p[i + 1] == 0x80 && (p[i + 2] == 0xA8 || p[i + 2] == 0xA9)) {
      out.append(text.data() + start, i - start);
      out += p[i + 2] == 0xA8 ? "\\u2028" : "\\u2029";
      i += 3;
      start = i;
      continue;
    }
    i += len;
  }
  out.append(text.data() + start, n - start);
  out += '"';
}

std::string WriteJson(const Json& value, int indent) { return writeJson(value, indent, nullptr); }

// Unlike WriteJson, passes an error slot, so a non-finite number yields an error instead of text.
Result<std::string> EncodeJson(const Json& value, int indent) {
  std::optional<Error> error;
  std::string out = writeJson(value, indent, &error);
  if (error) return *error;
  return out;
}

Json CopyJson(const Json& value) {
  Json root;
  // Each pair is a source node and the slot to fill. The slots lie inside the tree being built, so
  // a container must reach its full size before their addresses are taken.
  std::vector<std::pair<const Json*, Json*>> todo{{&value, &root}};
  while (!todo.empty()) {
    auto [from, to] = todo.back();
    todo.pop_back();
    if (from->is_object()) {
      *to = Json::object();
      auto& members = detail::membersOf(*to);
      const auto& source = detail::membersOf(*from);
      members.reserve(source.size());
      // Appends all keys with null values first; taking addresses during this loop could leave
      // them dangling if the storage moved.
      for (const auto& m : source) members.append(m.first, Json());
      for (std::size_t i = 0; i < source.size(); ++i) todo.emplace_back(&source.member(i).second, &members.member(i).second);
    } else if (from->is_array()) {
      const auto& source = from->get_ref<const Json::array_t&>();
      *to = Json::array();
      auto& items = to->get_ref<Json::array_t&>();
      items.resize(source.size());
      for (std::size_t i = 0; i < source.size(); ++i) todo.emplace_back(&source[i], &items[i]);
    } else {
      *to = *from;
    }
  }
  return root;
}

// Counts containers along the deepest path: a scalar has depth 0, [] has 1 and [[1]] has 2. Each
// entry carries the number of containers around its node.
int NestingDepth(const Json& value) {
  int deepest = 0;
  std::vector<std::pair<const Json*, int>> todo{{&value, 0}};
  while (!todo.empty()) {
    auto [node, depth] = todo.back();
    todo.pop_back();
    if (!node->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    for (const auto& child : *node) todo.emplace_back(&child, depth + 1);
  }
  return deepest;
}

// Sorts the keys of each object in the tree in place, by byte order; arrays keep the order of
// their elements.
void SortKeys(Json& value) {
  std::vector<Json*> todo{&value};
  while (!todo.empty()) {
    Json* node = todo.back();
    todo.pop_back();
    if (node->is_object()) {
      auto& members = detail::membersOf(*node);
      // The members' keys are const; sort by moving them through a buffer.
      if (!std::is_sorted(members.begin(), members.end(),
                          [](const auto& a, const auto& b) { return a.first < b.first; })) {
        std::vector<std::pair<std::string, Json>> buffer;
        buffer.reserve(members.size());
        for (auto& m : members) buffer.emplace_back(m.first, std::move(m.second));
        // Being stable, the sort leaves members with equal keys in their former order.
        std::stable_sort(buffer.begin(), buffer.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        members.clear();
        for (auto& [k, v] : buffer) members.append(std::move(k), std::move(v));
      }
      // Children are queued after the rebuild, since clearing the members would invalidate
      // pointers taken earlier.
      for (auto& m : members) todo.push_back(&m.second);
    } else if (node->is_array()) {
      for (auto& item : node->get_ref<Json::array_t&>()) todo.push_back(&item);
    }
  }
}

}  // namespace zuziradi::codec
