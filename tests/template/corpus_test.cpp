// Every template of the corpus charts parsed as Go 1.19 parses it: the
// trees printed back (data/corpus_trees.tsv holds hashes of Go's).
#include <gtest/gtest.h>

#include <string>

#include "support/support.hpp"
#include "template/template.hpp"

namespace zuziradi::tmpl {
namespace {

TEST(Corpus, TemplatesParseAsInGo) {
  ZZ_REQUIRE_CORPUS();
  // Helm's function names, each a stand-in: parsing only checks names.
  FuncMap funcs;
  for (const zztest::Row& row : zztest::ReadTable(zztest::SourcePath("tests/template/data/helm_function_names.txt"))) {
    funcs.Add(row.fields[0], [](Variadic<Value>) { return Value(); });
  }
  const auto rows = zztest::ReadTable(zztest::SourcePath("tests/template/data/corpus_trees.tsv"));
  ASSERT_GT(rows.size(), 500u);
  for (const zztest::Row& row : rows) {
    const std::string& rel = row.fields[0];
    TemplateSet set(rel);
    set.Funcs(funcs);
    std::string dump;
    if (Status st = set.Parse(zztest::ReadFile(zztest::CorpusPath() / "charts" / rel)); !st.ok()) {
      dump = "ERR " + st.error().message();
    } else {
      for (const std::string& name : set.Names()) dump += "== " + name + "\n" + TreeString(set, name) + "\n";
    }
    EXPECT_EQ(zztest::Fnv64(dump), row.fields[1]) << rel;
  }
}

}  // namespace
}  // namespace zuziradi::tmpl
