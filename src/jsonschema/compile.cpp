// Reading a values schema into subschemas: the draft, identifiers and
// references, and every keyword with the checks and error texts of Helm's
// schema library.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codec/json_text.hpp"
#include "gostd/regexp.hpp"
#include "gostd/strings.hpp"
#include "gostd/url.hpp"
#include "jsonschema/model.hpp"

namespace zuziradi::jsonschema {
namespace detail {
namespace {

// Turns a JSON schema document into a graph of Sub nodes held by CompiledSchema::Impl, or returns
// the first error met. CompileSchema makes the Impl and runs one Compiler over it. Compile makes
// two passes over a copy of the document: the first registers identifiers in pool_ and makes
// references absolute, the second parses from the root. The passes cannot be merged, since a
// reference may name an identifier further on. While parsing, child() handles nested schemas and
// reference() shared ones through references_, which is what lets a schema refer to itself. The
// small error helpers hold the library's wording.
Error invalidType(std::string_view expected, std::string_view given) {
  return Error("Invalid type. Expected: " + std::string(expected) + ", given: " + std::string(given));
}
// This helper and the two below differ only in the words before the type, because the library's
// texts do: "minimum must be of a number", but "minLength must be of an integer". The caller has
// to pick the one with the right article.
Error mustBeOfA(std::string_view x, std::string_view y) {
  return Error(std::string(x) + " must be of a " + std::string(y));
}
Error mustBeOfAn(std::string_view x, std::string_view y) {
  return Error(std::string(x) + " must be of an " + std::string(y));
}
Error mustBeOfType(std::string_view key, std::string_view type) {
  return Error(std::string(key) + " must be of type " + std::string(type));
}

bool isObject(const Json& v) { return v.is_object(); }
bool isObjectOrBool(const Json& v) { return v.is_object() || v.is_boolean(); }

// A non-negative-or-not integer keyword: a JSON integer that fits an int64
// (the library reads it with json.Number.Int64).
std::optional<std::int64_t> integerValue(const Json& v) {
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
    return static_cast<std::int64_t>(v.get<std::uint64_t>());
  }
  return std::nullopt;
}

// --- References -------------------------------------------------------

// The parts of a URI reference (RFC 3986, appendix B).
struct UriParts {
  // optional tells an absent part from an empty one, which resolveUri depends on: a reference that
  // is just ? replaces the base's query with an empty one, while an empty reference keeps the
  // base's query.
  std::optional<std::string> scheme, authority, query, fragment;
  std::string path;
};

UriParts splitUri(std::string_view s) {
  UriParts p;
  if (auto hash = s.find('#'); hash != std::string_view::npos) {
    p.fragment = std::string(s.substr(hash + 1));
    s = s.substr(0, hash);
  }
  if (auto q = s.find('?'); q != std::string_view::npos) {
    p.query = std::string(s.substr(q + 1));
    s = s.substr(0, q);
  }
  auto colon = s.find(':');
  // A colon ends a scheme only when something stands before it and no slash does: a:b has the
  // scheme a, while ./a:b and :b are all path. Without any slash find_first_of gives npos, which
  // is greater than any colon position.
  if (colon != std::string_view::npos && colon > 0 && s.find_first_of("/") > colon) {
    p.scheme = std::string(s.substr(0, colon));
    s = s.substr(colon + 1);
  }
  if (s.starts_with("//")) {
    s = s.substr(2);
    auto slash = s.find('/');
    p.authority = std::string(s.substr(0, slash));
    s = slash == std::string_view::npos ? std::string_view() : s.substr(slash);
  }
  p.path = std::string(s);
  return p;
}

// Keeps a stack of segments: a name is pushed, . adds nothing and .. pops. /a/b/../c pushes a and
// b, pops b, pushes c and gives /a/c. Empty segments count as names, so doubled slashes survive.
std::string removeDotSegments(std::string_view path) {
  std::vector<std::string> out;
  bool absolute = path.starts_with('/');
  std::vector<std::string_view> segments = gostd::strings::Split(path, "/");
  if (absolute) segments.erase(segments.begin());
  // Remembers whether the last segment was . or .., which stand for a directory and so leave a
  // slash at the end: /a/b/.. pops b and becomes /a/, not /a. A .. with nothing left to pop is
  // ignored.
  bool trailing = false;
  for (std::string_view seg : segments) {
    trailing = false;
    if (seg == ".") {
      trailing = true;
    } else if (seg == "..") {
      if (!out.empty()) out.pop_back();
      trailing = true;
    } else {
      out.emplace_back(seg);
    }
  }
  std::string result = absolute ? "/" : "";
  result += gostd::strings::Join(out, "/");
  if (trailing && !result.ends_with('/')) result += '/';
  return result;
}

std::string joinUri(const UriParts& p) {
  std::string out;
  if (p.scheme) out += *p.scheme + ":";
  if (p.authority) out += "//" + *p.authority;
  out += p.path;
  if (p.query) out += "?" + *p.query;
  // An empty fragment is left out, so that an identifier or reference ending in a bare # gives the
  // same key in pool_ as one without it; # alone against an empty base becomes the empty string,
  // the key of the whole document.
  if (p.fragment && !p.fragment->empty()) out += "#" + *p.fragment;
  return out;
}

// ref resolved against base (RFC 3986, section 5.2), the base's fragment
// dropped first.
std::string resolveUri(std::string_view base, std::string_view ref) {
  UriParts b = splitUri(base), r = splitUri(ref), t;
  if (r.scheme) {
    t = r;
    t.path = removeDotSegments(r.path);
  } else {
    if (r.authority) {
      t.authority = r.authority;
      t.path = removeDotSegments(r.path);
      t.query = r.query;
    } else {
      if (r.path.empty()) {
        t.path = b.path;
        t.query = r.query ? r.query : b.query;
      } else {
        if (r.path.starts_with('/')) {
          t.path = removeDotSegments(r.path);
        } else {
          std::string merged;
          if (b.authority && b.path.empty()) {
            merged = "/" + r.path;
          } else {
            auto slash = b.path.rfind('/');
            merged = (slash == std::string::npos ? "" : b.path.substr(0, slash + 1)) + r.path;
          }
          t.path = removeDotSegments(merged);
        }
        t.query = r.query;
      }
      t.authority = b.authority;
    }
    t.scheme = b.scheme;
  }
  t.fragment = r.fragment;
  return joinUri(t);
}

std::string withoutFragment(std::string_view uri) { return std::string(uri.substr(0, uri.find('#'))); }

std::string fragmentOf(std::string_view uri) {
  auto hash = uri.find('#');
  return hash == std::string_view::npos ? std::string() : std::string(uri.substr(hash + 1));
}

// %XX escapes of a fragment decoded (Go's url.Parse unescapes fragments).
std::string percentDecode(std::string_view s) {
  std::string out;
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A % without two hex digits after it is copied as it is rather than reported: 50% and %zz
    // stay unchanged, while %7E becomes ~.
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A JSON pointer applied to a document, with gojsonpointer's error texts.
Result<const Json*> resolvePointer(const Json& document, std::string_view pointer) {
  if (pointer.empty()) return &document;
  if (!pointer.starts_with('/')) return Error("JSON pointer must be empty or start with a \"/\"");
  const Json* node = &document;
  for (std::string_view raw : gostd::strings::Split(pointer.substr(1), "/")) {
    // ~1 has to be replaced before ~0. The token ~01 stands for the key ~1; in the other order it
    // would first become ~1 and then wrongly /.
    std::string token = gostd::strings::ReplaceAll(gostd::strings::ReplaceAll(raw, "~1", "/"), "~0", "~");
    if (node->is_object()) {
      auto it = node->find(token);
      if (it == node->end()) return Error("Object has no key '" + token + "'");
      node = &*it;
    } else if (node->is_array()) {
      bool digits = !token.empty() && std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
      // At most nine digits keep the number within unsigned long, so stoul cannot throw for
      // overflow. Leading zeros are let through: 01 is index 1.
      if (!digits || token.size() > 9) return Error("Invalid array index '" + token + "'");
      std::size_t index = std::stoul(token);
      if (index >= node->size()) {
        return Error("Out of bound array[0," + std::to_string(node->size()) + "] index '" + token + "'");
      }
      node = &(*node)[index];
    } else {
      return Error("Invalid token reference '" + token + "'");
    }
  }
  return node;
}

// --- The reader -------------------------------------------------------

class Compiler {
 public:
  explicit Compiler(CompiledSchema::Impl& impl) : impl_(impl) {}

  // Works on its own copy because collectReferences writes into it; the caller's document stays as
  // it was. The copy is registered under the empty identifier before the walk, so that
  // #/definitions/a in a document with no identifier finds it. pool_ and references_ are not
  // cleared, so one Compiler serves one document.
  Result<const Sub*> Compile(const Json& document) {
    ZZ_TRY(detectDraft(document));
    document_ = codec::CopyJson(document);
    pool_.emplace("", &document_);
    collectReferences(document_, "", 0);
    Sub* root = newSub();
    ZZ_TRY(parse(document_, *root, 0));
    return static_cast<const Sub*>(root);
  }

 private:
  // The arena holds each Sub by unique_ptr, so its address stays the same as the arena grows. Subs
  // point at one another with plain pointers, which makes cycles harmless to ownership.
  Sub* newSub() {
    impl_.arena.push_back(std::make_unique<Sub>());
    return impl_.arena.back().get();
  }

  // "$schema" names the draft; another or none reads all three drafts'
  // keywords.
  Status detectDraft(const Json& document) {
    // Also the result for a boolean document, which has no place for "$schema". The later tests of
    // the form draft_ >= Draft6 rely on the order of the Draft enum: Hybrid has to compare above
    // Draft7 for the newer keywords to be read.
    draft_ = Draft::Hybrid;
    if (!document.is_object()) return Ok();
    auto it = document.find("$schema");
    if (it == document.end()) return Ok();
    if (!it->is_string()) return mustBeOfType("$schema", "string");
    std::string url = it->get<std::string>();
    // One final # is optional. Apart from that the comparison is exact: https in place of http,
    // say, leaves the draft at Hybrid.
    if (url.ends_with('#')) url.pop_back();
    if (url == "http://json-schema.org/draft-04/schema") draft_ = Draft::Draft4;
    if (url == "http://json-schema.org/draft-06/schema") draft_ = Draft::Draft6;
    if (url == "http://json-schema.org/draft-07/schema") draft_ = Draft::Draft7;
    return Ok();
  }

  // Registers the identifiers of subschemas and makes every "$ref"
  // absolute against the identifier scope it is in. The values of
  // "properties", "dependencies" and "patternProperties" are schemas, not
  // the maps themselves; "const" and "enum" are data.
  void collectReferences(Json& node, const std::string& base, int depth) {
    // Stops quietly; too deep a schema is reported by parse(). The limit is twice kMaxDepth
    // because one level of schema can take two levels of JSON, the schema itself and the map or
    // list holding its children, hence the depth + 2 below.
    if (depth > 2 * kMaxDepth) return;
    if (node.is_array()) {
      for (Json& item : node) collectReferences(item, base, depth + 1);
      return;
    }
    if (!node.is_object()) return;
    std::string scope = base;
    std::string_view idKey = node.contains("id") ? "id" : "$id";
    if (auto id = node.find(idKey); id != node.end() && id->is_string()) {
      // The new scope holds for this node and what lies below it, not for its siblings, as each
      // call has its own. When two nodes have the same identifier, emplace keeps the first.
      scope = resolveUri(base, id->get<std::string>());
      pool_.emplace(scope, &node);
    }
    // Comes after the identifier is read, so that a node's own identifier applies to its
    // reference. Only a string value is replaced and no object gains or loses a key, so the node
    // pointers already in pool_ stay valid.
    if (auto ref = node.find("$ref"); ref != node.end() && ref->is_string()) {
      *ref = resolveUri(scope, ref->get<std::string>());
    }
    for (auto it = node.begin(); it != node.end(); ++it) {
      const std::string& key = it.key();
      if (key == "const" || key == "enum") continue;
      if (key == "properties" || key == "dependencies" || key == "patternProperties") {
        if (it->is_object()) {
          for (Json& child : *it) collectReferences(child, scope, depth + 2);
        }
      } else {
        collectReferences(*it, scope, depth + 1);
      }
    }
  }

  Result<const Json*> document(const std::string& ref) {
    // The exact lookup comes first because an identifier may itself have a fragment: #a is
    // registered as #a, and reading its fragment as a JSON pointer would fail for lack of a
    // leading slash.
    if (auto it = pool_.find(ref); it != pool_.end()) return it->second;
    if (auto it = pool_.find(withoutFragment(ref)); it != pool_.end()) {
      return resolvePointer(*it->second, percentDecode(fragmentOf(ref)));
    }
    UriParts parts = splitUri(ref);
    if (!parts.scheme || !parts.authority || parts.authority->empty()) {
      return Error("Reference " + ref + " must be canonical");
    }
    // Helm would fetch the document; this tool reads local files only.
    return Error("Reference " + ref + " names another document, which is not loaded");
  }

  Result<const Sub*> reference(const std::string& ref, int depth) {
    if (auto it = references_.find(ref); it != references_.end()) return it->second;
    Sub* sub = newSub();
    // Registered before it is parsed, or a schema that refers to itself would recurse until the
    // depth limit. For {"properties": {"next": {"$ref": "#"}}} the first reference makes a Sub and
    // parses the document into it; the "next" inside finds that Sub here and stops. The pointer
    // returned may therefore be to a Sub still being filled, so callers store it and do not look
    // inside.
    references_.emplace(ref, sub);
    auto node = document(ref);
    if (!node.ok()) return node.error();
    if (!isObjectOrBool(**node)) return mustBeOfType("schema", "object");
    // The depth goes on counting through a reference, so a long chain of references meets
    // kMaxDepth just as nested schemas do.
    ZZ_TRY(parse(**node, *sub, depth + 1));
    return static_cast<const Sub*>(sub);
  }

  // Gives each nested schema a Sub of its own, one level deeper; sharing happens only in
  // reference().
  Result<const Sub*> child(const Json& node, int depth) {
    Sub* sub = newSub();
    ZZ_TRY(parse(node, *sub, depth + 1));
    return static_cast<const Sub*>(sub);
  }

  // Types are kept in the order given, and a repeated one is an error: ["string", "string"] fails
  // with "string type is duplicated".
  Status addType(Sub& sub, const std::string& type) {
    static const std::vector<std::string> kTypes = {"array", "boolean", "integer", "number", "null", "object", "string"};
    if (std::find(kTypes.begin(), kTypes.end(), type) == kTypes.end()) {
      return Error("has a primitive type that is NOT VALID -- given: /" + type +
                   "/ Expected valid values are:[array boolean integer number null object string]");
    }
    if (std::find(sub.types.begin(), sub.types.end(), type) != sub.types.end()) {
      return Error(type + " type is duplicated");
    }
    sub.types.push_back(type);
    return Ok();
  }

  // Fills sub from one schema node. Keywords are read in a fixed order, not that of the document,
  // which decides the error reported when there are several. Keywords not looked up here are
  // ignored. After an error sub may be half filled, and the whole compilation fails.
  Status parse(const Json& node, Sub& sub, int depth) {
    if (depth > kMaxDepth) {
      return Error("unable to validate schema: the schema nests deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    if (draft_ >= Draft::Draft6 && node.is_boolean()) {
      sub.pass = node.get<bool>();
      return Ok();
    }
    if (!node.is_object()) return Error("Expected: schema, given: Invalid JSON");
    const Json& m = node;
    auto has = [&](std::string_view key) { return m.contains(key); };
    auto at = [&](std::string_view key) -> const Json& { return m.at(std::string(key)); };

    std::string_view idKey = draft_ == Draft::Draft4 ? "id" : "$id";
    if (draft_ == Draft::Hybrid && has("id")) idKey = "id";
    if (has(idKey) && !at(idKey).is_string()) return invalidType("string", idKey);

    if (has("definitions")) {
      const Json& defs = at("definitions");
      if (defs.is_boolean()) {
        // The library asserts the map type after accepting a boolean.
        return Error("unable to validate schema: interface conversion: interface {} is bool, not map[string]interface {}");
      }
      if (!defs.is_object()) return invalidType("array of schemas", "definitions");
      // Definitions are parsed here only to report errors in them, used or not; their Subs are not
      // linked from sub. A reference to one parses it again, through reference(), into a Sub of
      // its own. Sorted keys make the first error independent of the order in the document.
      for (const std::string& key : SortedKeys(defs)) {
        const Json& def = defs.at(key);
        if (!isObjectOrBool(def)) return invalidType("array of schemas", "definitions");
        auto parsed = child(def, depth);
        if (!parsed.ok()) return parsed.error();
      }
    }
    if (has("title") && !at("title").is_string()) return invalidType("string", "title");
    if (has("description") && !at("description").is_string()) return invalidType("string", "description");

    // A reference takes the place of the keywords below: with "type" beside "$ref", sub.types
    // stays empty and a malformed "type" goes unreported. The keywords above have been checked by
    // now.
    if (has("$ref")) {
      if (!at("$ref").is_string()) return invalidType("string", "$ref");
      auto target = reference(at("$ref").get<std::string>(), depth);
      if (!target.ok()) return target.error();
      sub.ref = *target;
      return Ok();
    }

    if (has("type")) {
      const Json& type = at("type");
      if (type.is_string()) {
        ZZ_TRY(addType(sub, type.get<std::string>()));
      } else if (type.is_array()) {
        for (const Json& t : type) {
          if (!t.is_string()) return invalidType("string/array of strings", "type");
          ZZ_TRY(addType(sub, t.get<std::string>()));
        }
      } else {
        return invalidType("string/array of strings", "type");
      }
    }

    if (has("properties")) {
      const Json& props = at("properties");
      if (!isObject(props)) return mustBeOfType("properties", "object");
      for (const std::string& key : SortedKeys(props)) {
        auto parsed = child(props.at(key), depth);
        if (!parsed.ok()) return parsed.error();
        sub.properties.emplace_back(key, *parsed);
      }
    }

    if (has("additionalProperties")) {
      const Json& ap = at("additionalProperties");
      if (ap.is_boolean()) {
        // A boolean is stored as it is instead of going through child(), where Draft 4 would
        // refuse it although that draft allows a boolean in this place.
        sub.additionalProperties = ap.get<bool>();
      } else if (ap.is_object()) {
        auto parsed = child(ap, depth);
        if (!parsed.ok()) return parsed.error();
        sub.additionalProperties = *parsed;
      } else {
        return invalidType("boolean/schema", "additionalProperties");
      }
    }

    if (has("patternProperties")) {
      const Json& pp = at("patternProperties");
      if (!isObject(pp)) return invalidType("schema", "patternProperties");
      for (const std::string& key : SortedKeys(pp)) {
        auto re = gostd::regexp::Regexp::Compile(key);
        if (!re.ok()) return Error("Invalid regex pattern '" + key + "'");
        auto parsed = child(pp.at(key), depth);
        if (!parsed.ok()) return parsed.error();
        sub.patternProperties.push_back({key, std::move(re).value(), *parsed});
      }
    }

    // Under Draft 4 the keyword is ignored, even when its value is malformed.
    if (has("propertyNames") && draft_ >= Draft::Draft6) {
      const Json& pn = at("propertyNames");
      if (!isObjectOrBool(pn)) return invalidType("schema", "patternProperties");
      auto parsed = child(pn, depth);
      if (!parsed.ok()) return parsed.error();
      sub.propertyNames = *parsed;
    }

    if (has("dependencies")) {
      const Json& deps = at("dependencies");
      if (!isObject(deps)) return mustBeOfType("dependencies", "object");
      for (const std::string& key : SortedKeys(deps)) {
        const Json& dep = deps.at(key);
        if (dep.is_array()) {
          std::vector<std::string> names;
          for (const Json& name : dep) {
            if (!name.is_string()) return mustBeOfType("dependency", "schema or array of strings");
            names.push_back(name.get<std::string>());
          }
          // An empty list registers nothing.
          if (!names.empty()) sub.dependencies.emplace_back(key, std::move(names));
        } else if (isObjectOrBool(dep)) {
          auto parsed = child(dep, depth);
          if (!parsed.ok()) return parsed.error();
          sub.dependencies.emplace_back(key, *parsed);
        } else {
          return mustBeOfType("dependency", "schema or array of strings");
        }
      }
    }

    if (has("items")) {
      const Json& items = at("items");
      if (items.is_array()) {
        for (const Json& item : items) {
          if (!isObjectOrBool(item)) return invalidType("schema/array of schemas", "items");
          auto parsed = child(item, depth);
          if (!parsed.ok()) return parsed.error();
          sub.items.push_back(*parsed);
        }
        // A list gives one schema per position, a single schema applies to all elements. Both [S]
        // and S leave one entry in sub.items, so this flag is what tells them apart.
        sub.itemsIsSingleSchema = false;
      } else if (isObjectOrBool(items)) {
        auto parsed = child(items, depth);
        if (!parsed.ok()) return parsed.error();
        sub.items.push_back(*parsed);
        sub.itemsIsSingleSchema = true;
      } else {
        return invalidType("schema/array of schemas", "items");
      }
    }

    if (has("additionalItems")) {
      const Json& ai = at("additionalItems");
      if (ai.is_boolean()) {
        sub.additionalItems = ai.get<bool>();
      } else if (ai.is_object()) {
        auto parsed = child(ai, depth);
        if (!parsed.ok()) return parsed.error();
        sub.additionalItems = *parsed;
      } else {
        return invalidType("boolean/schema", "additionalItems");
      }
    }

    ZZ_TRY(parseNumbers(m, sub));
    ZZ_TRY(parseStrings(m, sub));
    ZZ_TRY(parseObjects(m, sub));
    ZZ_TRY(parseArrays(m, sub, depth));
    return parseCombinations(m, sub, depth);
  }

  Status parseNumbers(const Json& m, Sub& sub) {
    if (m.contains("multipleOf")) {
      const Json& v = m.at("multipleOf");
      if (!v.is_number()) return invalidType("number", "multipleOf");
      if (v.get<double>() <= 0) return Error("multipleOf must be strictly greater than 0");
      sub.multipleOf = Number{v};
    }
    if (m.contains("minimum")) {
      const Json& v = m.at("minimum");
      if (!v.is_number()) return mustBeOfA("minimum", "number");
      sub.minimum = Number{v};
    }
    // Has to follow the reading of "minimum", because a boolean here acts on the bound stored in
    // sub.minimum.
    ZZ_TRY(parseExclusive(m, "exclusiveMinimum", "minimum", sub.minimum, sub.exclusiveMinimum));
    if (m.contains("maximum")) {
      const Json& v = m.at("maximum");
      if (!v.is_number()) return mustBeOfA("maximum", "number");
      sub.maximum = Number{v};
    }
    return parseExclusive(m, "exclusiveMaximum", "maximum", sub.maximum, sub.exclusiveMaximum);
  }

  // Draft 4 makes the bound exclusive with a boolean, later drafts give the
  // exclusive bound as a number; without a draft both are taken.
  Status parseExclusive(const Json& m, const std::string& key, std::string_view boundKey,
                        std::optional<Number>& bound, std::optional<Number>& exclusive) {
    if (!m.contains(key)) return Ok();
    const Json& v = m.at(key);
    auto fromBoolean = [&]() -> Status {
      if (!bound) return Error(key + " cannot be used without " + std::string(boundKey));
      if (v.get<bool>()) {
        // The bound is moved, not copied: minimum 5 with exclusiveMinimum true leaves sub.minimum
        // unset and sub.exclusiveMinimum at 5. With false the plain bound stays as it is, but it
        // still has to be present.
        exclusive = bound;
        bound.reset();
      }
      return Ok();
    };
    switch (draft_) {
      case Draft::Draft4:
        if (!v.is_boolean()) return invalidType("boolean", key);
        return fromBoolean();
      case Draft::Hybrid:
        if (v.is_boolean()) return fromBoolean();
        if (v.is_number()) {
          // As a number the keyword stands apart from the plain bound: minimum 3 with
          // exclusiveMinimum 5 sets both.
          exclusive = Number{v};
          return Ok();
        }
        return invalidType("boolean/number", key);
      default:
        if (!v.is_number()) return invalidType("number", key);
        exclusive = Number{v};
        return Ok();
    }
  }

  // Reads the limits on length, properties and items. A missing keyword gives an empty optional,
  // which is no error and differs from a limit of 0; callers have to check ok() first and then
  // whether a value is there.
  static Result<std::optional<std::int64_t>> count(const Json& m, const std::string& key) {
    if (!m.contains(key)) return std::optional<std::int64_t>();
    auto v = integerValue(m.at(key));
    if (!v) return mustBeOfAn(key, "integer");
    if (*v < 0) return Error(key + " must be greater than or equal to 0");
    return v;
  }

  Status parseStrings(const Json& m, Sub& sub) {
    auto minLength = count(m, "minLength");
    if (!minLength.ok()) return minLength.error();
    sub.minLength = *minLength;
    auto maxLength = count(m, "maxLength");
    if (!maxLength.ok()) return maxLength.error();
    sub.maxLength = *maxLength;
    // Compared only when both are given; equal limits pass and ask for an exact length.
    if (sub.minLength && sub.maxLength && *sub.minLength > *sub.maxLength) {
      return Error("minLength cannot be greater than maxLength");
    }
    if (m.contains("pattern")) {
      const Json& v = m.at("pattern");
      if (!v.is_string()) return mustBeOfA("pattern", "string");
      auto re = gostd::regexp::Regexp::Compile(v.get<std::string>());
      if (!re.ok()) return Error("pattern must be a valid regex");
      sub.pattern = std::move(re).value();
    }
    if (m.contains("format")) {
      const Json& v = m.at("format");
      if (!v.is_string()) return mustBeOfType("format", "string");
      // Any string is accepted, so a format nobody knows is no error at this point.
      sub.format = v.get<std::string>();
    }
    return Ok();
  }

  Status parseObjects(const Json& m, Sub& sub) {
    auto minProperties = count(m, "minProperties");
    if (!minProperties.ok()) return minProperties.error();
    sub.minProperties = *minProperties;
    auto maxProperties = count(m, "maxProperties");
    if (!maxProperties.ok()) return maxProperties.error();
    sub.maxProperties = *maxProperties;
    if (sub.minProperties && sub.maxProperties && *sub.minProperties > *sub.maxProperties) {
      return Error("minProperties cannot be greater than maxProperties");
    }
    if (m.contains("required")) {
      const Json& v = m.at("required");
      if (!v.is_array()) return mustBeOfAn("required", "array");
      for (const Json& name : v) {
        if (!name.is_string()) return Error("required items must be string");
        std::string s = name.get<std::string>();
        // Names are compared exactly, so "a" and "A" may both be required. The list keeps the
        // order of the schema.
        if (std::find(sub.required.begin(), sub.required.end(), s) != sub.required.end()) {
          return Error("required items must be unique");
        }
        sub.required.push_back(std::move(s));
      }
    }
    return Ok();
  }

  Status parseArrays(const Json& m, Sub& sub, int depth) {
    auto minItems = count(m, "minItems");
    if (!minItems.ok()) return minItems.error();
    sub.minItems = *minItems;
    auto maxItems = count(m, "maxItems");
    if (!maxItems.ok()) return maxItems.error();
    sub.maxItems = *maxItems;
    if (m.contains("uniqueItems")) {
      const Json& v = m.at("uniqueItems");
      if (!v.is_boolean()) return mustBeOfA("uniqueItems", "boolean");
      sub.uniqueItems = v.get<bool>();
    }
    if (m.contains("contains") && draft_ >= Draft::Draft6) {
      // No type check stands in front, so a value that is no schema gets the general error text of
      // parse().
      auto parsed = child(m.at("contains"), depth);
      if (!parsed.ok()) return parsed.error();
      sub.contains = *parsed;
    }
    // Set whenever the key is present, so a const of null is not mistaken for none. The value is
    // held as canonical text, as the enum items are, so that comparing values comes down to
    // comparing strings.
    if (m.contains("const") && draft_ >= Draft::Draft6) sub.constValue = CanonicalJson(m.at("const"));
    if (m.contains("enum")) {
      const Json& v = m.at("enum");
      if (!v.is_array()) return mustBeOfAn("enum", "array");
      for (const Json& item : v) {
        std::string text = CanonicalJson(item);
        if (std::find(sub.enumValues.begin(), sub.enumValues.end(), text) != sub.enumValues.end()) {
          return Error("enum items must be unique");
        }
        sub.enumValues.push_back(std::move(text));
      }
    }
    return Ok();
  }

  // Appends one Sub per item, in order. An empty list adds nothing and so looks the same as a
  // missing keyword. errorKey is separate from key because the error text may name another keyword
  // than the one read.
  Status schemaList(const Json& m, const std::string& key, std::string_view errorKey, std::vector<const Sub*>& out,
                    int depth) {
    if (!m.contains(key)) return Ok();
    const Json& v = m.at(key);
    if (!v.is_array()) return mustBeOfAn(errorKey, "array");
    for (const Json& item : v) {
      auto parsed = child(item, depth);
      if (!parsed.ok()) return parsed.error();
      out.push_back(*parsed);
    }
    return Ok();
  }

  // Leaves out untouched when the keyword is missing, so the field keeps the value it had in a new
  // Sub.
  Status schemaOne(const Json& m, const std::string& key, const Sub*& out, int depth) {
    if (!m.contains(key)) return Ok();
    const Json& v = m.at(key);
    if (!isObjectOrBool(v)) return mustBeOfAn(key, "object");
    auto parsed = child(v, depth);
    if (!parsed.ok()) return parsed.error();
    out = *parsed;
    return Ok();
  }

  Status parseCombinations(const Json& m, Sub& sub, int depth) {
    ZZ_TRY(schemaList(m, "oneOf", "oneOf", sub.oneOf, depth));
    ZZ_TRY(schemaList(m, "anyOf", "anyOf", sub.anyOf, depth));
    // The library names anyOf in the error about allOf.
    ZZ_TRY(schemaList(m, "allOf", "anyOf", sub.allOf, depth));
    ZZ_TRY(schemaOne(m, "not", sub.notSchema, depth));
    // The three are read independently: "then" or "else" without "if" is still parsed and can
    // still fail.
    if (draft_ >= Draft::Draft7) {
      ZZ_TRY(schemaOne(m, "if", sub.ifSchema, depth));
      ZZ_TRY(schemaOne(m, "then", sub.thenSchema, depth));
      ZZ_TRY(schemaOne(m, "else", sub.elseSchema, depth));
    }
    return Ok();
  }

  CompiledSchema::Impl& impl_;
  Draft draft_ = Draft::Hybrid;
  // pool_ points into this copy, so it must not be reassigned or have members added or removed
  // once Compile has registered its nodes.
  Json document_;
  std::map<std::string, const Json*> pool_;
  // Keyed by the absolute reference. An entry may stand for a Sub whose parsing has not finished.
  std::map<std::string, const Sub*> references_;
};

}  // namespace

// Sorts by byte value, so "B" comes before "a". It lets callers walk an object in an order that
// does not depend on how the document was written.
std::vector<std::string> SortedKeys(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  std::sort(keys.begin(), keys.end());
  return keys;
}

}  // namespace detail

std::string SchemaError::String() const { return field + ": " + description; }

Result<CompiledSchema> CompileSchema(const Json& document) {
  auto impl = std::make_shared<CompiledSchema::Impl>();
  detail::Compiler compiler(*impl);
  auto root = compiler.Compile(document);
  if (!root.ok()) return root.error();
  // Set only after success, so the result handed out has a root. On an error the local pointer
  // goes out of scope and frees the Subs built so far.
  impl->root = *root;
  return CompiledSchema(std::move(impl));
}

}  // namespace zuziradi::jsonschema
