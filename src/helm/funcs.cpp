// Helm's template functions and the function map they join.
#include "helm/funcs.hpp"

#include "codec/base64.hpp"
#include "codec/fields.hpp"
#include "codec/json_text.hpp"
#include "codec/yaml.hpp"
#include "gostd/path.hpp"
#include "gostd/strconv.hpp"
#include "gostd/strings.hpp"
#include "toml/toml.hpp"
#include "helm/values.hpp"
#include "sprig/sprig.hpp"
#include "template/set.hpp"

namespace zuziradi::helm {

namespace {

using tmpl::Call;
using tmpl::TypedArg;
using tmpl::Value;

// The markers around the messages of required and fail, which the
// rewriting of execution errors looks for.
constexpr std::string_view kErrStart = "HELM_ERR_START";
constexpr std::string_view kErrEnd = "HELM_ERR_END";

Result<Json> toJsonValue(const Value& v) {
  return v.ToJson([](std::string_view bytes) { return codec::base64Encode(bytes); });
}

// What encoding/json's Unmarshal into a map or a slice of interface{}
// leaves there: objects and arrays of interface{} values, numbers float64.
Value fromJsonValue(const Json& json) { return Value::FromJson(json); }

Value errorMap(const std::string& message) {
  Value m = Value::Map();
  m.map().Set("Error", Value::String(message));
  return m;
}

Value errorList(const std::string& message) { return Value::List({Value::String(message)}); }

std::string typeError(const Json& doc, std::string_view goType) {
  return "json: cannot unmarshal " + codec::jsonKindForError(doc, false) + " into Go value of type " +
         std::string(goType);
}

// YAML decoded as the Kubernetes YAML library decodes into a Go slice:
// through JSON, every number a float.
Result<Json> decodeYamlList(std::string_view text) {
  auto doc = codec::ParseYamlValue(text);
  if (!doc.ok()) return Error("error converting YAML to JSON: " + doc.error().message(), doc.error());
  if (auto encoded = codec::EncodeJson(*doc); !encoded.ok()) {
    return Error("error converting YAML to JSON: " + encoded.error().message(), encoded.error());
  }
  if (!doc->is_array() && !doc->is_null()) {
    return Error("error unmarshaling JSON: while decoding JSON: " + typeError(*doc, "[]interface {}"));
  }
  return std::move(doc).value();
}

void addSerialisers(tmpl::FuncMap& f) {
  f.Add("toYaml", [](Value v) { return ToYaml(v); });
  f.Add("fromYaml", [](std::string text) -> Value {
    auto doc = DecodeValues(text);
    if (!doc.ok()) return errorMap(doc.error().message());
    // A text without a document leaves the map empty.
    return doc->is_null() ? Value::Map() : fromJsonValue(*doc);
  });
  f.Add("fromYamlArray", [](std::string text) -> Value {
    auto doc = decodeYamlList(text);
    if (!doc.ok()) return errorList(doc.error().message());
    return doc->is_null() ? Value::List() : fromJsonValue(*doc);
  });
  f.Add("toJson", [](Value v) -> std::string {
    auto json = toJsonValue(v);
    if (!json.ok()) return "";
    auto text = codec::EncodeJson(*json);
    return text.ok() ? *text : "";
  });
  // JSON null makes the map (or list) nil, as json.Unmarshal does.
  f.Add("fromJson", [](std::string text) -> Value {
    auto doc = codec::ParseJson(text);
    if (!doc.ok()) return errorMap(doc.error().message());
    if (doc->is_null()) return Value::NilMap(tmpl::Type::InterfaceMap());
    if (!doc->is_object()) return errorMap(typeError(*doc, "map[string]interface {}"));
    return fromJsonValue(*doc);
  });
  f.Add("fromJsonArray", [](std::string text) -> Value {
    auto doc = codec::ParseJson(text);
    if (!doc.ok()) return errorList(doc.error().message());
    if (doc->is_null()) return Value::NilList(tmpl::Type::InterfaceSlice());
    if (!doc->is_array()) return errorList(typeError(*doc, "[]interface {}"));
    return fromJsonValue(*doc);
  });
  // An encoding error is the result; nil has no type for the encoder to
  // look at, which Go reports as a failed call.
  f.Add("toToml", [](Value v) -> Result<std::string> {
    if (!v.valid()) return Error("reflect: call of reflect.Value.Type on zero Value");
    auto text = toml::EncodeToml(v);
    return text.ok() ? *text : text.error().message();
  });
}

Error tooManyCalls(const RenderState& state) {
  return Error("more than " + std::to_string(state.maxCalls) + " calls of include and tpl in one render");
}

// include: the named template of the set being executed, with data as dot.
Result<std::string> include(RenderState& state, Call& call, const std::string& name, const Value& data) {
  auto it = state.includes.find(name);
  if (it == state.includes.end()) {
    it = state.includes.emplace(name, 0).first;
  } else if (it->second > kMaxIncludeNesting) {
    return Error("rendering template has a nested reference name: " + name + ": unable to execute template");
  }
  if (state.includeDepth >= kMaxIncludeDepth) {
    return Error("include nested more than " + std::to_string(kMaxIncludeDepth) + " levels deep");
  }
  if (++state.calls > state.maxCalls) return tooManyCalls(state);
  ++it->second;
  ++state.includeDepth;
  Result<std::string> out = call.exec().ExecuteTemplate(name, data);
  --state.includeDepth;
  --state.includes.find(name)->second;
  return out;
}

// tpl: text parsed as the template named by .Template.Name into a new set,
// then every template file of the chart whose name is not defined yet, in
// the render's order (so the chart's defines replace the text's own, and
// the calling file is left out), run with vals as dot. A text with no main
// template (empty, blank, only defines) keeps its empty tree and renders
// nothing.
Result<std::string> tpl(RenderState& state, Call& call, const std::string& text, const Value& vals) {
  auto basePath = ValuesPathValue(vals, "Template.BasePath");
  if (!basePath.ok()) {
    return Wrap("cannot retrieve Template.Basepath from values inside tpl function: " + text, basePath.error());
  }
  auto name = ValuesPathValue(vals, "Template.Name");
  if (!name.ok()) return Wrap("cannot retrieve Template.Name from values inside tpl function: " + text, name.error());
  // Go's type assertions to string.
  for (const Value* v : {&*name, &*basePath}) {
    if (v->kind() != tmpl::Kind::String) {
      return Error("interface conversion: interface {} is " + (v->valid() ? v->TypeName() : "nil") + ", not string");
    }
  }
  const std::string templateName = name->text();
  const std::string wrap = "error during tpl function execution for " + gostd::strconv::Quote(text);
  if (state.tplNesting >= kMaxTplNesting) {
    return Error(wrap + ": tpl nested more than " + std::to_string(kMaxTplNesting) + " levels deep");
  }
  if (++state.calls > state.maxCalls) return Wrap(wrap, tooManyCalls(state));

  tmpl::TemplateSet set = call.exec().set().Fresh("gotpl");
  set.SetMissingKey(tmpl::MissingKey::Zero);
  auto parsed = set.ParseOnly(templateName, text);
  if (!parsed.ok()) return Wrap(wrap, CleanupParseError(templateName, parsed.error()));
  set.Add(*parsed);
  for (const auto& [fileName, file] : state.files) {
    if (!set.Has(fileName)) set.Add(file);
  }
  // A name of a partial is parsed but, as every partial, not rendered.
  if (gostd::strings::HasPrefix(gostd::path::Base(templateName), "_")) return std::string();

  tmpl::MapData::Entries info;
  info.emplace("Name", *name);
  info.emplace("BasePath", *basePath);
  vals.map().Set("Template", Value::Map(ValuesType(), std::move(info)));

  ++state.tplNesting;
  Result<std::string> out = call.exec().ExecuteTemplate(set, templateName, vals.WithType(ValuesType()));
  --state.tplNesting;
  if (!out.ok()) return Wrap(wrap, CleanupExecError(templateName, out.error()));
  return gostd::strings::ReplaceAll(*out, "<no value>", "");
}

void addEngineFunctions(tmpl::FuncMap& f, const std::shared_ptr<RenderState>& state) {
  f.Add("include", [state](Call& call, std::string name, Value data) -> Result<std::string> {
    return include(*state, call, name, data);
  });
  f.Add("tpl", [state](Call& call, std::string text, TypedArg<ValuesType> vals) -> Result<std::string> {
    return tpl(*state, call, text, vals.value);
  });
  f.Add("required", [state](std::string warn, Value val) -> Result<Value> {
    bool missing = !val.valid() || (val.kind() == tmpl::Kind::String && val.text().empty());
    if (!missing) return val;
    if (state->lintMode) {
      state->warnings.push_back("[INFO] Missing required value: " + warn);
      return Value::String("");
    }
    // Helm hands the message to a printf-style constructor.
    std::string format = std::string(kErrStart) + warn + std::string(kErrEnd);
    return Error(tmpl::Sprintf(format, {}));
  });
  f.Add("fail", [state](std::string message) -> Result<std::string> {
    if (state->lintMode) {
      state->warnings.push_back("[INFO] Fail: " + message);
      return std::string();
    }
    return Error(std::string(kErrStart) + message + std::string(kErrEnd));
  });
  // Without a cluster there is nothing to look up.
  f.Add("lookup", [](std::string, std::string, std::string, std::string) -> Value { return Value::Map(); });
}

}  // namespace

std::string ToYaml(const Json& value) {
  auto text = codec::WriteYaml(value);
  if (!text.ok()) return "";
  std::string out = std::move(text).value();
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string ToYaml(const Value& value) {
  auto json = toJsonValue(value);
  if (!json.ok()) return "";
  return ToYaml(*json);
}

tmpl::FuncMap HelmFuncMap(const std::shared_ptr<RenderState>& state) {
  tmpl::FuncMap f = sprig::TxtFuncMap();
  f.Remove("env");
  f.Remove("expandenv");
  addSerialisers(f);
  addEngineFunctions(f, state);
  return f;
}

Error CleanupParseError(std::string_view name, const Error& err) {
  auto tokens = gostd::strings::Split(err.message(), ": ");
  if (tokens.size() == 1) return Error("parse error in (" + std::string(name) + "): " + err.message(), err);
  return Error("parse error at (" + std::string(tokens[1]) + "): " + std::string(tokens.back()));
}

Error CleanupExecError(std::string_view name, const Error& err) {
  const std::string& text = err.message();
  auto tokens = gostd::strings::SplitN(text, ": ", 3);
  if (tokens.size() != 3) return Error("execution error in (" + std::string(name) + "): " + text);
  // The first start marker to the last end marker, line breaks included.
  std::string_view rest = tokens[2];
  std::size_t start = rest.find(kErrStart);
  std::size_t end = rest.rfind(kErrEnd);
  if (start != std::string_view::npos && end != std::string_view::npos && end >= start + kErrStart.size()) {
    std::size_t from = start + kErrStart.size();
    return Error("execution error at (" + std::string(tokens[1]) + "): " + std::string(rest.substr(from, end - from)));
  }
  return err;
}

}  // namespace zuziradi::helm
