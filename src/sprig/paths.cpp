// sprig's path, URL and network functions.
#include <string>
#include <string_view>

#include "gostd/url.hpp"
#include "gostd/path.hpp"
#include "sprig/sps_internal.hpp"

namespace zuziradi::sprig::textfn {
namespace {

using tmpl::DictArg;
using tmpl::Value;

// Slash-separated paths; Go's filepath on Linux behaves the same, so the
// "os" forms share them.
void AddSlashPathFunctions(tmpl::FuncMap& funcs, std::string_view prefix) {
  auto name = [prefix](std::string_view base) {
    std::string out(prefix);
    out += base;
    if (!prefix.empty()) out[prefix.size()] = static_cast<char>(out[prefix.size()] - 'a' + 'A');
    return out;
  };
  funcs.Add(name("base"), [](std::string_view p) { return gostd::path::Base(p); });
  funcs.Add(name("dir"), [](std::string_view p) { return gostd::path::Dir(p); });
  funcs.Add(name("clean"), [](std::string_view p) { return gostd::path::Clean(p); });
  funcs.Add(name("ext"), [](std::string_view p) { return gostd::path::Ext(p); });
  funcs.Add(name("isAbs"), [](std::string_view p) { return gostd::path::IsAbs(p); });
}

Result<Value> UrlParse(std::string_view text) {
  auto url = gostd::url::Parse(text);
  if (!url.ok()) return Wrap("unable to parse url", url.error());
  Value out = Value::Map();
  auto set = [&out](std::string key, std::string value) {
    out.map().Set(std::move(key), Value::String(std::move(value)));
  };
  set("scheme", url->scheme);
  set("host", url->host);
  set("hostname", url->Hostname());
  set("path", url->path);
  set("query", url->rawQuery);
  set("opaque", url->opaque);
  set("fragment", url->fragment);
  set("userinfo", url->user ? url->user->String() : "");
  return out;
}

// The string under key, "" when absent; anything but a string fails.
Result<std::string> StringEntry(const DictArg& d, std::string_view key) {
  const Value* v = d.map().Find(key);
  if (v == nullptr) return std::string();
  if (!v->valid()) return Error("runtime error: invalid memory address or nil pointer dereference");
  if (v->kind() != tmpl::Kind::String) {
    return Error("unable to parse " + std::string(key) + " key, must be of type string, but " +
                 std::string(tmpl::KindName(*v)) + " found");
  }
  return v->text();
}

// A URL put together from the parts urlParse gives.
Result<std::string> UrlJoin(const DictArg& d) {
  gostd::url::URL url;
  const std::pair<std::string_view, std::string*> parts[] = {
      {"scheme", &url.scheme},  {"host", &url.host},     {"path", &url.path},
      {"query", &url.rawQuery}, {"opaque", &url.opaque}, {"fragment", &url.fragment},
  };
  for (const auto& [key, field] : parts) {
    auto value = StringEntry(d, key);
    if (!value.ok()) return value.error();
    *field = std::move(value).value();
  }
  auto userinfo = StringEntry(d, "userinfo");
  if (!userinfo.ok()) return userinfo.error();
  if (!userinfo->empty()) {
    // The userinfo text is read as a URL would hold it, escapes and all.
    auto parsed = gostd::url::Parse("proto://" + *userinfo + "@host");
    if (!parsed.ok()) return Wrap("unable to parse userinfo in dict", parsed.error());
    url.user = parsed->user;
  }
  return url.String();
}

}  // namespace

void AddPathFunctions(tmpl::FuncMap& funcs) {
  AddSlashPathFunctions(funcs, "");
  AddSlashPathFunctions(funcs, "os");
  funcs.Add("urlParse", [](std::string_view s) { return UrlParse(s); });
  funcs.Add("urlJoin", [](DictArg d) { return UrlJoin(d); });
  // The tool never uses the network: no name resolves, and the result is
  // the empty text.
  funcs.Add("getHostByName", [](std::string_view) { return std::string(); });
}

}  // namespace zuziradi::sprig::textfn
