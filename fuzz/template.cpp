// Go templates: parsing a text, then executing it over a small map, within
// tight limits so that each input ends quickly.
#include "fuzz.hpp"
#include "template/set.hpp"

namespace {

zuziradi::tmpl::Value data() {
  auto values = zuziradi::tmpl::Value::FromJson(zuziradi::Json::parse(
      R"({"name": "web", "replicas": 3, "ratio": 0.5, "on": true, "tags": ["a", "b"], "nested": {"k": "v"}})"));
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data_, std::size_t size) {
  zuziradi::tmpl::TemplateSet set("fuzz");
  set.SetLimits({.maxTemplateDepth = 100, .maxOutputBytes = 1 << 20, .maxSteps = 100000, .stackBytes = 0});
  if (!set.Parse("t", zzfuzz::Text(data_, size)).ok()) return 0;
  static const zuziradi::tmpl::Value values = data();
  (void)set.Execute("t", values);
  return 0;
}
