// engine.files: a chart's other files as a template value with Helm's
// methods.
#include "helm/files.hpp"

#include <memory>
#include <string>

#include "codec/base64.hpp"
#include "codec/json_text.hpp"
#include "glob/glob.hpp"
#include "gostd/path.hpp"
#include "gostd/strings.hpp"
#include "helm/funcs.hpp"
#include "template/funcs.hpp"

namespace zuziradi::helm {

namespace {

using tmpl::Call;
using tmpl::Value;

const tmpl::MapData& receiver(const Call& call) { return call.receiver().map(); }

Value filesOf(tmpl::MapData::Entries entries) { return Value::Map(FilesType(), std::move(entries)); }

// Each file under its base name (a later name in byte order wins when two
// share one; Helm's choice there is random) as YAML, the content made by
// encode.
std::string asYaml(const tmpl::MapData& files, std::string (*encode)(std::string_view)) {
  Json m = Json::object();
  for (const auto& [name, data] : files.entries()) m[std::string(gostd::path::Base(name))] = encode(data.text());
  codec::SortKeys(m);
  return ToYaml(m);
}

std::string plain(std::string_view data) { return std::string(data); }
std::string base64(std::string_view data) { return codec::base64Encode(data); }

std::shared_ptr<const tmpl::FuncMap> filesMethods() {
  auto m = std::make_shared<tmpl::FuncMap>();
  m->Add("GetBytes", [](Call& c, std::string name) -> Value {
    const Value* v = receiver(c).Find(name);
    return v != nullptr ? *v : Value::Bytes("");
  });
  m->Add("Get", [](Call& c, std::string name) -> std::string {
    const Value* v = receiver(c).Find(name);
    return v != nullptr ? v->text() : std::string();
  });
  // A pattern that does not compile matches everything.
  m->Add("Glob", [](Call& c, std::string pattern) -> Result<Value> {
    Result<glob::Glob> compiled = glob::Glob::Compile(pattern);
    glob::Glob g = compiled.ok() ? std::move(compiled).value() : glob::Glob::MatchAll();
    tmpl::MapData::Entries out;
    for (const auto& [name, data] : receiver(c).entries()) {
      Result<bool> matched = g.Match(name);
      if (!matched.ok()) return matched.error();
      if (*matched) out.emplace(name, data);
    }
    return filesOf(std::move(out));
  });
  m->Add("AsConfig", [](Call& c) { return asYaml(receiver(c), plain); });
  m->Add("AsSecrets", [](Call& c) { return asYaml(receiver(c), base64); });
  // Split on every line break: a final one gives a last empty line.
  m->Add("Lines", [](Call& c, std::string name) -> std::vector<std::string> {
    const Value* v = receiver(c).Find(name);
    std::vector<std::string> lines;
    if (v == nullptr) return lines;
    for (std::string_view line : gostd::strings::Split(v->text(), "\n")) lines.emplace_back(line);
    return lines;
  });
  return m;
}

}  // namespace

const tmpl::TypeRef& FilesType() {
  static const tmpl::TypeRef kType =
      tmpl::Type::Named("engine.files", tmpl::Type::MapOf(tmpl::Type::Bytes()), filesMethods());
  return kType;
}

Value MakeFiles(const std::vector<File>& files) {
  tmpl::MapData::Entries entries;
  for (const File& f : files) entries.insert_or_assign(f.name, Value::Bytes(f.data));
  return filesOf(std::move(entries));
}

}  // namespace zuziradi::helm
