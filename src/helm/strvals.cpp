// "--set" expressions, read rune by rune as Helm's parser reads them. Where
// Helm's parser would panic on a type assertion (a path through a value of
// another type), a C++ exception stands for the panic and is caught where
// Helm recovers from it: in the innermost key being parsed, whose error then
// reaches its callers like any other.
#include "helm/strvals.hpp"

#include <optional>
#include <utility>

#include "files/files.hpp"
#include "gostd/strconv.hpp"
#include "gostd/strings.hpp"
#include "gostd/utf8.hpp"
#include "helm/values.hpp"

namespace zuziradi::helm {

namespace {

// Go's io.EOF from the rune reader.
constexpr ErrorKind kEnd{"EOF"};
// strvals.ErrNotList: a value that does not start with "{".
constexpr ErrorKind kNotList{"not a list"};

// Helm compares these by identity (err == io.EOF), so only the error itself
// counts, not its causes.
bool isKind(const Error& e, const ErrorKind& kind) { return e.kind() == &kind; }

struct Panic {
  std::string text;
};

// The dynamic type of a value as Go names it in a failed type assertion.
std::string goTypeOf(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "nil";
    case Json::value_t::boolean: return "bool";
    case Json::value_t::string: return "string";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "int64";
    case Json::value_t::number_float: return "float64";
    case Json::value_t::array: return "[]interface {}";
    default: return "map[string]interface {}";
  }
}

// v.([]interface{}) or v.(map[string]interface{}), panicking as Go does.
void assertType(const Json& v, bool list) {
  if (list ? v.is_array() : v.is_object()) return;
  throw Panic{"interface conversion: interface {} is " + goTypeOf(v) + ", not " +
              (list ? "[]interface {}" : "map[string]interface {}")};
}

class Runes {
 public:
  explicit Runes(std::string_view text) : text_(text) {}

  // The next rune, or nullopt at the end; invalid bytes read as U+FFFD.
  std::optional<char32_t> read() {
    if (pos_ >= text_.size()) return std::nullopt;
    const gostd::utf8::Decoded d = gostd::utf8::DecodeRune(text_.substr(pos_));
    last_ = pos_;
    pos_ += static_cast<std::size_t>(d.size);
    return d.rune;
  }
  void unread() { pos_ = last_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0, last_ = 0;
};

// Runes up to one of stop (consumed, returned as `last`), with "\x" read as
// x; at the end of the text, the runes so far and an end error.
struct Until {
  std::string text;
  char32_t last = 0;
  bool end = false;
};

Until runesUntil(Runes& in, std::u32string_view stop) {
  Until out;
  for (;;) {
    std::optional<char32_t> r = in.read();
    if (!r) {
      out.end = true;
      return out;
    }
    if (stop.find(*r) != std::u32string_view::npos) {
      out.last = *r;
      return out;
    }
    if (*r == U'\\') {
      r = in.read();
      if (!r) {
        out.end = true;
        return out;
      }
    }
    gostd::utf8::AppendRune(out.text, *r);
  }
}

Json typedValue(const std::string& v, bool asString) {
  if (asString) return Json(v);
  if (gostd::strings::EqualFold(v, "true")) return Json(true);
  if (gostd::strings::EqualFold(v, "false")) return Json(false);
  if (gostd::strings::EqualFold(v, "null")) return Json();
  if (v == "0") return Json(std::int64_t{0});
  if (!v.empty() && v[0] != '0') {
    if (auto i = gostd::strconv::ParseInt(v, 10, 64); i.ok()) return Json(*i);
  }
  return Json(v);
}

// Go's %q of a []rune: each rune quoted, in brackets.
std::string quoteRunes(std::string_view text) {
  std::string out = "[";
  for (std::size_t i = 0; i < text.size();) {
    const auto d = gostd::utf8::DecodeRune(text.substr(i));
    if (i > 0) out += ' ';
    out += gostd::strconv::QuoteRune(d.rune);
    i += static_cast<std::size_t>(d.size);
  }
  return out + "]";
}

Status setIndex(Json& list, long long index, Json value) {
  if (index < 0) return Error("negative " + std::to_string(index) + " index not allowed");
  if (index > kMaxSetIndex) {
    return Error("index of " + std::to_string(index) + " is greater than maximum supported index of " +
                 std::to_string(kMaxSetIndex));
  }
  auto& items = list.get_ref<Json::array_t&>();
  if (items.size() <= static_cast<std::size_t>(index)) items.resize(static_cast<std::size_t>(index) + 1);
  items[static_cast<std::size_t>(index)] = std::move(value);
  return Ok();
}

void set(Json& data, const std::string& key, Json value) {
  if (!key.empty()) data[key] = std::move(value);
}

class Parser {
 public:
  Parser(std::string_view text, bool asStrings) : in_(text), asStrings_(asStrings) {}

  Status parse(Json& data) {
    for (;;) {
      Status st = key(data);
      if (st.ok()) continue;
      if (isKind(st.error(), kEnd)) return Ok();
      return st;
    }
  }

 private:
  Status key(Json& data) {
    try {
      return keyOrPanic(data);
    } catch (const Panic& p) {
      return Error("unable to parse key: " + p.text);
    }
  }

  Status keyOrPanic(Json& data) {
    Until k = runesUntil(in_, U"=[,.");
    if (k.end) {
      if (k.text.empty()) return Error(kEnd, "EOF");
      return Error("key " + gostd::strconv::Quote(k.text) + " has no value");
    }
    switch (k.last) {
      case U'[': {
        auto index = keyIndex();
        if (!index.ok()) return Wrap("error parsing index", index.error());
        Json list = Json::array();
        if (auto it = data.find(k.text); it != data.end()) {
          assertType(*it, true);
          list = *it;
        }
        Status st = listItem(list, *index);
        set(data, k.text, std::move(list));
        return st;
      }
      case U'=': {
        auto values = valueList();
        if (values.ok()) {
          set(data, k.text, std::move(values).value());
          return Ok();
        }
        if (isKind(values.error(), kEnd)) {
          set(data, k.text, Json(""));
          return values.error();
        }
        if (!isKind(values.error(), kNotList)) return values.error();
        set(data, k.text, typedValue(runesUntil(in_, U",").text, asStrings_));
        return Ok();
      }
      case U',':
        set(data, k.text, Json(""));
        return Error("key " + gostd::strconv::Quote(k.text) + " has no value (cannot end with ,)");
      default: {  // '.'
        // An existing map is changed in place (Go's maps are shared), also
        // under the empty key, which is never set.
        Json* existing = nullptr;
        Json inner = Json::object();
        if (auto it = data.find(k.text); it != data.end()) {
          assertType(*it, false);
          existing = &*it;
          inner = std::move(*it);
        }
        Status st = key(inner);
        const bool empty = inner.empty();
        if (existing != nullptr) {
          *existing = std::move(inner);
        } else if (!empty) {
          set(data, k.text, std::move(inner));
        }
        if (empty) return Error("key map " + gostd::strconv::Quote(k.text) + " has no value");
        return st;
      }
    }
  }

  Result<long long> keyIndex() {
    Until v = runesUntil(in_, U"]");
    if (v.end) return Error(kEnd, "EOF");
    auto i = gostd::strconv::Atoi(v.text);
    if (!i.ok()) return i.error();
    return static_cast<long long>(*i);
  }

  Status listItem(Json& list, long long i) {
    if (i < 0) return Error("negative " + std::to_string(i) + " index not allowed");
    Until k = runesUntil(in_, U"[.=");
    if (!k.text.empty()) return Error("unexpected data at end of array index: " + quoteRunes(k.text));
    if (k.end) return Error(kEnd, "EOF");
    auto& items = list.get_ref<Json::array_t&>();
    const bool within = static_cast<long long>(items.size()) > i;
    switch (k.last) {
      case U'=': {
        auto values = valueList();
        if (values.ok()) return setIndex(list, i, std::move(values).value());
        if (isKind(values.error(), kEnd)) return setIndex(list, i, Json(""));
        if (!isKind(values.error(), kNotList)) return values.error();
        return setIndex(list, i, typedValue(runesUntil(in_, U",").text, asStrings_));
      }
      case U'[': {
        auto next = keyIndex();
        if (!next.ok()) return Wrap("error parsing index", next.error());
        Json nested = Json::array();
        if (within && !items[static_cast<std::size_t>(i)].is_null()) {
          assertType(items[static_cast<std::size_t>(i)], true);
          nested = items[static_cast<std::size_t>(i)];
        }
        ZZ_TRY(listItem(nested, *next));
        return setIndex(list, i, std::move(nested));
      }
      default: {  // '.'
        Json inner = Json::object();
        if (within) {
          Json& existing = items[static_cast<std::size_t>(i)];
          // Indexes out of order: what stands there gives way to a map.
          if (!existing.is_object()) existing = Json::object();
          inner = std::move(existing);  // replaced below by what the key makes of it
        }
        ZZ_TRY(key(inner));
        return setIndex(list, i, std::move(inner));
      }
    }
  }

  // A "{a,b}" list, or an error of kind kNotList (nothing consumed) or kEnd.
  Result<Json> valueList() {
    std::optional<char32_t> r = in_.read();
    if (!r) return Error(kEnd, "EOF");
    if (*r != U'{') {
      in_.unread();
      return Error(kNotList, "not a list");
    }
    Json list = Json::array();
    for (;;) {
      Until item = runesUntil(in_, U",}");
      if (item.end) return Error("list must terminate with '}'");
      list.push_back(typedValue(item.text, asStrings_));
      if (item.last == U'}') {
        if (std::optional<char32_t> after = in_.read(); after && *after != U',') in_.unread();
        return list;
      }
    }
  }

  Runes in_;
  bool asStrings_;
};

// Helm's mergeMaps: b over a, nested maps merged, anything else replaced.
void mergeMaps(Json& a, Json&& b) {
  for (auto it = b.begin(); it != b.end(); ++it) {
    auto existing = a.find(it.key());
    if (it->is_object() && existing != a.end() && existing->is_object()) {
      mergeMaps(*existing, std::move(it.value()));
    } else {
      a[it.key()] = std::move(it.value());
    }
  }
}

}  // namespace

Result<Json> ReadValueSources(const std::vector<std::string>& valuesFiles, const std::vector<std::string>& set,
                              const std::vector<std::string>& setString) {
  ValueSources sources;
  for (const std::string& path : valuesFiles) {
    auto content = files::ReadFile(path);
    if (!content.ok()) return content.error();
    sources.files.emplace_back(path, std::move(content).value());
  }
  sources.set = set;
  sources.setString = setString;
  return MergeValueSources(sources);
}

Status ParseSetInto(std::string_view expression, Json& dest, bool asStrings) {
  return Parser(expression, asStrings).parse(dest);
}

Result<Json> MergeValueSources(const ValueSources& sources) {
  Json base = Json::object();
  for (const auto& [path, content] : sources.files) {
    auto values = DecodeValues(content, "map[string]interface {}");
    if (!values.ok()) return Wrap("failed to parse " + path, values.error());
    if (values->is_object()) mergeMaps(base, std::move(values).value());
  }
  for (const std::string& expression : sources.set) {
    if (Status st = ParseSetInto(expression, base, false); !st.ok()) return Wrap("failed parsing --set data", st.error());
  }
  for (const std::string& expression : sources.setString) {
    if (Status st = ParseSetInto(expression, base, true); !st.ok()) {
      return Wrap("failed parsing --set-string data", st.error());
    }
  }
  return base;
}

}  // namespace zuziradi::helm
