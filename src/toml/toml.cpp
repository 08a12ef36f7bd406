// The TOML encoder of toToml: BurntSushi toml 1.2.0's rules for maps,
// lists, scalars and structs, with its quirks kept (the ", " written after
// a skipped nil entry of an inline table, arrays of tables detected only
// when every element is a table).
#include "toml/toml.hpp"

#include <cmath>
#include <string_view>
#include <vector>

#include "gostd/strconv.hpp"
#include "template/struct_object.hpp"

namespace zuziradi::toml {

namespace {

using tmpl::Kind;
using tmpl::Value;

// Sorts a value into the form its text will take. Hash and ArrayHash are the two that need a
// header line of their own when not inline; the rest fit after "key = ". None stands for a nil or
// invalid value, and also for a failure, so whoever gets it has to look at failed() to tell the
// two apart.
enum class TomlType : std::uint8_t { None, Bool, Integer, Float, String, Array, Hash, ArrayHash };

// Decides the group a map entry or struct field falls into: tables and arrays of tables are
// written after all the plain values of the same parent.
bool isTable(TomlType t) { return t == TomlType::Hash || t == TomlType::ArrayHash; }

// A struct object behind a value, whether the value is the struct or a
// pointer to it.
const tmpl::StructObject* structOf(const Value& v) {
  // The kind is tested first, so object() is called just on values that hold an object; an object
  // of another class yields nullptr from the cast and is treated as text.
  if (v.kind() != Kind::Object) return nullptr;
  return dynamic_cast<const tmpl::StructObject*>(&v.object());
}

bool isNil(const Value& v) { return v.IsNil(); }

bool bareKeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Go's strings.Replacer of the encoder: quotes, backslashes and control
// characters escaped.
void appendEscaped(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (char ch : s) {
    // With a signed char, a UTF-8 byte such as 0xC3 would be negative, pass the test below 0x20
    // and index kHex out of range. As unsigned, bytes from 0x80 up fall through and are copied
    // unchanged.
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xf];
        } else {
          out += ch;
        }
    }
  }
}

// Returns the key bare if each character allows it. The first character that doesn't puts the
// whole key in quotes: a.b becomes "a.b" in quotes, so that its dot isn't read as a step between
// tables. An empty key has no bare form and becomes a pair of quotes.
std::string maybeQuoted(std::string_view key) {
  if (key.empty()) return "\"\"";
  for (char c : key) {
    if (!bareKeyChar(c)) {
      std::string out = "\"";
      appendEscaped(out, key);
      out += '"';
      return out;
    }
  }
  return std::string(key);
}

using Key = std::vector<std::string>;

// Quotes each piece by itself and joins them with dots, so the pieces a and b.c give a."b.c", a
// path of two steps.
std::string keyString(const Key& key) {
  std::string out;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (i > 0) out += '.';
    out += maybeQuoted(key[i]);
  }
  return out;
}

// Returns a longer copy and leaves the parent key as it was, since the same parent key serves all
// entries of a map or struct in turn.
Key add(const Key& key, std::string piece) {
  Key out = key;
  out.push_back(std::move(piece));
  return out;
}

// A struct field with the index of its top-level field (embedded structs'
// fields share the embedding field's index).
struct StructField {
  // Points into the struct object that was collected from, which has to outlive this entry.
  const tmpl::StructObject::FieldValue* field;
  std::size_t topIndex;
};

// Flattens embedded structs in field order. For fields A, an embedded struct with X and Y, and C,
// the result is A with 0, X and Y with 1, and C with 2. Once top is set it is handed down
// unchanged, so deeper embedding keeps the outermost index. An embedded field that is no struct is
// kept as an ordinary field.
void collectFields(const tmpl::StructObject& s, std::vector<StructField>& out, std::optional<std::size_t> top) {
  for (std::size_t i = 0; i < s.fields().size(); ++i) {
    const auto& f = s.fields()[i];
    std::size_t index = top.value_or(i);
    if (f.embedded) {
      if (const tmpl::StructObject* inner = structOf(f.value)) {
        collectFields(*inner, out, index);
        continue;
      }
    }
    out.push_back({&f, index});
  }
}

class Encoder {
 public:
  // Starts at the empty key, which stands for the document itself. On an error the text built so
  // far is dropped. The text is moved out, so an Encoder serves one call.
  Result<std::string> Encode(const Value& v) {
    encode({}, v);
    if (error_) return *error_;
    return std::move(out_);
  }

 private:
  bool failed() const { return error_.has_value(); }
  // Keeps the first error; later ones are ignored. Nothing is thrown, so the methods test failed()
  // to stop early.
  void fail(std::string message) {
    if (!error_) error_ = Error(std::move(message));
  }

  void write(std::string_view s) {
    out_ += s;
    written_ = true;
  }
  // Does nothing until some text has been written, which keeps a document that opens with a table
  // header from starting with an empty line.
  void newline() {
    if (written_) write("\n");
  }
  // The first piece of a key adds no indent: a gives none, a.b gives two spaces. An empty key
  // gives none as well.
  static std::string indent(const Key& key) {
    std::string out;
    for (std::size_t i = 1; i < key.size(); ++i) out += "  ";
    return out;
  }

  // For lists this calls isTableArray, which calls back here for each element, so nested lists are
  // checked to the bottom and a nil or func deep inside fails before the list is written.
  TomlType typeOf(const Value& v) {
    if (failed() || !v.valid() || isNil(v)) return TomlType::None;
    switch (v.kind()) {
      case Kind::Bool: return TomlType::Bool;
      case Kind::Int:
      case Kind::Uint: return TomlType::Integer;
      case Kind::Float: return TomlType::Float;
      case Kind::String: return TomlType::String;
      case Kind::Bytes:
      case Kind::List: return isTableArray(v) ? TomlType::ArrayHash : TomlType::Array;
      case Kind::Map: return TomlType::Hash;
      // Structs are tables; other objects (versions, times) write
      // themselves as text.
      case Kind::Object: return structOf(v) ? TomlType::Hash : TomlType::String;
      case Kind::Func: fail("unsupported type: func"); return TomlType::None;
      default: return TomlType::None;
    }
  }

  bool isTableArray(const Value& v) {
    // An empty list counts as a plain array and is written as [], because without elements there
    // would be no [[header]] to show the key at all.
    if (isNil(v) || v.Len() == 0 || v.kind() == Kind::Bytes) return false;
    bool all = true;
    for (const Value& item : v.list().items()) {
      TomlType t = typeOf(item);
      if (failed()) return false;
      if (t == TomlType::None) {
        fail("toml: cannot encode array with nil element");
        return false;
      }
      // The loop goes on after the first non-table so that a later nil element is still found. An
      // element that is itself an array of tables isn't Hash, so a list of such lists is written
      // inline.
      all = all && t == TomlType::Hash;
    }
    return all;
  }

  // Picks between "key = value" and a header with a body below it. Nil maps and objects write
  // nothing, so a nil map as the whole document gives empty text.
  void encode(const Key& key, const Value& v) {
    if (failed()) return;
    switch (v.kind()) {
      case Kind::Invalid: return;
      case Kind::Bool:
      case Kind::Int:
      case Kind::Uint:
      case Kind::Float:
      case Kind::String: writeKeyValue(key, v, false); return;
      case Kind::Bytes:
      case Kind::List: {
        TomlType t = typeOf(v);
        if (failed()) return;
        if (t == TomlType::ArrayHash) {
          arrayOfTables(key, v);
        } else {
          writeKeyValue(key, v, false);
        }
        return;
      }
      case Kind::Map:
        if (!isNil(v)) table(key, v);
        return;
      case Kind::Object:
        if (isNil(v)) return;
        if (structOf(v)) {
          table(key, v);
        } else {
          writeKeyValue(key, v, false);
        }
        return;
      // Reached just for a func as the document itself, as maps and structs classify their values
      // with typeOf first, which fails there.
      case Kind::Func: fail("unsupported type for key '" + keyString(key) + "': func"); return;
    }
  }

  void arrayOfTables(const Key& key, const Value& v) {
    if (key.empty()) {
      fail("toml: top-level values must be Go maps or structs");
      return;
    }
    for (const Value& item : v.list().items()) {
      if (failed()) return;
      if (isNil(item)) continue;
      // Ends in an empty line before each [[header]], at any depth, unless it is the first text of
      // the document.
      newline();
      write(indent(key) + "[[" + keyString(key) + "]]");
      newline();
      mapOrStruct(key, item, false);
    }
  }

  void table(const Key& key, const Value& v) {
    // Only top-level tables are set off by an empty line; a nested [a.b] follows directly. The
    // root has an empty key and gets neither the line nor a header.
    if (key.size() == 1) newline();
    if (!key.empty()) {
      write(indent(key) + "[" + keyString(key) + "]");
      newline();
    }
    mapOrStruct(key, v, false);
  }

  void mapOrStruct(const Key& key, const Value& v, bool inlined) {
    if (v.kind() == Kind::Map) {
      encodeMap(key, v, inlined);
    } else if (const tmpl::StructObject* s = structOf(v)) {
      encodeStruct(key, *s, inlined);
    }
  }

  void encodeMap(const Key& key, const Value& v, bool inlined) {
    // Plain values must come before tables: once a [header] is written, TOML assigns the following
    // keys to that table, so a later plain key would end up in the wrong one. The whole map is
    // classified before any of it is written.
    std::vector<const std::pair<const std::string, Value>*> direct, sub;
    for (const auto& entry : v.map().entries()) {
      TomlType t = typeOf(entry.second);
      if (failed()) return;
      (isTable(t) ? sub : direct).push_back(&entry);
    }
    auto writeKeys = [&](const auto& entries, bool trailingComma) {
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (failed()) return;
        const auto& [name, value] = *entries[i];
        if (isNil(value)) continue;
        if (inlined) {
          // Inline entries start over with a key of one piece, so they get no indent and no path
          // from outside the braces.
          writeKeyValue({name}, value, true);
          if (trailingComma || i != entries.size() - 1) write(", ");
        } else {
          encode(add(key, name), value);
        }
      }
    };
    if (inlined) write("{");
    // The last plain entry needs a comma if tables follow: a = 1 and a table t give {a = 1, t =
    // {...}}.
    writeKeys(direct, !sub.empty());
    writeKeys(sub, false);
    if (inlined) write("}");
  }

  void encodeStruct(const Key& key, const tmpl::StructObject& s, bool inlined) {
    std::vector<StructField> all, direct, sub;
    collectFields(s, all, std::nullopt);
    // Splits the flattened fields as encodeMap does its entries, for the same reason: plain fields
    // first, then those that open a header.
    for (const StructField& f : all) {
      TomlType t = typeOf(f.field->value);
      if (failed()) return;
      (isTable(t) ? sub : direct).push_back(f);
    }
    auto writeFields = [&](const std::vector<StructField>& fields) {
      for (const StructField& f : fields) {
        if (failed()) return;
        const Value& value = f.field->value;
        if (isNil(value)) continue;
        if (inlined) {
          writeKeyValue({f.field->name}, value, true);
          if (f.topIndex != fields.size() - 1) write(", ");
        } else {
          encode(add(key, f.field->name), value);
        }
      }
    };
    if (inlined) write("{");
    writeFields(direct);
    writeFields(sub);
    if (inlined) write("}");
  }

  void writeKeyValue(const Key& key, const Value& v, bool inlined) {
    if (key.empty()) {
      fail("toml: top-level values must be Go maps or structs");
      return;
    }
    // Writes just the last piece, since the header above already names the path to it. An inline
    // value gets no line end, as the enclosing braces or brackets go on after it.
    write(indent(key) + maybeQuoted(key.back()) + " = ");
    element(v);
    if (!inlined) newline();
  }

  void writeQuoted(std::string_view s) {
    std::string out = "\"";
    appendEscaped(out, s);
    out += '"';
    write(out);
  }

  void writeFloat(double f, int bits) {
    if (std::isnan(f)) {
      write("nan");
    } else if (std::isinf(f)) {
      write(std::signbit(f) ? "-inf" : "+inf");
    } else {
      // Precision -1 asks for the fewest digits that read back as the same number at this width,
      // so a 32-bit 0.1 stays 0.1, where 64 bits would give 0.10000000149011612. The 'f' format
      // has no exponent, so adding .0 to 3 gives 3.0 and keeps it from being read as an integer.
      std::string s = gostd::strconv::FormatFloat(f, 'f', -1, bits);
      if (s.find('.') == std::string::npos) s += ".0";
      write(s);
    }
  }

  // Writes a value in the form used after "key = " or inside brackets; maps and structs found here
  // become inline tables in braces.
  void element(const Value& v) {
    if (failed()) return;
    switch (v.kind()) {
      case Kind::String: writeQuoted(v.text()); return;
      case Kind::Bool: write(v.boolean() ? "true" : "false"); return;
      case Kind::Int: write(gostd::strconv::FormatInt(v.integer(), 10)); return;
      case Kind::Uint: write(gostd::strconv::FormatUint(v.unsignedInteger(), 10)); return;
      case Kind::Float: writeFloat(v.floating(), v.typeKind() == tmpl::TypeKind::Float32 ? 32 : 64); return;
      case Kind::Bytes: {
        write("[");
        const std::string& bytes = v.text();
        for (std::size_t i = 0; i < bytes.size(); ++i) {
          // Bytes become an array of numbers, "ab" giving [97, 98]. The cast keeps 0xff at 255
          // instead of -1.
          write(std::to_string(static_cast<unsigned char>(bytes[i])));
          if (i + 1 != bytes.size()) write(", ");
        }
        write("]");
        return;
      }
      case Kind::List: {
        write("[");
        const auto& items = v.list().items();
        for (std::size_t i = 0; i < items.size(); ++i) {
          element(items[i]);
          if (i + 1 != items.size()) write(", ");
        }
        write("]");
        return;
      }
      case Kind::Map: encodeMap({}, v, true); return;
      case Kind::Object:
        if (const tmpl::StructObject* s = structOf(v)) {
          encodeStruct({}, *s, true);
        } else if (!isNil(v)) {
          writeQuoted(tmpl::ToString(v));
        }
        return;
      case Kind::Func: fail("unexpected type: " + v.TypeName()); return;
      case Kind::Invalid: return;
    }
  }

  std::string out_;
  bool written_ = false;
  std::optional<Error> error_;
};

}  // namespace

Result<std::string> EncodeToml(const Value& value) { return Encoder().Encode(value); }

}  // namespace zuziradi::toml
