// sprig's encodings (base64, base32) and its JSON functions; the group's
// registration.
#include "codec/base64.hpp"
#include "codec/json_text.hpp"
#include "gostd/base32.hpp"
#include "sprig/spe_internal.hpp"
#include "sprig/sprig.hpp"

namespace zuziradi::sprig {

namespace spe {
namespace {

using tmpl::Value;

// encoding/json's Marshal (indent 0) or MarshalIndent with two-space steps.
Result<std::string> marshal(const Value& v, int indent) {
  auto json = v.ToJson([](std::string_view bytes) { return codec::base64Encode(bytes); });
  if (!json.ok()) return json.error();
  return codec::EncodeJson(*json, indent);
}

// The JSON text as an Encoder with SetEscapeHTML(false) writes it: <, > and
// & as themselves rather than \u003c, \u003e and \u0026.
std::string withoutHtmlEscapes(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  for (std::size_t i = 0; i < json.size(); ++i) {
    if (json[i] != '\\') {
      out += json[i];
      continue;
    }
    std::string_view escape = json.substr(i, 6);
    if (escape == "\\u003c" || escape == "\\u003e" || escape == "\\u0026") {
      out += escape == "\\u003c" ? '<' : escape == "\\u003e" ? '>' : '&';
      i += 5;
    } else {
      // Any other escape: copy its backslash and the character after it.
      out += json.substr(i, 2);
      ++i;
    }
  }
  return out;
}

Result<std::string> marshalRaw(const Value& v) {
  auto text = marshal(v, 0);
  if (!text.ok()) return text.error();
  return withoutHtmlEscapes(*text);
}

// json.Unmarshal into an interface{}: numbers as float64.
Result<Value> unmarshal(std::string_view text) {
  auto json = codec::ParseJson(text);
  if (!json.ok()) return json.error();
  return Value::FromJson(*json);
}

}  // namespace

void AddJsonFunctions(tmpl::FuncMap& funcs) {
  funcs.Add("toJson", [](Value v) -> std::string {
    auto text = marshal(v, 0);
    return text.ok() ? *text : "";
  });
  funcs.Add("mustToJson", [](Value v) { return marshal(v, 0); });
  funcs.Add("toPrettyJson", [](Value v) -> std::string {
    auto text = marshal(v, 2);
    return text.ok() ? *text : "";
  });
  funcs.Add("mustToPrettyJson", [](Value v) { return marshal(v, 2); });
  // toRawJson panics on an error, which surfaces as the call's error too.
  funcs.Add("toRawJson", [](Value v) { return marshalRaw(v); });
  funcs.Add("mustToRawJson", [](Value v) { return marshalRaw(v); });
  funcs.Add("fromJson", [](std::string text) -> Value {
    auto v = unmarshal(text);
    return v.ok() ? *v : Value();
  });
  funcs.Add("mustFromJson", [](std::string text) { return unmarshal(text); });
}

}  // namespace spe

void AddEncodingFunctions(tmpl::FuncMap& funcs) {
  // A failed decoding gives the error's text as its result.
  funcs.Add("b64enc", [](std::string s) { return codec::base64Encode(s); });
  funcs.Add("b64dec", [](std::string s) -> std::string {
    auto data = codec::base64Decode(s);
    return data.ok() ? *data : data.error().message();
  });
  funcs.Add("b32enc", [](std::string s) { return gostd::base32::EncodeToString(s); });
  funcs.Add("b32dec", [](std::string s) -> std::string {
    auto data = gostd::base32::DecodeString(s);
    return data.ok() ? *data : data.error().message();
  });
  spe::AddJsonFunctions(funcs);
  spe::AddDateFunctions(funcs);
  spe::AddCryptoFunctions(funcs);
  spe::AddCertificateFunctions(funcs);
}

}  // namespace zuziradi::sprig
