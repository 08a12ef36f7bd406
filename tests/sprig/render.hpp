// Rendering one template with sprig's functions, for the sprig tests.
//
// A golden row of tests/sprig/data/*.tsv: template, data (JSON; "-" for
// none, "bytes:TEXT" for a []byte), "ok" or "err", and the output or the
// whole error text. The template is parsed as "t" and executed with the data
// as dot.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "codec/json_text.hpp"
#include "sprig/sprig.hpp"
#include "template/set.hpp"

namespace zuziradi::sprig::testing {

inline tmpl::Value Data(const std::string& field) {
  if (field == "-") return tmpl::Value();
  if (field.starts_with("bytes:")) return tmpl::Value::Bytes(field.substr(6));
  auto json = codec::ParseJson(field);
  EXPECT_TRUE(json.ok()) << field;
  return json.ok() ? tmpl::Value::FromJson(*json) : tmpl::Value();
}

// The output, or "error: " and the parse or execution error.
inline std::string Render(std::string_view text, const tmpl::Value& data = tmpl::Value(),
                          const tmpl::Limits& limits = {}) {
  tmpl::TemplateSet set("t");
  set.Funcs(TxtFuncMap()).SetLimits(limits);
  if (Status st = set.Parse(text); !st.ok()) return "error: " + st.error().message();
  auto out = set.Execute("t", data);
  return out.ok() ? *out : "error: " + out.error().message();
}

}  // namespace zuziradi::sprig::testing
