// Shared conversion utilities.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "codec/fields.hpp"
#include "common/common.hpp"
#include "model/fields.hpp"
#include "support/support.hpp"

namespace zuziradi::common {
namespace {

namespace fs = std::filesystem;

TEST(AttributesFromAnnotation, Cases) {
  // The last entry has a no-break space and an ideographic space around its items, so trimming has
  // to cover more than ASCII blanks.
  Map<std::string> annotations{{"two", "db, cache"},
                               {"one", "db"},
                               {"gaps", "a, ,b"},
                               {"empty", ""},
                               {"spaces", "\t x \xC2\xA0,y\xE3\x80\x80"}};
  const struct {
    std::string key;
    std::vector<std::string> expected;
  } cases[] = {
      {"two", {"db", "cache"}}, {"one", {"db"}}, {"gaps", {"a", "", "b"}},
      {"empty", {""}},          {"absent", {}},  {"spaces", {"x", "y"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AttributesFromAnnotation(annotations, c.key).items(), c.expected) << c.key;
  }
  EXPECT_TRUE(AttributesFromAnnotation(Map<std::string>{}, "k").empty());
}

TEST(Binary, LooksAtTheFirst24Bytes) {
  const struct {
    std::string content;
    bool expected;
  } cases[] = {
      {std::string(23, '\0'), false},
      {std::string("\x08") + std::string(23, 'a'), true},
      {std::string(23, 'a') + std::string(1, '\0'), true},
      {std::string(24, '\t'), false},
      {std::string(24, 'a') + std::string(1, '\0'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(binary(c.content), c.expected) << c.content.size();
}

TEST(IsSVG, Cases) {
  // The length is given because the header contains zero bytes, which would otherwise end the
  // string early. The svg element appended after it must not turn the PNG into an SVG.
  const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10", 24) + "<svg></svg>";
  const struct {
    const char* name;
    std::string content;
    bool expected;
  } cases[] = {
      {"declaration, comment, element",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- made\nby hand -->\n<svg xmlns=\"http://www.w3.org/2000/svg\">"
       "<circle r=\"1\"/></svg>\n",
       true},
      {"star inside the element", "<?xml version=\"1.0\"?>\n<svg><style>a{b:c}/* x */</style></svg>", false},
      {"star inside a comment only", "<!-- * --><svg></svg>", true},
      {"doctype and upper case", "  <!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\">\n<SVG>\n</Svg>  \n", true},
      {"text after the element", "<svg></svg>trailing", false},
      {"png", png, false},
      {"html", "<html><svg></svg></html>", false},
      {"latin-1 byte in the text", "<svg><text>caf\xe9</text></svg>", true},
      {"two comments, shortest match", "<!-- a --><svg></svg><!-- b -->", true},
      {"empty", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSVG(c.content), c.expected) << c.name;
}

using zztest::TempDir;

std::string readFile(const fs::path& p) { return zztest::ReadFile(p); }

// The mask drops the file type bits, so the result can be compared with a plain mode such as 0600.
mode_t modeOf(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(WriteStructToYAMLFile, CreatesTheFolderAndReplacesContent) {
  TempDir dir;
  ::umask(022);
  // Neither a nor b exists yet, so one call has to create both. The umask is fixed just before, so
  // that the modes checked below do not depend on the environment.
  fs::path file = dir.path() / "a" / "b" / "meta.yaml";
  PackageReference ref{"db", "1"};
  ASSERT_TRUE(WriteStructToYAMLFile(ref, file.string()).ok());
  // The version is quoted because a plain 1 would read back as a number instead of a string.
  EXPECT_EQ(readFile(file), "name: db\nversion: \"1\"\n");
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(modeOf(dir.path() / "a"), 0750u);
  EXPECT_EQ(modeOf(dir.path() / "a" / "b"), 0750u);

  // The old content is much longer than the new, so any part left behind by a write that did not
  // cut the file would show up.
  std::ofstream(file) << std::string(200, 'x');
  ASSERT_TRUE(WriteStructToYAMLFile(PackageReference{"db", ""}, file.string()).ok());
  EXPECT_EQ(readFile(file), "name: db\nversion: \"\"\n");
}

TEST(WriteStructToYAMLFile, ReportsFolderAndFileFailures) {
  TempDir dir;
  // A regular file stands where a folder is needed, so creating the folder below it fails. The
  // message names that file, not the deeper path that was asked for.
  fs::path blocker = dir.path() / "file";
  std::ofstream(blocker) << "x";
  auto status = WriteStructToYAMLFile(PackageReference{}, (blocker / "sub" / "x.yaml").string());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "error creating path mkdir " + blocker.string() + ": not a directory");

  // Here the folder exists and the failure comes later, when the target turns out to be a
  // directory and cannot be opened for writing.
  fs::create_directory(dir.path() / "taken.yaml");
  status = WriteStructToYAMLFile(PackageReference{}, (dir.path() / "taken.yaml").string());
  ASSERT_FALSE(status.ok());
  std::string target = (dir.path() / "taken.yaml").string();
  EXPECT_EQ(status.error().message(),
            "unable to write data into file " + target + ": open " + target + ": is a directory");
}

// Makes one resource for each kind, in the given order, with nothing but the kind set.
ServicePackage packageOfKinds(std::vector<std::string> kinds) {
  ServicePackage pack;
  for (auto& kind : kinds) {
    Resource r;
    r.Meta.Kind = kind;
    pack.Resources.push_back(r);
  }
  return pack;
}

TEST(IsOldHelmType, Cases) {
  const struct {
    std::vector<std::string> kinds;
    bool expected;
  } cases[] = {
      {{"MysqlHelmRelease"}, true},
      {{"HelmRelease"}, false},
      {{"helmrelease"}, false},
      {{"Mysqlhelmrelease"}, false},
      {{"MysqlHelmRelease", "MysqlHelmRelease"}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsOldHelmType(packageOfKinds(c.kinds)), c.expected) << (c.kinds.empty() ? "none" : c.kinds[0]);
  }
}

// Builds a lifecycle with one deployment and one container, whose env list holds the given pairs
// in order. Names may repeat, which one of the cases below relies on.
LifecycleSpec lifecycleWithEnv(std::vector<std::pair<std::string, std::string>> env) {
  Json vars = Json::array();
  for (auto& [name, value] : env) vars.push_back(Json{{"name", name}, {"value", value}});
  LifecycleSpec lifecycle;
  // A braced list of pairs that start with a string becomes a JSON object, so the containers are
  // wrapped in Json::array to stay a list.
  lifecycle.Install.DeploymentSpecs.push_back(
      {"chart", Json{{"template", {{"spec", {{"containers", Json::array({Json{{"name", "c"}, {"env", vars}}})}}}}}}});
  return lifecycle;
}

TEST(ConstructRawFromLifecycle, Cases) {
  // The explicit length of 18 keeps the zero byte at index 3 and everything after it.
  const std::string archive = std::string("\x1f\x8b\x08\x00 archive bytes", 18);
  // The first piece has 7 bytes, which is not a multiple of three, so its base64 text ends in
  // padding. The pieces must therefore be decoded one by one and joined as bytes; joining the
  // texts would leave padding in the middle.
  const std::string first = archive.substr(0, 7), second = archive.substr(7);
  auto b64 = [](std::string_view s) { return codec::base64Encode(s); };
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
    std::string expected;  // bytes, or the error text after "error: "
  } cases[] = {
      {"count and two pieces", {{"CHART", "2"}, {"CHART-0", b64(first)}, {"CHART-1", b64(second)}}, archive},
      {"single value", {{"CHART", b64(archive)}}, archive},
      {"later variable replaces earlier", {{"CHART", "bad"}, {"CHART", b64(archive)}}, archive},
      {"pieces without count", {{"CHART-0", b64(first)}}, "error: can not get old helm type from CHART or CHART-0"},
      {"count not a number", {{"CHART", "two"}, {"CHART-0", ""}}, "error: strconv.Atoi: parsing \"two\": invalid syntax"},
      {"count out of range", {{"CHART", "99999999999999999999"}, {"CHART-0", ""}},
       "error: strconv.Atoi: parsing \"99999999999999999999\": value out of range"},
      {"signed count", {{"CHART", "+1"}, {"CHART-0", b64(first)}, {"CHART-1", b64(second)}}, first},
      {"zero count", {{"CHART", "0"}, {"CHART-0", b64(first)}}, ""},
      {"negative count", {{"CHART", "-3"}, {"CHART-0", b64(first)}}, ""},
      {"missing piece is empty", {{"CHART", "3"}, {"CHART-0", b64(first)}, {"CHART-2", b64(second)}}, archive},
      {"huge count", {{"CHART", "1000000000000000000"}, {"CHART-0", b64(first)}}, first},
      {"bad piece", {{"CHART", "1"}, {"CHART-0", "ab!d"}}, "error: illegal base64 data at input byte 2"},
      {"bad single value", {{"CHART", "abc"}}, "error: illegal base64 data at input byte 0"},
      {"no chart at all", {{"OTHER", "x"}}, ""},
  };
  for (const auto& c : cases) {
    auto raw = ConstructRawFromLifecycle(lifecycleWithEnv(c.env));
    // Folds both outcomes into one string, matching the form of the expected column.
    std::string got = raw.ok() ? raw->data() : "error: " + raw.error().message();
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(ConstructRawFromLifecycle, Base64AsGoDecodesIt) {
  const struct {
    std::string chart;
    std::string expected;
  } cases[] = {
      {"QUJD\nRA==", "ABCD"},
      {"QQ=\r\n=", "A"},
      {"QUJDRA==\n", "ABCD"},
      {"QQ==QQ==", "error: illegal base64 data at input byte 4"},
      {"QQ=", "error: illegal base64 data at input byte 3"},
      {"Q", "error: illegal base64 data at input byte 0"},
      {"QUJDRA=x", "error: illegal base64 data at input byte 6"},
      {"QUJDR===", "error: illegal base64 data at input byte 5"},
      {"QU JD", "error: illegal base64 data at input byte 2"},
  };
  for (const auto& c : cases) {
    auto raw = ConstructRawFromLifecycle(lifecycleWithEnv({{"CHART", c.chart}}));
    EXPECT_EQ(raw.ok() ? raw->data() : "error: " + raw.error().message(), c.expected) << c.chart;
  }
}

TEST(ConstructRawFromLifecycle, NoDeploymentOrContainerIsAnError) {
  // Having no deployment and having a deployment without containers are told apart by their
  // messages; the second also names the deployment.
  LifecycleSpec none;
  auto raw = ConstructRawFromLifecycle(none);
  ASSERT_FALSE(raw.ok());
  EXPECT_EQ(raw.error().message(), "can not get old helm type: the lifecycle has no deployment");

  LifecycleSpec empty;
  empty.Install.DeploymentSpecs.push_back({"web", Json{{"template", {{"spec", {{"containers", Json::array()}}}}}}});
  raw = ConstructRawFromLifecycle(empty);
  ASSERT_FALSE(raw.ok());
  EXPECT_EQ(raw.error().message(), "can not get old helm type: the first deployment \"web\" has no container");

  LifecycleSpec nullSpec;
  // A null spec has none of the nested keys on the way to the containers. It must give an error,
  // whose text is left open here.
  nullSpec.Install.DeploymentSpecs.push_back({"web", Json()});
  EXPECT_FALSE(ConstructRawFromLifecycle(nullSpec).ok());
}

}  // namespace
}  // namespace zuziradi::common
