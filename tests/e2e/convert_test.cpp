// "zuziradi convert" of the example Helm chart, from and to folders and
// archives.

#include <gtest/gtest.h>

#include <regex>

#include "e2e/archives.hpp"
#include "e2e/program.hpp"

namespace zuziradi::e2e {
namespace {

namespace fs = std::filesystem;


// A folder holding a copy of the example chart as hello-web/.
class ConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(fs::path(ZUZIRADI_SOURCE_DIR) / "examples/helm/hello-web", cwd_.path() / "hello-web",
             fs::copy_options::recursive);
  }
  const fs::path& cwd() const { return cwd_.path(); }

  void ExpectConverted(const std::vector<std::string>& args) {
    const Outcome outcome = RunProgram(args, cwd());
    EXPECT_EQ(outcome.out, kConverted);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
  }

  // True when no temporary folder is left anywhere below cwd.
  bool NoTemporaryFolders() const {
    for (const std::string& entry : ListTree(cwd())) {
      if (std::regex_search(entry, std::regex("(^|/)temp-[0-9]"))) return false;
    }
    return true;
  }

 private:
  TempFolder cwd_;
};

TEST_F(ConvertTest, FolderToFolder) {
  ExpectConverted({"convert", "-i", "hello-web", "-o", "out/hello-web-talvo"});
  const fs::path pkg = cwd() / "out/hello-web-talvo";
  for (const char* file : {"metadata.yaml", "lifecycle.yaml", "raw/Chart.yaml", "raw/values.yaml"}) {
    EXPECT_TRUE(fs::is_regular_file(pkg / file)) << file;
  }
  for (const char* file : {"manifests/helmrelease_crd.yaml", "manifests/helmrelease_csd.yaml"}) {
    EXPECT_TRUE(fs::is_regular_file(pkg / file)) << file;
  }
  const std::string metadata = "\n" + ReadFile(pkg / "metadata.yaml");
  for (const char* line : {"\nname: hello-web\n", "\ndisplayName: Hello-web\n", "\nalias: hello-web.0.1.0\n",
                           "\n  mediaType: image/svg+xml\n", "\ntype: helm\n"}) {
    EXPECT_NE(metadata.find(line), std::string::npos) << line << " in\n" << metadata;
  }
  EXPECT_TRUE(NoTemporaryFolders());
}

TEST_F(ConvertTest, ArchiveToArchive) {
  WriteArchive(cwd() / "hello-web.tgz", ArchiveFormat::kTgz,
               {{"hello-web/Chart.yaml", ReadFile(cwd() / "hello-web/Chart.yaml")},
                {"hello-web/values.yaml", ReadFile(cwd() / "hello-web/values.yaml")},
                {"hello-web/templates/service.yaml", ReadFile(cwd() / "hello-web/templates/service.yaml")},
                {"hello-web/templates/_helpers.tpl", ReadFile(cwd() / "hello-web/templates/_helpers.tpl")}});
  ExpectConverted({"convert", "-i", "hello-web.tgz", "-o", "dist/hello-web-talvo.zip"});
  const std::vector<std::string> names = ArchiveEntryNames(cwd() / "dist/hello-web-talvo.zip");
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) EXPECT_TRUE(name.starts_with("hello-web-talvo/")) << name;
  EXPECT_NE(std::find(names.begin(), names.end(), "hello-web-talvo/metadata.yaml"), names.end());
  // Only the output was written into dist; the temporary folder is gone.
  EXPECT_EQ(ListTree(cwd() / "dist"), (std::vector<std::string>{"hello-web-talvo.zip"}));
}

// The archive format and the packed folder's name come from the output's
// suffixes; a name with another suffix is a folder.
TEST_F(ConvertTest, OutputNames) {
  struct Case {
    std::string output;
    std::string prefix;  // of every entry; empty for a folder output
  };
  const std::vector<Case> cases = {
      {"a.tgz", "a/"},
      {"b.tar.gz", "b/"},
      {"c.zip", "c/"},
      {"d.tar.gz.tgz", "d/"},
      {"e.TGZ", ""},
  };
  for (const Case& c : cases) {
    ExpectConverted({"convert", "-i", "hello-web", "-o", "out/" + c.output});
    const fs::path output = cwd() / "out" / c.output;
    if (c.prefix.empty()) {
      EXPECT_TRUE(fs::is_regular_file(output / "metadata.yaml")) << c.output;
      continue;
    }
    ASSERT_TRUE(fs::is_regular_file(output)) << c.output;
    const std::vector<std::string> names = ArchiveEntryNames(output);
    EXPECT_FALSE(names.empty()) << c.output;
    for (const std::string& name : names) EXPECT_TRUE(name.starts_with(c.prefix)) << c.output << ": " << name;
  }
  EXPECT_TRUE(NoTemporaryFolders());
}

}  // namespace
}  // namespace zuziradi::e2e
