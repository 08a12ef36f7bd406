// Every bundle of the shared corpus converted as `zuziradi convert -i BUNDLE
// -o out.zip` does it, and the written package checked against the bundle's
// own files: metadata against the CSV and the package manifest, one CRD/CSD
// pair per CRD, the CRD texts unchanged, examples by kind, the install
// strategy, and raw/ holding the bundle. Bundles that are refused are listed
// with their message in data/rejected.tsv.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/convert.hpp"
#include "codec/json_text.hpp"
#include "codec/yaml.hpp"
#include "gostd/strings.hpp"
#include "operator/handler.hpp"
#include "semver/blang.hpp"
#include "support/support.hpp"
#include "zuziradi/archive.hpp"
#include "zuziradi/framework.hpp"

namespace zuziradi {
namespace {

namespace fs = std::filesystem;

// One file of the bundle as a parsed document.
struct BundleFile {
  fs::path relative;
  std::string text;
  Json doc;  // null when the file is no YAML or JSON document
};

std::vector<BundleFile> ReadBundle(const fs::path& bundle) {
  std::vector<BundleFile> out;
  for (const auto& rel : zztest::ListTree(bundle)) {
    if (rel.ends_with("/")) continue;
    BundleFile f{rel, zztest::ReadFile(bundle / rel), Json()};
    if (auto doc = codec::ParseYamlOrJson(f.text); doc.ok()) f.doc = *doc;
    out.push_back(std::move(f));
  }
  return out;
}

std::string Text(const Json& doc, const Json::json_pointer& at) {
  return doc.contains(at) && doc.at(at).is_string() ? doc.at(at).get<std::string>() : "";
}

// A parsed YAML file of the written package.
Json ReadYaml(const fs::path& path) {
  auto doc = codec::ParseYaml(zztest::ReadFile(path));
  EXPECT_TRUE(doc.ok()) << path;
  return doc.ok() ? *doc : Json();
}

// Untyped numbers compared as Go holds them: float64.
Json Floats(Json value) {
  if (value.is_number()) return Json(value.get<double>());
  if (value.is_structured()) {
    for (auto& item : value) item = Floats(item);
  }
  return value;
}

// The member at pointer, null when absent, with the keys of its objects
// sorted: documents are compared without regard to key order.
Json Member(const Json& doc, const char* pointer) {
  Json::json_pointer at(pointer);
  Json value = doc.contains(at) ? doc.at(at) : Json();
  codec::SortKeys(value);
  return value;
}

class OperatorCorpus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterHandler(ServiceType(kServiceTypeOperator), std::make_shared<operator_::Handler>());
  }
};

void CheckPackage(const fs::path& bundle, const fs::path& pkg) {
  const auto files = ReadBundle(bundle);
  const BundleFile* csv = nullptr;
  std::string packageName;
  std::vector<const BundleFile*> crds;
  for (const auto& f : files) {
    if (f.relative.filename().string().starts_with(".")) continue;
    const std::string kind = Text(f.doc, Json::json_pointer("/kind"));
    if (kind == "ClusterServiceVersion") csv = &f;
    if (kind == "CustomResourceDefinition") crds.push_back(&f);
    if (kind.empty() && !Text(f.doc, Json::json_pointer("/packageName")).empty()) {
      packageName = Text(f.doc, Json::json_pointer("/packageName"));
    }
  }
  ASSERT_NE(csv, nullptr);
  const Json& c = csv->doc;

  // metadata.yaml against the CSV and the package manifest.
  const Json meta = ReadYaml(pkg / "metadata.yaml");
  EXPECT_EQ(Member(meta, "/name"), packageName);
  auto version = semver::blang::ParseTolerant(Text(c, Json::json_pointer("/spec/version")));
  ASSERT_TRUE(version.ok());
  EXPECT_EQ(Member(meta, "/version"), version->String());
  EXPECT_EQ(Member(meta, "/type"), "operator");
  EXPECT_EQ(Member(meta, "/alias"), Text(c, Json::json_pointer("/metadata/name")));
  EXPECT_EQ(Text(meta, Json::json_pointer("/displayName")), Text(c, Json::json_pointer("/spec/displayName")));
  EXPECT_EQ(Text(meta, Json::json_pointer("/provider/name")), Text(c, Json::json_pointer("/spec/provider/name")));
  EXPECT_EQ(Text(meta, Json::json_pointer("/provider/url")), Text(c, Json::json_pointer("/spec/provider/url")));
  EXPECT_EQ(Text(meta, Json::json_pointer("/logo/base64data")), Text(c, Json::json_pointer("/spec/icon/0/base64data")));
  EXPECT_EQ(Text(meta, Json::json_pointer("/logo/mediaType")), Text(c, Json::json_pointer("/spec/icon/0/mediatype")));
  const Json maintainers = Member(c, "/spec/maintainers");
  EXPECT_EQ(Member(meta, "/maintainers").size(), maintainers.is_array() ? maintainers.size() : 0u);
  for (std::size_t i = 0; maintainers.is_array() && i < maintainers.size(); ++i) {
    EXPECT_EQ(Text(meta, Json::json_pointer("/maintainers/" + std::to_string(i) + "/name")),
              Text(maintainers[i], Json::json_pointer("/name")));
  }
  const Json links = Member(c, "/spec/links");
  EXPECT_EQ(Member(meta, "/links").size(), links.is_array() ? links.size() : 0u);
  for (std::size_t i = 0; links.is_array() && i < links.size(); ++i) {
    EXPECT_EQ(Text(meta, Json::json_pointer("/links/" + std::to_string(i) + "/url")),
              Text(links[i], Json::json_pointer("/url")));
  }

  // One CRD/CSD pair per CRD file, the CRD text unchanged, the example of
  // its kind.
  Json examples = Json::array();
  if (auto parsed = codec::ParseJson(Text(c, Json::json_pointer("/metadata/annotations/alm-examples"))); parsed.ok()) {
    examples = *parsed;
  }
  std::map<std::string, std::string> crdTexts;
  for (const BundleFile* crd : crds) {
    std::string kind = gostd::strings::ToLower(Text(crd->doc, Json::json_pointer("/spec/names/kind")));
    crdTexts[kind] = crd->text;  // the later file of a kind is the one written
  }
  for (const BundleFile* crd : crds) {
    const std::string kind = Text(crd->doc, Json::json_pointer("/spec/names/kind"));
    const std::string lower = gostd::strings::ToLower(kind);
    SCOPED_TRACE(crd->relative.string());
    ASSERT_TRUE(fs::is_regular_file(pkg / "manifests" / (lower + "_crd.yaml")));
    EXPECT_EQ(zztest::ReadFile(pkg / "manifests" / (lower + "_crd.yaml")), crdTexts[lower]);
    const Json csd = ReadYaml(pkg / "manifests" / (lower + "_csd.yaml"));
    EXPECT_EQ(Member(csd, "/spec/CRDRef/metadata/name"), Member(crd->doc, "/metadata/name"));
    // The example: the last of alm-examples with this kind and group/version.
    std::string group = Text(crd->doc, Json::json_pointer("/spec/group"));
    std::string version = Text(crd->doc, Json::json_pointer("/spec/version"));
    if (Text(crd->doc, Json::json_pointer("/apiVersion")) == "apiextensions.k8s.io/v1") {
      version = Text(crd->doc, Json::json_pointer("/spec/versions/0/name"));
    }
    Json want;
    for (const auto& e : examples) {
      if (Text(e, Json::json_pointer("/kind")) == kind &&
          Text(e, Json::json_pointer("/apiVersion")) == group + "/" + version) {
        want = e;
      }
    }
    const std::string example = Text(csd, Json::json_pointer("/spec/defaultConfiguration"));
    if (want.is_null()) {
      EXPECT_EQ(example, "");
    } else if (Text(csd, Json::json_pointer("/spec/CRDRef/apiVersion")) ==
                   Text(crd->doc, Json::json_pointer("/apiVersion")) &&
               crdTexts[lower] == crd->text) {
      auto got = codec::ParseJson(example);
      ASSERT_TRUE(got.ok()) << example;
      EXPECT_EQ(Member(*got, "/metadata/name"), Member(want, "/metadata/name"));
      // An empty spec is left out of the example.
      Json wantSpec = Member(want, "/spec");
      if (wantSpec.is_object() && wantSpec.empty()) wantSpec = Json();
      EXPECT_EQ(Floats(Member(*got, "/spec")), Floats(wantSpec));
    }
  }

  // The install strategy, as the CSV gives it.
  const Json lifecycle = ReadYaml(pkg / "lifecycle.yaml");
  const Json deployments = Member(c, "/spec/install/spec/deployments");
  const Json written = Member(lifecycle, "/install/deployments");
  ASSERT_EQ(written.size(), deployments.is_array() ? deployments.size() : 0u);
  for (std::size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(Member(written[i], "/name"), Member(deployments[i], "/name"));
    EXPECT_EQ(Member(written[i], "/spec"), Member(deployments[i], "/spec"));
  }
  for (const char* key : {"permissions", "clusterPermissions"}) {
    const Json given = Member(c, ("/spec/install/spec/" + std::string(key)).c_str());
    const Json got = Member(lifecycle, ("/install/" + std::string(key)).c_str());
    ASSERT_EQ(got.size(), given.is_array() ? given.size() : 0u) << key;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(Member(got[i], "/serviceAccountName"), Member(given[i], "/serviceAccountName"));
      const Json rules = Member(given[i], "/rules");
      ASSERT_EQ(Member(got[i], "/rules").size(), rules.is_array() ? rules.size() : 0u);
      for (std::size_t r = 0; r < rules.size(); ++r) {
        for (const char* field : {"/apiGroups", "/resources", "/verbs", "/resourceNames", "/nonResourceURLs"}) {
          Json a = Member(got[i]["rules"][r], field), b = Member(rules[r], field);
          if (b.is_array() && b.empty()) b = Json();
          if (!(std::string(field) == "/verbs" && b.is_null())) {
            EXPECT_EQ(a, b) << key << " " << field;
          }
        }
      }
    }
  }
  EXPECT_EQ(Text(lifecycle, Json::json_pointer("/upgrade/replaces")), Text(c, Json::json_pointer("/spec/replaces")));

  // raw/ holds the bundle's files.
  for (const auto& f : files) {
    EXPECT_EQ(zztest::ReadFile(pkg / "raw" / f.relative), f.text) << f.relative;
  }
}

TEST_F(OperatorCorpus, EveryBundleConvertsOrIsRefusedForItsReason) {
  ZZ_REQUIRE_CORPUS();
  std::map<std::string, std::string> rejected;
  for (const auto& row : zztest::ReadTable(zztest::SourcePath("tests/operator-corpus/data/rejected.tsv"))) {
    ASSERT_EQ(row.fields.size(), 2u) << "line " << row.line;
    rejected[row.fields[0]] = row.fields[1];
  }
  int converted = 0;
  for (const auto& entry : fs::directory_iterator(zztest::CorpusPath() / "bundles")) {
    if (!entry.is_directory()) continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    zztest::TempDir dir;
    std::ostringstream out;
    const int status = cli::RunConvert({entry.path().string(), dir / "out.zip"}, cli::DefaultConvertSteps(), out,
                                       std::chrono::system_clock::now());
    if (auto it = rejected.find(name); it != rejected.end()) {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(out.str(), it->second);
      EXPECT_FALSE(fs::exists(dir / "out.zip"));
      continue;
    }
    ASSERT_EQ(status, 0) << out.str();
    EXPECT_EQ(out.str(), "Successfully converted original package to Talvo package!\n");
    // Only the archive is left beside it.
    EXPECT_EQ(zztest::ListTree(dir.path()), std::vector<std::string>{"out.zip"});
    ASSERT_TRUE(UnWrapArchivePackage(dir / "out.zip", dir / "unpacked").ok());
    CheckPackage(entry.path(), dir.path() / "unpacked" / "out");
    ++converted;
  }
  EXPECT_GT(converted, 0);
}

}  // namespace
}  // namespace zuziradi
