// The JSON Schema validator against the official JSON Schema test suite
// (drafts 4, 6 and 7, including the optional cases), less the cases listed
// in data/suite_skips.tsv with their reasons.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "codec/json_text.hpp"
#include "jsonschema/jsonschema.hpp"
#include "support/support.hpp"

namespace zuziradi::jsonschema {
namespace {

namespace fs = std::filesystem;

// Runs the installed JSON Schema test suite through CompileSchema and Validate and compares each
// verdict with the suite's own. The skip table is loaded first; then, draft by draft, each schema
// is compiled once and used for the tests of its group. The skip rows record whether they were
// used, so that a row matching nothing fails at the end. Without the suite folder the test is
// skipped.
const fs::path kSuite = "/usr/share/json-schema-test-suite/tests";

// The draft's own "$schema" added to a root schema that names none, so
// that each draft's cases are read under that draft's rules.
Json WithDraft(Json schema, std::string_view draft) {
  // Later drafts allow true or false as a whole schema; such a root has no place for a key and
  // passes unchanged.
  if (schema.is_object() && !schema.contains("$schema")) {
    // Drops the five letters of "draft": "draft4" leaves "4", which gives draft-04.
    std::string number(draft.substr(5));
    schema["$schema"] = "http://json-schema.org/draft-0" + number + "/schema#";
  }
  return schema;
}

struct Skip {
  std::string reason;
  bool used = false;
};

TEST(JsonSchemaSuite, OfficialCasesPass) {
  if (!fs::is_directory(kSuite)) GTEST_SKIP() << "no JSON Schema test suite at " << kSuite;
  // (file below tests/, group description, case description or "*").
  std::map<std::tuple<std::string, std::string, std::string>, Skip> skips;
  for (const zztest::Row& row : zztest::ReadTable(zztest::SourcePath("tests/jsonschema/data/suite_skips.tsv"))) {
    ASSERT_EQ(row.fields.size(), 4u) << "line " << row.line;
    skips[{row.fields[0], row.fields[1], row.fields[2]}] = {row.fields[3]};
  }
  auto skipped = [&](const std::string& file, const std::string& group, const std::string& test) {
    // Tried from widest to narrowest, stopping at the first hit. A row already covered by a wider
    // one is thus never marked as used and fails the check at the end.
    for (const auto& key : {std::make_tuple(file, std::string("*"), std::string("*")),
                            std::make_tuple(file, group, std::string("*")), std::make_tuple(file, group, test)}) {
      auto it = skips.find(key);
      if (it != skips.end()) {
        it->second.used = true;
        return true;
      }
    }
    return false;
  };
  int run = 0;
  for (std::string draft : {"draft4", "draft6", "draft7"}) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(kSuite / draft)) {
      if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    }
    // Directory iteration has no defined order; sorting keeps runs and their output comparable.
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
      const std::string file = path.lexically_relative(kSuite).generic_string();
      auto groups = codec::ParseJson(zztest::ReadFile(path));
      ASSERT_TRUE(groups.ok()) << file;
      for (const Json& group : *groups) {
        const std::string groupName = group.at("description").get<std::string>();
        auto compiled = CompileSchema(WithDraft(group.at("schema"), draft));
        for (const Json& test : group.at("tests")) {
          const std::string testName = test.at("description").get<std::string>();
          // Comes before the compile check, so a group whose schema does not compile can still be
          // skipped.
          if (skipped(file, groupName, testName)) continue;
          SCOPED_TRACE(file + ": " + groupName + ": " + testName);
          ++run;
          if (!compiled.ok()) {
            ADD_FAILURE() << compiled.error().message();
            continue;
          }
          auto errors = compiled->Validate(test.at("data"));
          // An error here means validation could not be carried out; data that breaks the schema
          // comes back as a filled list instead.
          if (!errors.ok()) {
            ADD_FAILURE() << errors.error().message();
            continue;
          }
          std::string texts;
          for (const SchemaError& e : *errors) texts += e.String() + "\n";
          EXPECT_EQ(errors->empty(), test.at("valid").get<bool>()) << texts;
        }
      }
    }
  }
  for (const auto& [key, skip] : skips) {
    EXPECT_TRUE(skip.used) << "skip row matches no case: " << std::get<0>(key) << " / " << std::get<1>(key) << " / "
                           << std::get<2>(key);
  }
  // Guards against a suite folder that exists but holds few or no cases.
  EXPECT_GT(run, 1000);
}

}  // namespace
}  // namespace zuziradi::jsonschema
