#include "codec/yaml.hpp"

#include <yaml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "codec/json_text.hpp"
#include "codec/object_builder.hpp"
#include "codec/yaml_resolve.hpp"
#include "gostd/fmt.hpp"
#include "gostd/strconv.hpp"
#include "gostd/unicode.hpp"
#include "gostd/utf8.hpp"

namespace zuziradi::codec {

namespace {

constexpr std::string_view kMergeTag = "tag:yaml.org,2002:merge";

std::string_view textOf(const yaml_char_t* p) { return p ? reinterpret_cast<const char*>(p) : std::string_view(); }

// Go's %#v of a decoded value, for the texts of key errors.
std::string goSyntax(const Json& v) { return gostd::fmt::Sprintf("%#v", gostd::fmt::Arg(v, gostd::fmt::kYamlV2)); }

// yaml.v2's limits on alias expansion ("billion laughs").
double allowedAliasRatio(std::size_t decodeCount) {
  constexpr double low = 400000, high = 4000000;
  if (decodeCount <= low) return 0.99;
  if (decodeCount >= high) return 0.10;
  return 0.99 - 0.89 * ((static_cast<double>(decodeCount) - low) / (high - low));
}

class Event {
 public:
  Event() = default;
  ~Event() { yaml_event_delete(&event_); }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  yaml_event_t* get() { return &event_; }
  const yaml_event_t& operator*() const { return event_; }
  const yaml_event_t* operator->() const { return &event_; }
  void reset() { yaml_event_delete(&event_); }

 private:
  yaml_event_t event_{};
};

// Builds the DOM of one YAML document from libyaml's events, without
// recursion, resolving scalars, anchors, aliases and merge keys as yaml.v2
// does and converting mapping keys to texts as the Kubernetes YAML library
// does before it writes JSON.
class YamlDecoder {
 public:
  explicit YamlDecoder(std::string_view text) {
    stack_.reserve(64);
    yaml_parser_initialize(&parser_);
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  }
  ~YamlDecoder() { yaml_parser_delete(&parser_); }
  YamlDecoder(const YamlDecoder&) = delete;
  YamlDecoder& operator=(const YamlDecoder&) = delete;

  // The first document; with `skipEmpty`, documents without any content are
  // passed over and a text without any other document fails with "EOF";
  // otherwise an empty text gives null.
  Result<Json> firstDocument(bool skipEmpty) {
    Event event;
    if (!next(event)) return *syntaxError_;  // stream start
    for (;;) {
      event.reset();
      if (!next(event)) return *syntaxError_;
      if (event->type == YAML_STREAM_END_EVENT) {
        if (skipEmpty) return Error(kEndOfInput, "EOF");
        return Json();
      }
      if (event->type != YAML_DOCUMENT_START_EVENT) return Error("yaml: did not find expected document start");
      decodeCount_ = 1;  // the document node
      std::optional<Json> root = readRoot();
      if (!root) return *syntaxError_;
      event.reset();
      if (!next(event)) return *syntaxError_;  // document end
      if (skipEmpty && rootWasEmpty_) continue;
      if (decodeError_) return Wrap("yaml", *decodeError_);
      if (convertError_) return *convertError_;
      return std::move(*root);
    }
  }

 private:
  struct Frame {
    bool mapping = false;
    detail::ObjectBuilder object;
    Json array;
    bool haveKey = false;
    bool keyIsMerge = false;
    bool keyUnsupported = false;
    std::string key;
    Json badKey;
    std::string anchor;
    std::size_t firstNode = 0;
  };
  struct Anchor {
    Json value;
    std::size_t nodes = 0;
  };

  yaml_parser_t parser_{};
  std::optional<Error> syntaxError_;
  std::optional<Error> decodeError_;
  std::optional<Error> convertError_;
  std::vector<Frame> stack_;
  std::unordered_map<std::string, Anchor> anchors_;
  std::unordered_map<std::string, int> openAnchors_;
  std::size_t decodeCount_ = 0;
  std::size_t aliasCount_ = 0;
  bool rootWasEmpty_ = false;
  std::optional<Json> root_;

  bool next(Event& event) {
    if (yaml_parser_parse(&parser_, event.get())) return true;
    syntaxError_.emplace(parserMessage());
    return false;
  }

  // yaml.v2's wording: "yaml: line N: problem", N from the problem's mark
  // (one-based for scanner errors) or else the context's.
  std::string parserMessage() const {
    std::size_t line = 0;
    if (parser_.problem_mark.line != 0) {
      line = parser_.problem_mark.line;
      if (parser_.error == YAML_SCANNER_ERROR) ++line;
    } else if (parser_.context_mark.line != 0) {
      line = parser_.context_mark.line;
    }
    std::string where = line ? "line " + std::to_string(line) + ": " : "";
    if (parser_.error == YAML_MEMORY_ERROR) return "yaml: " + where + "out of memory";
    std::string_view problem = parser_.problem ? std::string_view(parser_.problem) : "unknown problem parsing YAML content";
    return "yaml: " + where + std::string(problem);
  }

  void decodeFailure(std::string message) {
    if (!decodeError_) decodeError_.emplace(std::move(message));
  }

  bool failSyntax(std::string message) {
    syntaxError_.emplace(std::move(message));
    return false;
  }

  std::optional<Json> readRoot() {
    root_.reset();
    rootWasEmpty_ = false;
    Event event;
    while (!root_) {
      event.reset();
      if (!next(event) || !handle(*event)) return std::nullopt;
    }
    return std::move(root_);
  }

  bool handle(const yaml_event_t& e) {
    switch (e.type) {
      case YAML_SCALAR_EVENT: return scalar(e);
      case YAML_ALIAS_EVENT: return alias(textOf(e.data.alias.anchor));
      case YAML_SEQUENCE_START_EVENT: return open(false, textOf(e.data.sequence_start.anchor), e.start_mark);
      case YAML_MAPPING_START_EVENT: return open(true, textOf(e.data.mapping_start.anchor), e.start_mark);
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT: return close();
      default: return failSyntax("yaml: unexpected event in document");
    }
  }

  bool scalar(const yaml_event_t& e) {
    ++decodeCount_;
    const auto& s = e.data.scalar;
    std::string_view text(reinterpret_cast<const char*>(s.value), s.length);
    std::string_view tag = textOf(s.tag);
    std::string_view anchor = textOf(s.anchor);
    bool keyPosition = !stack_.empty() && stack_.back().mapping && !stack_.back().haveKey;
    if (keyPosition && ((tag.empty() && s.plain_implicit && text == "<<") || tag == kMergeTag)) {
      stack_.back().haveKey = true;
      stack_.back().keyIsMerge = true;
      return true;
    }
    // Most keys are texts: take them as they are, without a DOM value.
    if (keyPosition && tag.empty() && anchor.empty() && (!s.plain_implicit || PlainScalarIsText(text))) {
      stack_.back().haveKey = true;
      stack_.back().key.assign(text);
      return true;
    }
    if (stack_.empty() && text.empty() && tag.empty() && anchor.empty() && s.style == YAML_PLAIN_SCALAR_STYLE) {
      rootWasEmpty_ = true;
    }
    Result<Json> decoded = DecodeScalar(text, tag, s.plain_implicit);
    // A scalar that does not decode fails the document but is read on as
    // null, so that later syntax errors are still found first.
    if (!decoded.ok()) decodeFailure(decoded.error().message());
    Json value = decoded.ok() ? std::move(decoded).value() : Json();
    if (!anchor.empty()) anchors_[std::string(anchor)] = Anchor{value, 1};
    deliver(std::move(value));
    return true;
  }

  bool alias(std::string_view name) {
    ++decodeCount_;
    std::string key(name);
    if (auto open = openAnchors_.find(key); open != openAnchors_.end() && open->second > 0) {
      decodeFailure("anchor '" + key + "' value contains itself");
      deliver(Json());
      return true;
    }
    auto it = anchors_.find(key);
    if (it == anchors_.end()) return failSyntax("yaml: unknown anchor '" + key + "' referenced");
    decodeCount_ += it->second.nodes;
    aliasCount_ += it->second.nodes;
    if (aliasCount_ > 100 && decodeCount_ > 1000 &&
        static_cast<double>(aliasCount_) / static_cast<double>(decodeCount_) > allowedAliasRatio(decodeCount_)) {
      decodeFailure("document contains excessive aliasing");
    }
    // Once decoding has failed nothing more is built; only syntax is checked.
    deliver(decodeError_ ? Json() : CopyJson(it->second.value));
    return true;
  }

  bool open(bool mapping, std::string_view anchor, const yaml_mark_t& mark) {
    ++decodeCount_;
    if (stack_.size() >= static_cast<std::size_t>(kMaxNestingDepth)) {
      std::string where = mark.line ? "line " + std::to_string(mark.line + 1) + ": " : "";
      syntaxError_.emplace(errors::Limit, "yaml: " + where + "exceeded max depth of " + std::to_string(kMaxNestingDepth));
      return false;
    }
    Frame& f = stack_.emplace_back();
    f.mapping = mapping;
    if (!mapping) {
      f.array = Json::array();
      f.array.get_ref<Json::array_t&>().reserve(4);
    }
    f.anchor = anchor;
    f.firstNode = decodeCount_ - 1;
    if (!f.anchor.empty()) ++openAnchors_[f.anchor];
    return true;
  }

  bool close() {
    Frame& f = stack_.back();
    Json value = f.mapping ? f.object.take() : std::move(f.array);
    if (!f.anchor.empty()) {
      --openAnchors_[f.anchor];
      anchors_[f.anchor] = Anchor{CopyJson(value), decodeCount_ - f.firstNode};
    }
    stack_.pop_back();
    deliver(std::move(value));
    return true;
  }

  // The text a mapping key becomes in JSON.
  void setKey(Frame& f, Json&& key) {
    switch (key.type()) {
      case Json::value_t::string: f.key = std::move(key.get_ref<std::string&>()); return;
      case Json::value_t::boolean: f.key = key.get<bool>() ? "true" : "false"; return;
      case Json::value_t::number_integer: f.key = std::to_string(key.get<std::int64_t>()); return;
      case Json::value_t::number_float: {
        std::string s = gostd::strconv::FormatFloat(key.get<double>(), 'g', -1, 32);
        f.key = s == "+Inf" ? ".inf" : s == "-Inf" ? "-.inf" : s == "NaN" ? ".nan" : s;
        return;
      }
      case Json::value_t::object:
      case Json::value_t::array:
        decodeFailure("invalid map key: " + goSyntax(key));
        f.key.clear();
        return;
      default:  // null and uint64 keys have no JSON form
        f.keyUnsupported = true;
        f.badKey = std::move(key);
        return;
    }
  }

  void merge(detail::ObjectBuilder& into, Json&& value) {
    auto mergeOne = [&](Json& source) {
      for (auto& member : detail::membersOf(source)) {
        into.set(std::string(member.first), std::move(member.second));
      }
    };
    constexpr std::string_view kWantMap = "map merge requires map or sequence of maps as the value";
    if (value.is_object()) return mergeOne(value);
    if (!value.is_array()) return decodeFailure(std::string(kWantMap));
    auto& items = value.get_ref<Json::array_t&>();
    // Earlier mappings take precedence, so they are merged last.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      if (!it->is_object()) return decodeFailure(std::string(kWantMap));
      mergeOne(*it);
    }
  }

  void deliver(Json&& value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return;
    }
    Frame& f = stack_.back();
    if (!f.mapping) {
      f.array.get_ref<Json::array_t&>().push_back(std::move(value));
      return;
    }
    if (!f.haveKey) {
      f.haveKey = true;
      setKey(f, std::move(value));
      return;
    }
    f.haveKey = false;
    if (f.keyIsMerge) {
      f.keyIsMerge = false;
      merge(f.object, std::move(value));
      return;
    }
    if (f.keyUnsupported) {
      f.keyUnsupported = false;
      if (!convertError_) {
        // The key's Go type prints through %s: a nil key has no type.
        namespace gofmt = gostd::fmt;
        gofmt::Arg type = f.badKey.is_null() ? gofmt::Arg() : gofmt::Arg("uint64");
        convertError_.emplace(gofmt::Sprintf("Unsupported map key of type: %s, key: %+#v, value: %+#v", type,
                                             gofmt::Arg(f.badKey, gofmt::kYamlV2), gofmt::Arg(value, gofmt::kYamlV2)));
      }
      return;
    }
    f.object.set(std::move(f.key), std::move(value));
    f.key.clear();
  }
};

// ---- writing ----

int appendOutput(void* data, unsigned char* buffer, size_t size) {
  static_cast<std::string*>(data)->append(reinterpret_cast<const char*>(buffer), size);
  return 1;
}

// Sorts mapping members into YamlKeyLess order. A merge sort, because it
// stays within bounds even if the key order is not transitive for some
// exotic keys, where the library sorts would not.
void sortMembers(std::vector<const std::pair<const std::string, Json>*>& members) {
  using Member = const std::pair<const std::string, Json>*;
  auto less = [](Member a, Member b) { return YamlKeyLess(a->first, b->first); };
  std::vector<Member> buffer(members.size());
  for (std::size_t width = 1; width < members.size(); width *= 2) {
    for (std::size_t lo = 0; lo < members.size(); lo += 2 * width) {
      std::size_t mid = std::min(lo + width, members.size()), hi = std::min(lo + 2 * width, members.size());
      std::merge(members.begin() + lo, members.begin() + mid, members.begin() + mid, members.begin() + hi,
                 buffer.begin() + lo, less);
    }
    members.swap(buffer);
  }
}

// Whether the YAML reader refuses the character where it stands raw in a
// text: DEL, the C1 controls other than NEL, U+FFFE and U+FFFF. (Other
// controls reach it as JSON escapes.)
bool readerRefuses(char32_t c) {
  return c == 0x7F || (c >= 0x80 && c <= 0x9F && c != 0x85) || c == 0xFFFE || c == 0xFFFF;
}

// A text as the YAML library reads it back from the JSON text Go writes
// for it: a raw NEL is a line break inside the double-quoted scalar, so a
// run of NELs with the spaces around it folds to one space, or to one
// newline fewer than the NELs. Nothing when the reader refuses a character.
std::optional<std::string> afterJsonTrip(std::string_view s) {
  constexpr std::string_view kNel = "\xC2\x85";
  bool plain = true;
  for (std::size_t i = 0; i < s.size();) {
    auto [rune, size] = gostd::utf8::DecodeRuneAt(s, i);
    if (readerRefuses(rune)) return std::nullopt;
    if (rune == 0x85) plain = false;
    i += static_cast<std::size_t>(size);
  }
  if (plain) return std::string(s);
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t run = i;
    while (run < s.size() && s[run] == ' ') ++run;
    if (s.substr(run, kNel.size()) != kNel) {
      out.append(s.substr(i, run - i + 1));
      i = run + 1;
      continue;
    }
    int breaks = 0;
    while (run < s.size()) {
      if (s[run] == ' ') {
        ++run;
      } else if (s.substr(run, kNel.size()) == kNel) {
        ++breaks;
        run += kNel.size();
      } else {
        break;
      }
    }
    if (breaks == 1) {
      out += ' ';
    } else {
      out.append(static_cast<std::size_t>(breaks - 1), '\n');
    }
    i = run;
  }
  return out;
}

class YamlEmitter {
 public:
  YamlEmitter(bool asDecoded, std::string marker) : asDecoded_(asDecoded), marker_(std::move(marker)) {
    yaml_emitter_initialize(&emitter_);
    yaml_emitter_set_output(&emitter_, &appendOutput, &out_);
    yaml_emitter_set_unicode(&emitter_, 1);
    yaml_emitter_set_width(&emitter_, 80);
    yaml_emitter_set_indent(&emitter_, 2);
  }
  ~YamlEmitter() { yaml_emitter_delete(&emitter_); }
  YamlEmitter(const YamlEmitter&) = delete;
  YamlEmitter& operator=(const YamlEmitter&) = delete;

  Result<std::string> write(const Json& root) {
    yaml_event_t e;
    yaml_stream_start_event_initialize(&e, YAML_UTF8_ENCODING);
    if (!emit(e)) return failure();
    yaml_document_start_event_initialize(&e, nullptr, nullptr, nullptr, 1);
    if (!emit(e)) return failure();
    if (!emitTree(root)) return failure();
    yaml_document_end_event_initialize(&e, 1);
    if (!emit(e)) return failure();
    // As yaml.v2 does, no "..." marker after a document that ends in a plain scalar.
    emitter_.open_ended = 0;
    yaml_stream_end_event_initialize(&e);
    if (!emit(e)) return failure();
    if (error_) return *error_;
    return std::move(out_);
  }

  // Whether a text ended in a line break other than "\n" (see styled).
  bool sawTrailingBreak() const { return sawTrailingBreak_; }

 private:
  // What yaml.v2 decoded itself, rather than what it read back from Go's
  // JSON text of the value.
  bool asDecoded_;
  // Appended to texts that end in a line break, when not empty.
  std::string marker_;
  bool sawTrailingBreak_ = false;
  yaml_emitter_t emitter_{};
  std::string out_;
  std::optional<Error> error_;

  bool emit(yaml_event_t& e) { return yaml_emitter_emit(&emitter_, &e) != 0; }

  Error failure() {
    if (error_) return *error_;
    return Error(std::string("yaml: ") + (emitter_.problem ? emitter_.problem : "unknown problem emitting YAML"));
  }

  bool scalar(std::string_view text, yaml_scalar_style_t style) {
    yaml_event_t e;
    yaml_scalar_event_initialize(&e, nullptr, nullptr, reinterpret_cast<yaml_char_t*>(const_cast<char*>(text.data())),
                                 static_cast<int>(text.size()), 1, 1, style);
    return emit(e);
  }

  bool text(const std::string& s, bool isKey = false) {
    if (!gostd::utf8::ValidString(s)) return text(gostd::utf8::ReplaceInvalidBytes(s), isKey);
    if (!asDecoded_) {
      std::optional<std::string> read = afterJsonTrip(s);
      if (!read) {
        error_.emplace("error converting JSON to YAML: yaml: control characters are not allowed");
        return false;
      }
      if (*read != s) return styled(*read, isKey);
    }
    return styled(s, isKey);
  }

  bool styled(const std::string& s, bool isKey) {
    yaml_scalar_style_t style = YAML_PLAIN_SCALAR_STYLE;
    if (s.find('\n') != std::string::npos) style = YAML_LITERAL_SCALAR_STYLE;
    else if (PlainScalarChangesMeaning(s)) style = YAML_DOUBLE_QUOTED_SCALAR_STYLE;
    // A plain "<<" key reads back as a merge key and the key is lost; the Go
    // YAML library writes it plain, this writer quotes it. As a value it
    // reads back as the text and stays plain.
    else if (isKey && s == "<<") style = YAML_DOUBLE_QUOTED_SCALAR_STYLE;
    // A text that ends in a line break other than "\n" (CR, NEL, LS, PS)
    // ends up single-quoted; libyaml then indents the closing quote, the Go
    // YAML library does not. The marker after the break takes the
    // indentation, and both go after the document is written.
    if (style == YAML_PLAIN_SCALAR_STYLE && endsInOtherBreak(s)) {
      sawTrailingBreak_ = true;
      if (!marker_.empty()) return scalar(s + marker_, style);
    }
    return scalar(s, style);
  }

  static bool endsInOtherBreak(std::string_view s) {
    return s.ends_with('\r') || s.ends_with("\xC2\x85") || s.ends_with("\xE2\x80\xA8") || s.ends_with("\xE2\x80\xA9");
  }

  // A number as it reads after a trip through Go's JSON text: whole values
  // that fit a 64-bit integer stay integers, others print in Go's 'g' form.
  bool number(const Json& v) {
    char buf[32];
    if (v.is_number_integer() && !v.is_number_unsigned()) {
      auto r = std::to_chars(buf, buf + sizeof buf, v.get<std::int64_t>());
      return scalar(std::string_view(buf, r.ptr - buf), YAML_PLAIN_SCALAR_STYLE);
    }
    if (v.is_number_unsigned()) {
      auto r = std::to_chars(buf, buf + sizeof buf, v.get<std::uint64_t>());
      return scalar(std::string_view(buf, r.ptr - buf), YAML_PLAIN_SCALAR_STYLE);
    }
    double d = v.get<double>();
    if (asDecoded_ && !std::isfinite(d)) {
      std::string g = gostd::strconv::FormatFloat(d, 'g', -1, 64);
      return scalar(g == "+Inf" ? ".inf" : g == "-Inf" ? "-.inf" : ".nan", YAML_PLAIN_SCALAR_STYLE);
    }
    if (!std::isfinite(d)) {
      error_.emplace("error marshaling into JSON: json: unsupported value: " + FormatGoFloat(d));
      return false;
    }
    if (!asDecoded_ && d == std::trunc(d) && std::fabs(d) < 1e21) {
      // JSON prints the shortest digits padded with zeros (2^63 as
      // 9223372036854776000); the YAML library reads those back as an
      // integer when they fit 64 bits, signed or not.
      std::string digits = FormatGoFloat(d);
      std::int64_t i = 0;
      std::uint64_t u = 0;
      const char* end = digits.data() + digits.size();
      auto whole = [&](auto& n) {
        auto [ptr, ec] = std::from_chars(digits.data(), end, n);
        return ptr == end && ec == std::errc();
      };
      std::to_chars_result r{};
      if (whole(i)) {
        r = std::to_chars(buf, buf + sizeof buf, i);  // "-0" reads back as 0
      } else if (whole(u)) {
        r = std::to_chars(buf, buf + sizeof buf, u);
      }
      if (r.ptr != nullptr) return scalar(std::string_view(buf, r.ptr - buf), YAML_PLAIN_SCALAR_STYLE);
    }
    return scalar(gostd::strconv::FormatFloat(d, 'g', -1, 64), YAML_PLAIN_SCALAR_STYLE);
  }

  bool leaf(const Json& v) {
    switch (v.type()) {
      case Json::value_t::string: return text(v.get_ref<const std::string&>());
      case Json::value_t::boolean: return scalar(v.get<bool>() ? "true" : "false", YAML_PLAIN_SCALAR_STYLE);
      case Json::value_t::number_integer:
      case Json::value_t::number_unsigned:
      case Json::value_t::number_float: return number(v);
      default: return scalar("null", YAML_PLAIN_SCALAR_STYLE);
    }
  }

  struct Frame {
    const Json* node;
    std::vector<const std::pair<const std::string, Json>*> members;  // sorted, for mappings
    std::size_t next = 0;
  };

  bool start(const Json& v, std::vector<Frame>& stack) {
    yaml_event_t e;
    if (v.is_object()) {
      yaml_mapping_start_event_initialize(&e, nullptr, nullptr, 1, YAML_BLOCK_MAPPING_STYLE);
      if (!emit(e)) return false;
      Frame f{&v, {}, 0};
      const auto& members = detail::membersOf(v);
      f.members.reserve(members.size());
      for (const auto& m : members) f.members.push_back(&m);
      sortMembers(f.members);
      stack.push_back(std::move(f));
      return true;
    }
    if (v.is_array()) {
      yaml_sequence_start_event_initialize(&e, nullptr, nullptr, 1, YAML_BLOCK_SEQUENCE_STYLE);
      if (!emit(e)) return false;
      stack.push_back(Frame{&v, {}, 0});
      return true;
    }
    return leaf(v);
  }

  bool emitTree(const Json& root) {
    std::vector<Frame> stack;
    if (!start(root, stack)) return false;
    while (!stack.empty()) {
      Frame& top = stack.back();
      yaml_event_t e;
      if (top.node->is_object()) {
        if (top.next == top.members.size()) {
          yaml_mapping_end_event_initialize(&e);
          stack.pop_back();
          if (!emit(e)) return false;
          continue;
        }
        const auto* member = top.members[top.next++];
        if (!text(member->first, true) || !start(member->second, stack)) return false;
      } else {
        const auto& items = top.node->get_ref<const Json::array_t&>();
        if (top.next == items.size()) {
          yaml_sequence_end_event_initialize(&e);
          stack.pop_back();
          if (!emit(e)) return false;
          continue;
        }
        if (!start(items[top.next++], stack)) return false;
      }
    }
    return true;
  }
};

bool isPeekSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

Result<Json> ParseYaml(std::string_view text) { return YamlDecoder(text).firstDocument(true); }

Result<Json> ParseYamlValue(std::string_view text) { return YamlDecoder(text).firstDocument(false); }

namespace {

// A character that the text does not hold, from the private use area.
std::string unusedMarker(std::string_view text) {
  for (char32_t c = 0xE000;; ++c) {
    std::string marker = gostd::utf8::EncodeRune(c);
    if (text.find(marker) == std::string_view::npos) return marker;
  }
}

// The text without the markers and the spaces written before each.
std::string stripMarkers(std::string_view text, std::string_view marker) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, marker.size()) != marker) {
      out += text[i++];
      continue;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    i += marker.size();
  }
  return out;
}

Result<std::string> writeYaml(const Json& value, bool asDecoded) {
  YamlEmitter first(asDecoded, "");
  auto out = first.write(value);
  if (!out.ok() || !first.sawTrailingBreak()) return out;
  const std::string marker = unusedMarker(*out);
  auto marked = YamlEmitter(asDecoded, marker).write(value);
  if (!marked.ok()) return marked;
  return stripMarkers(*marked, marker);
}

}  // namespace

Result<std::string> WriteYaml(const Json& value) { return writeYaml(value, false); }

Result<std::string> WriteYamlAsDecoded(const Json& value) { return writeYaml(value, true); }

namespace {

// The rune at text[i], with a fast path for ASCII.
gostd::utf8::Decoded runeAt(std::string_view text, std::size_t i) {
  auto byte = static_cast<unsigned char>(text[i]);
  if (byte < 0x80) return {byte, 1};
  return gostd::utf8::DecodeRuneAt(text, i);
}

// The value of the run of digits at text[i] (its first rune already known to
// differ between the keys), its length in runes, and where it ends. Digits
// other than ASCII count as their distance from '0', and the sum wraps as
// Go's int64 arithmetic does.
struct DigitRun {
  std::int64_t value = 0;
  std::size_t runes = 0;
};
DigitRun digitRun(std::string_view text, std::size_t i, std::uint64_t start) {
  std::uint64_t value = start;
  std::size_t runes = 0;
  while (i < text.size()) {
    auto [rune, size] = runeAt(text, i);
    if (!gostd::unicode::IsDigit(rune)) break;
    value = value * 10 + static_cast<std::uint64_t>(static_cast<std::int64_t>(rune) - '0');
    ++runes;
    i += static_cast<std::size_t>(size);
  }
  return {static_cast<std::int64_t>(value), runes};
}

}  // namespace

bool YamlKeyLess(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  // Whether the run of digits that ends the common prefix has a digit other
  // than '0': a zero after it then belongs to a larger number.
  bool runHasNonZero = false;
  while (i < a.size() && j < b.size()) {
    auto [ra, sizeA] = runeAt(a, i);
    auto [rb, sizeB] = runeAt(b, j);
    if (ra == rb) {
      bool digit = gostd::unicode::IsDigit(ra);
      runHasNonZero = digit && (runHasNonZero || ra != '0');
      i += static_cast<std::size_t>(sizeA);
      j += static_cast<std::size_t>(sizeB);
      continue;
    }
    bool aLetter = gostd::unicode::IsLetter(ra), bLetter = gostd::unicode::IsLetter(rb);
    if (aLetter && bLetter) return ra < rb;
    if (aLetter || bLetter) return bLetter;
    // Runs of digits compare by their values, then by their lengths.
    std::uint64_t start = (ra == '0' || rb == '0') && runHasNonZero ? 1 : 0;
    DigitRun an = digitRun(a, i, start), bn = digitRun(b, j, start);
    if (an.value != bn.value) return an.value < bn.value;
    if (an.runes != bn.runes) return an.runes < bn.runes;
    return ra < rb;
  }
  // One key is a prefix of the other, rune for rune: the shorter first.
  return i == a.size() && j < b.size();
}

bool LooksLikeJson(std::string_view text) {
  std::string_view head = text.substr(0, 30);
  std::size_t i = 0;
  while (i < head.size() && isPeekSpace(static_cast<unsigned char>(head[i]))) ++i;
  return i < head.size() && head[i] == '{';
}

Result<Json> ParseYamlOrJson(std::string_view text) {
  if (LooksLikeJson(text)) return ParseFirstJsonValue(text);
  auto doc = ParseYaml(text);
  if (!doc.ok() && !Is(doc.error(), kEndOfInput)) {
    return Error("error converting YAML to JSON: " + doc.error().message(), doc.error());
  }
  return doc;
}

}  // namespace zuziradi::codec
