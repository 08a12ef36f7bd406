// The documents of a rendered manifest file, read as the Kubernetes
// YAML-or-JSON stream decoder reads them into a stub of apiVersion, kind
// and metadata, and the checks of each document.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "codec/fields.hpp"
#include "codec/json_text.hpp"
#include "codec/yaml.hpp"
#include "gostd/strconv.hpp"
#include "gostd/strings.hpp"
#include "gostd/unicode.hpp"
#include "gostd/utf8.hpp"
#include "helm/lint_rules.hpp"

namespace zuziradi::helm::lint {
namespace {

// What the checks read of a document.
struct Stub {
  std::string apiVersion;
  std::string kind;
  std::string name;
  std::string ns;
};

// How a document came: as YAML (scalars fill text fields as their texts,
// errors wrapped as the YAML library wraps them) or as a JSON value.
enum class Mode { Yaml, Json };

class StubDecoder {
 public:
  explicit StubDecoder(Mode mode) : mode_(mode) {}

  // Fills stub as Go's decoder would, keeping the first type error and
  // going on with the other fields.
  void Decode(const Json& doc, Stub& stub) {
    if (!doc.is_object()) {
      mismatch(doc, "", "", "rules.K8sYamlStruct");
      return;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
      const std::string& key = it.key();
      if (matches(key, "apiVersion")) {
        text(*it, "K8sYamlStruct", "apiVersion", stub.apiVersion);
      } else if (matches(key, "Kind")) {
        text(*it, "K8sYamlStruct", "Kind", stub.kind);
      } else if (matches(key, "Metadata")) {
        metadata(*it, stub);
      }
    }
  }

  const std::optional<std::string>& error() const { return error_; }

 private:
  static bool matches(const std::string& key, std::string_view field) {
    return key == field || gostd::strings::EqualFold(key, field);
  }

  void metadata(const Json& value, Stub& stub) {
    if (value.is_null()) return;
    if (!value.is_object()) {
      mismatch(value, "K8sYamlStruct", "Metadata", "rules.k8sYamlMetadata");
      return;
    }
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (matches(it.key(), "Namespace")) {
        text(*it, "k8sYamlMetadata", "Metadata.Namespace", stub.ns);
      } else if (matches(it.key(), "Name")) {
        text(*it, "k8sYamlMetadata", "Metadata.Name", stub.name);
      }
    }
  }

  void text(const Json& value, std::string_view structName, std::string_view field, std::string& out) {
    if (value.is_null()) return;
    if (value.is_string()) {
      out = value.get<std::string>();
    } else if (mode_ == Mode::Yaml && (value.is_number() || value.is_boolean())) {
      out = codec::yamlScalarText(value);
    } else {
      mismatch(value, structName, field, "string");
    }
  }

  void mismatch(const Json& value, std::string_view structName, std::string_view field, std::string_view goType) {
    if (error_) return;
    std::string text = "json: cannot unmarshal " + codec::jsonKindForError(value, false) + " into Go ";
    if (field.empty()) {
      text += "value of type " + std::string(goType);
    } else {
      text += "struct field " + std::string(structName) + "." + std::string(field) + " of type " + std::string(goType);
    }
    if (mode_ == Mode::Yaml) text = "error unmarshaling JSON: while decoding JSON: " + text;
    error_ = std::move(text);
  }

  Mode mode_;
  std::optional<std::string> error_;
};

// One read from the stream: a decode error, a stub, both (a type error
// leaves a partly filled stub) or neither (a null document).
struct Document {
  std::optional<std::string> error;
  std::optional<Stub> stub;
};

// The YAML documents of a text: lines starting with "---" separate them;
// what follows such a separator must be blank or a comment, else that read
// fails and what was collected for the document is dropped.
std::vector<Document> yamlDocuments(std::string_view text) {
  std::vector<Document> docs;
  std::string buffer;
  auto flush = [&] {
    if (buffer.empty()) return;
    Document doc;
    auto value = codec::ParseYamlValue(buffer);
    if (!value.ok()) {
      doc.error = "error converting YAML to JSON: " + value.error().message();
    } else if (!value->is_null()) {
      StubDecoder decoder(Mode::Yaml);
      doc.stub.emplace();
      decoder.Decode(*value, *doc.stub);
      doc.error = decoder.error();
    }
    docs.push_back(std::move(doc));
    buffer.clear();
  };
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("---")) {
      std::string_view rest = gostd::strings::TrimSpace(line.substr(3));
      if (!rest.empty() && rest.front() != '#') {
        buffer.clear();
        docs.push_back({"invalid Yaml document separator: " + std::string(rest), std::nullopt});
        continue;
      }
      flush();
      continue;
    }
    buffer.append(line);
    buffer.push_back('\n');
  }
  flush();
  return docs;
}

// The end of the JSON value starting at text[0], found by matching
// brackets outside strings; npos when the text ends first.
std::size_t jsonValueEnd(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
        if (depth == 0) return i + 1;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '{':
      case '[':
        ++depth;
        break;
      case '}':
      case ']':
        if (--depth <= 0) return i + 1;
        break;
      case ' ':
      case '\t':
      case '\r':
      case '\n':
        if (depth == 0) return i;
        break;
      default:
        break;
    }
  }
  return depth == 0 && !inString ? text.size() : std::string_view::npos;
}

// How many bytes of a JSON text that fails with a syntax error are read up
// to the offending byte, that byte included: the shortest prefix that fails
// otherwise than by ending too soon.
std::size_t syntaxErrorEnd(std::string_view chunk) {
  std::size_t low = 1, high = chunk.size();
  while (low < high) {
    std::size_t mid = low + (high - low) / 2;
    auto prefix = codec::ParseJson(chunk.substr(0, mid));
    if (!prefix.ok() && !Is(prefix.error(), codec::kCutShort)) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return low;
}

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The JSON values of a text, one after another. A syntax error ends the
// stream: Helm's decoder would return the same error for ever.
std::vector<Document> jsonDocuments(std::string_view text) {
  std::vector<Document> docs;
  std::size_t offset = 0;
  while (true) {
    while (offset < text.size() && isJsonSpace(text[offset])) ++offset;
    if (offset >= text.size()) break;
    std::string_view rest = text.substr(offset);
    std::size_t end = jsonValueEnd(rest);
    std::string_view chunk = end == std::string_view::npos ? rest : rest.substr(0, end);
    auto value = codec::ParseJson(chunk);
    if (!value.ok()) {
      std::string message = value.error().message();
      if (Is(value.error(), codec::kCutShort)) {
        message = "unexpected EOF";
      } else {
        // Go counts the bytes read up to and including the bad one.
        message = "json: offset " + std::to_string(offset + syntaxErrorEnd(chunk)) + ": " + message;
      }
      docs.push_back({std::move(message), std::nullopt});
      break;
    }
    Document doc;
    if (!value->is_null()) {
      StubDecoder decoder(Mode::Json);
      doc.stub.emplace();
      decoder.Decode(*value, *doc.stub);
      doc.error = decoder.error();
    }
    docs.push_back(std::move(doc));
    offset += chunk.size();
  }
  return docs;
}

// Whether the first bytes other than white space (within the first 4096)
// open a JSON object.
bool looksLikeJsonStream(std::string_view text) {
  std::string_view head = text.substr(0, 4096);
  std::size_t i = 0;
  while (i < head.size()) {
    gostd::utf8::Decoded d = gostd::utf8::DecodeRune(head.substr(i));
    if (!gostd::unicode::IsSpace(d.rune)) break;
    i += static_cast<std::size_t>(d.size);
  }
  return i < head.size() && head[i] == '{';
}

Status validateMatchSelector(const Stub& stub, std::string_view manifest) {
  if (stub.kind != "Deployment" && stub.kind != "ReplicaSet" && stub.kind != "DaemonSet" &&
      stub.kind != "StatefulSet") {
    return Ok();
  }
  if (gostd::strings::Contains(manifest, "matchLabels") || gostd::strings::Contains(manifest, "matchExpressions")) {
    return Ok();
  }
  return Error("a " + stub.kind + " must contain matchLabels or matchExpressions, and " +
               gostd::strconv::Quote(stub.name) + " does not");
}

// A List's items must not carry helm.sh/resource-policy: Helm ignores it
// there. The whole file's first document is read as {items: [{metadata:
// {annotations}}]}.
Status validateListAnnotations(const Stub& stub, std::string_view manifest) {
  if (stub.kind != "List") return Ok();
  auto doc = codec::ParseYamlValue(manifest);
  if (!doc.ok()) return Error("unable to parse YAML: error converting YAML to JSON: " + doc.error().message(), doc.error());
  auto fail = [](const Json& value, std::string_view field, std::string_view goType) {
    std::string text = "unable to parse YAML: error unmarshaling JSON: while decoding JSON: json: cannot unmarshal " +
                       codec::jsonKindForError(value, false) + " into Go ";
    text += field.empty() ? "value of type " + std::string(goType)
                          : "struct field ." + std::string(field) + " of type " + std::string(goType);
    return Status(Error(std::move(text)));
  };
  const Json& top = *doc;
  if (top.is_null()) return Ok();
  if (!top.is_object()) return fail(top, "", "struct { Items []struct { Metadata struct { Annotations map[string]string } } }");
  for (auto it = top.begin(); it != top.end(); ++it) {
    if (!gostd::strings::EqualFold(it.key(), "items") || it->is_null()) continue;
    if (!it->is_array()) return fail(*it, "Items", "[]struct { Metadata struct { Annotations map[string]string } }");
    for (const Json& item : *it) {
      if (item.is_null()) continue;
      if (!item.is_object()) return fail(item, "Items", "struct { Metadata struct { Annotations map[string]string } }");
      for (auto m = item.begin(); m != item.end(); ++m) {
        if (!gostd::strings::EqualFold(m.key(), "metadata") || m->is_null()) continue;
        if (!m->is_object()) return fail(*m, "Items.Metadata", "struct { Annotations map[string]string }");
        for (auto a = m->begin(); a != m->end(); ++a) {
          if (!gostd::strings::EqualFold(a.key(), "annotations") || a->is_null()) continue;
          if (!a->is_object()) return fail(*a, "Items.Metadata.Annotations", "map[string]string");
          if (a->contains("helm.sh/resource-policy")) {
            return Error("Annotation 'helm.sh/resource-policy' within List objects are ignored");
          }
        }
      }
    }
  }
  return Ok();
}

Status validateMetadataName(const Stub& stub) {
  std::vector<std::string> details = NameErrors(stub.kind, stub.name);
  if (details.empty()) return Ok();
  std::string quoted = gostd::strconv::Quote(stub.name);
  std::vector<std::string> items;
  for (const std::string& d : details) {
    std::string item = "metadata.name: Invalid value: " + quoted + ": " + d;
    if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(std::move(item));
  }
  std::string aggregate = items.size() == 1 ? items.front() : "[" + gostd::strings::Join(items, ", ") + "]";
  return Error("object name does not conform to Kubernetes naming requirements: " + quoted + ": " + aggregate);
}

}  // namespace

void CheckManifest(Linter& linter, std::string_view path, std::string_view rendered) {
  std::vector<Document> docs = looksLikeJsonStream(rendered) ? jsonDocuments(rendered) : yamlDocuments(rendered);
  for (const Document& doc : docs) {
    if (doc.error) linter.Add(LintSeverity::Error, path, "unable to parse YAML: " + *doc.error);
    if (!doc.stub) continue;
    const Stub& stub = *doc.stub;
    linter.Run(LintSeverity::Warning, path, validateMetadataName(stub));
    if (!stub.apiVersion.empty() && !stub.kind.empty()) {
      std::string warning = DeprecationWarning(stub.apiVersion, stub.kind);
      if (!warning.empty()) linter.Add(LintSeverity::Warning, path, std::move(warning));
    }
    linter.Run(LintSeverity::Error, path, validateMatchSelector(stub, rendered));
    linter.Run(LintSeverity::Error, path, validateListAnnotations(stub, rendered));
  }
}

}  // namespace zuziradi::helm::lint
