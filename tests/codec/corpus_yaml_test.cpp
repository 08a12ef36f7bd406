// YAMLToJSON and JSONToYAML agree with the Go YAML library on every YAML file
// of the shared corpus (the expected outputs are kept as hashes).
#include <gtest/gtest.h>

#include "support/support.hpp"
#include "zuziradi/codec.hpp"

namespace {

std::string outcome(const zuziradi::Result<std::string>& result) {
  return result.ok() ? zztest::Fnv64(*result) : "error";
}

TEST(CorpusYaml, ConversionsMatchGo) {
  ZZ_REQUIRE_CORPUS();
  auto rows = zztest::ReadTable(zztest::SourcePath("tests/codec/data/corpus_yaml.tsv"));
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    ASSERT_EQ(row.fields.size(), 3u) << "line " << row.line;
    std::string text = zztest::ReadFile(zztest::CorpusPath() / row.fields[0]);
    EXPECT_EQ(outcome(zuziradi::YAMLToJSON(text)), row.fields[1]) << "YAMLToJSON " << row.fields[0];
    EXPECT_EQ(outcome(zuziradi::JSONToYAML(text)), row.fields[2]) << "JSONToYAML " << row.fields[0];
  }
}

}  // namespace
