// The Helm handler: charts written from the cases of data/handler/*.txtar
// and converted, then what a user finds in the service package; the release
// resource and its definition; old-form packages; upgrade versions; charts
// that must be refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "codec/json_text.hpp"
#include "codec/yaml.hpp"
#include "helm/chart_fixtures.hpp"
#include "helm/loader.hpp"
#include "helm_package/handler.hpp"
#include "helm_package/release.hpp"
#include "model/fields.hpp"
#include "support/support.hpp"
#include "zuziradi/kube/intake.hpp"
#include "zuziradi/talvo_types.hpp"

namespace zuziradi::helm {
namespace {

namespace fs = std::filesystem;
using testing::ChartYaml;
using testing::WriteChart;

// Writes small Helm charts to temporary folders, runs them through the handler and checks the
// service package or the error text that comes back. RunCases takes charts and expected texts from
// a case file: WriteCaseFiles lays out the chart, ConvertToServicePack converts it, and the text
// helpers turn parts of the package into the form the want sections use. The ConvertedChart
// fixture converts one fixed chart before its tests, which read the result through pack(). The
// other tests build their own input, such as a raw package, a version map or a broken chart.
constexpr std::string_view kEscaped = " (escaped)";

// Writes the file sections of one case (all but "case" and "want ...")
// into dir; a name ending in " (escaped)" holds its content as escapes.
void WriteCaseFiles(const std::vector<zztest::Section>& sections, const fs::path& dir) {
  for (const zztest::Section& s : sections) {
    // The trailing space in "want " matters: a chart file called wants.yaml would still be
    // written, while "want meta" is held back so that an expectation does not become part of the
    // chart.
    if (s.name == "case" || s.name.starts_with("want ")) continue;
    if (s.name.ends_with(kEscaped)) {
      std::string body = s.body;
      // The newline that ends the section is dropped before unescaping, so the file ends where the
      // escapes do. A final newline in the file has to be spelled as an escape.
      if (body.ends_with('\n')) body.pop_back();
      // Cutting the ten characters of the suffix leaves the real path: "values.yaml (escaped)" has
      // 21 characters, so the first 11 remain.
      zztest::WriteFile(dir / s.name.substr(0, s.name.size() - kEscaped.size()), zztest::Unescape(body));
    } else {
      zztest::WriteFile(dir / s.name, s.body);
    }
  }
}

// The spec.values node of the definition that the lifecycle carries.
Json ValuesSchema(const ServicePackage& pack) {
  const List<std::string>& crds = pack.Lifecycle.Install.CustomResourceDefinitions;
  // A wrong count or unreadable YAML comes back as a JSON string, so the comparison in RunCases
  // fails and shows the reason in place of a schema, and crds[0] is not read from an empty list.
  if (crds.size() != 1) return Json("lifecycle holds " + std::to_string(crds.size()) + " definitions");
  auto crd = codec::ParseYaml(crds[0]);
  if (!crd.ok()) return Json(crd.error().message());
  return (*crd)["spec"]["versions"][0]["schema"]["openAPIV3Schema"]["properties"]["spec"]["properties"]["values"];
}

// Takes its argument by value so that sorting leaves the caller's JSON alone. A want section must
// therefore list its keys sorted, indent by two and end with a newline.
std::string Indented(Json value) {
  codec::SortKeys(value);
  return codec::WriteJson(value, 2) + "\n";
}

std::string MetaText(const ServicePackage& pack) {
  Json meta = codec::ToJsonValue(pack.Meta);
  // The provider list is dropped here, so a "want meta" section cannot check it;
  // OffersOneHelmReleaseResource compares it with the resource's metadata instead.
  meta.erase("serviceProviders");
  return Indented(std::move(meta));
}

std::string LogoText(const ServicePackage& pack) {
  // A logo equal to a default-built one counts as absent, which lets a case state that no logo was
  // picked.
  if (pack.Meta.Logo == Logo{}) return "none\n";
  return pack.Meta.Logo.MediaType + " " + pack.Meta.Logo.Data + "\n";
}

void RunCases(std::string_view file) {
  const auto cases = zztest::ReadCases(zztest::SourcePath("tests/helm_package/data") / file, "case");
  // Without this check a case file that yields no cases would pass, because the loop below would
  // not run at all.
  ASSERT_FALSE(cases.empty());
  for (const auto& sections : cases) {
    SCOPED_TRACE(sections.front().body);
    // A new folder per case keeps files of one chart out of the next. The chart sits one level
    // down, so that anything written next to it shows up in the listing at the end of the loop.
    zztest::TempDir dir;
    const fs::path chart = dir.path() / "chart";
    WriteCaseFiles(sections, chart);
    auto pack = Handler().ConvertToServicePack(chart.string());
    // ASSERT returns from RunCases, so a chart that does not convert also ends the run of the
    // cases after it; a mismatch in an EXPECT below lets them go on.
    ASSERT_TRUE(pack.ok()) << pack.error().message();
    // Each want section is optional: a case compares just the parts it names, and the rest of the
    // package goes unchecked.
    if (const std::string* want = zztest::Find(sections, "want meta")) {
      EXPECT_EQ(MetaText(*pack), *want);
    }
    if (const std::string* want = zztest::Find(sections, "want logo")) {
      EXPECT_EQ(LogoText(*pack), *want);
    }
    if (const std::string* want = zztest::Find(sections, "want values schema")) {
      EXPECT_EQ(Indented(ValuesSchema(*pack)), *want);
    }
    if (const std::string* want = zztest::Find(sections, "want example")) {
      ASSERT_EQ(pack->Resources.size(), 1u);
      // The example has no final newline but the section body does, so one is added before
      // comparing.
      EXPECT_EQ(pack->Resources[0].Meta.Example + "\n", *want);
    }
    // Nothing is left beside the chart folder: the raw archive's temporary
    // file is gone.
    for (const std::string& entry : zztest::ListTree(dir.path())) EXPECT_TRUE(entry.starts_with("chart/")) << entry;
  }
}

TEST(HelmHandler, ConvertsCharts) { RunCases("convert.txtar"); }
TEST(HelmHandler, TakesTheLogoWhoseContentMatchesItsName) { RunCases("logos.txtar"); }

// A chart folder "mysql" in a fresh folder, converted.
class ConvertedChart : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteChart(chart(), {{"Chart.yaml", "apiVersion: v2\nname: mysql\nversion: 8.8.3\ndescription: database\n"},
                         {"values.yaml", "auth:\n  user: root\n"},
                         {"templates/service.yaml", "kind: Service\n"}});
    auto pack = Handler().ConvertToServicePack(chart().string());
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests below do not run
    // against an empty pack_.
    ASSERT_TRUE(pack.ok()) << pack.error().message();
    pack_ = std::move(pack).value();
  }
  fs::path chart() const { return dir_.path() / "mysql"; }
  const ServicePackage& pack() const { return pack_; }

 private:
  zztest::TempDir dir_;
  ServicePackage pack_;
};

TEST_F(ConvertedChart, OffersOneHelmReleaseResource) {
  ASSERT_EQ(pack().Resources.size(), 1u);
  const Resource& resource = pack().Resources[0];
  const ResourceMeta& meta = resource.Meta;
  EXPECT_EQ(meta.Kind, "HelmRelease");
  EXPECT_EQ(meta.APIVersion, std::string(HelmReleaseGroup) + "/v1alpha1");
  EXPECT_FALSE(meta.ClusterScoped);
  EXPECT_EQ(meta.Role, "serviceEntity");
  EXPECT_TRUE(meta.Shareable);
  // Name and version both come from Chart.yaml, which SetUp writes as mysql and 8.8.3.
  EXPECT_EQ(meta.PackageRef, (PackageReference{"mysql", "8.8.3"}));
  EXPECT_EQ(meta.DisplayName, "mysql");
  EXPECT_EQ(meta.Description, "database");
  // The example is JSON indented by two per level: values is at four spaces, auth at six and user
  // at eight, which places the chart's defaults under spec.values.
  EXPECT_TRUE(meta.Example.find("\"values\": {\n      \"auth\": {\n        \"user\": \"root\"") != std::string::npos)
      << meta.Example;
  ASSERT_TRUE(resource.Validation);
  const kube::JSONSchemaProps* spec = resource.Validation->Properties.find("spec");
  ASSERT_NE(spec, nullptr);
  const kube::JSONSchemaProps* values = spec->Properties.find("values");
  ASSERT_NE(values, nullptr);
  ASSERT_NE(values->Properties.find("auth"), nullptr);
  // The chart ships no schema of its own; the type follows from values.yaml, where auth is a map.
  EXPECT_EQ(values->Properties.find("auth")->Type, "object");
  ASSERT_EQ(pack().Meta.ServiceProviders.size(), 1u);
  EXPECT_EQ(pack().Meta.ServiceProviders[0], meta);
}

TEST_F(ConvertedChart, LifecycleCarriesTheDefinitionAlone) {
  const InstallDependency& install = pack().Lifecycle.Install;
  ASSERT_EQ(install.CustomResourceDefinitions.size(), 1u);
  const std::string& text = install.CustomResourceDefinitions[0];
  // Compares the opening as exact text, so the order of the keys, the null creationTimestamp and
  // the JSONPath spelling are all pinned.
  EXPECT_TRUE(
      text.starts_with("apiVersion: apiextensions.k8s.io/v1\nkind: CustomResourceDefinition\nmetadata:\n"
                       "  creationTimestamp: null\n  name: helmreleases." +
                       std::string(HelmReleaseGroup) +
                       "\nspec:\n  additionalPrinterColumns:\n"
                       "  - JSONPath: .spec.releaseName\n"))
      << text;
  // The status block is expected at the end even though its names and lists are empty.
  EXPECT_TRUE(
      text.ends_with("status:\n  acceptedNames:\n    kind: \"\"\n    plural: \"\"\n  conditions: []\n"
                     "  storedVersions: []\n"))
      << text;
  EXPECT_TRUE(install.StrategyName.empty());
  EXPECT_TRUE(install.DeploymentSpecs.empty());
  EXPECT_TRUE(install.Permissions.empty());
  EXPECT_TRUE(install.ClusterPermissions.empty());
  EXPECT_EQ(pack().Lifecycle.Upgrade, UpgradeDependency{});

  // The written definition reads back through the CRD intake.
  auto internal = IntakeCRD(text);
  ASSERT_TRUE(internal.ok()) << internal.error().message();
  EXPECT_EQ(internal->Group, HelmReleaseGroup);
  EXPECT_EQ(internal->Kind, "HelmRelease");
  EXPECT_EQ(internal->Plural, "helmreleases");
  EXPECT_FALSE(internal->ClusterScoped);
}

TEST_F(ConvertedChart, RawHoldsTheChartFolder) {
  auto files = LoadArchiveFiles(pack().Raw.data());
  ASSERT_TRUE(files.ok()) << files.error().message();
  // The paths are relative to the chart root, without the folder name mysql in front.
  EXPECT_EQ(testing::Names(*files), "Chart.yaml, templates/service.yaml, values.yaml");
  auto chart = LoadArchive(pack().Raw.data());
  ASSERT_TRUE(chart.ok()) << chart.error().message();
  EXPECT_EQ(chart->metadata.Name, "mysql");
}

TEST_F(ConvertedChart, RebuildsAnOldFormPackageFromItsRaw) {
  // Not in the old form: returned as it is.
  ServicePackage current = pack();
  auto same = Handler().RawConvertToServicePack(current);
  ASSERT_TRUE(same.ok());
  // Compares pointers: the result refers to the caller's own package, which therefore has to
  // outlive it.
  EXPECT_EQ(*same, &current);
  EXPECT_EQ(current, pack());

  // The old form: one resource of a kind that holds "HelmRelease".
  ServicePackage old;
  // Raw comes from the fixture's fresh conversion, so whatever is rebuilt from it can be compared
  // with pack() field by field.
  old.Raw = pack().Raw;
  old.Meta.Name = "mysql";
  ResourceMeta provider;
  provider.Kind = "MysqlHelmRelease";
  provider.APIVersion = "old.example.com/v1";
  // This differs from the "mysql" a fresh conversion gives, so the checks below can tell a
  // preserved display name from a regenerated one.
  provider.DisplayName = "kept";
  old.Meta.ServiceProviders = List<ResourceMeta>{provider};
  Resource resource;
  resource.Meta = provider;
  old.Resources = List<Resource>{resource};
  // These stale entries are filled in so that the null checks after the rebuild show that they
  // were cleared.
  old.Lifecycle.Install.DeploymentSpecs = List<StrategyDeploymentSpec>{StrategyDeploymentSpec{}};
  old.Lifecycle.Install.Permissions = List<StrategyPermissions>{StrategyPermissions{}};
  old.Lifecycle.Install.CustomResourceDefinitions = List<std::string>{"old"};

  auto rebuilt = Handler().RawConvertToServicePack(old);
  ASSERT_TRUE(rebuilt.ok()) << rebuilt.error().message();
  EXPECT_EQ(*rebuilt, &old);
  EXPECT_EQ(old.Raw, pack().Raw);
  const ResourceMeta& fresh = pack().Resources[0].Meta;
  EXPECT_EQ(old.Meta.ServiceProviders[0].Kind, "HelmRelease");
  EXPECT_EQ(old.Meta.ServiceProviders[0].APIVersion, fresh.APIVersion);
  EXPECT_EQ(old.Meta.ServiceProviders[0].Example, fresh.Example);
  EXPECT_EQ(old.Meta.ServiceProviders[0].DisplayName, "kept");
  // The list must be null, not merely empty; isNull tells the two apart.
  EXPECT_TRUE(old.Lifecycle.Install.DeploymentSpecs.isNull());
  EXPECT_TRUE(old.Lifecycle.Install.Permissions.isNull());
  EXPECT_TRUE(old.Lifecycle.Install.ClusterPermissions.isNull());
  EXPECT_EQ(old.Lifecycle.Install.CustomResourceDefinitions, pack().Lifecycle.Install.CustomResourceDefinitions);
  EXPECT_EQ(old.Resources[0].Meta.Kind, "HelmRelease");
  EXPECT_EQ(old.Resources[0].Meta.Example, fresh.Example);
  EXPECT_EQ(old.Resources[0].Validation, pack().Resources[0].Validation);
  EXPECT_EQ(old.Resources[0].Meta.DisplayName, "kept");
}

TEST(HelmHandler, RefusesRawThatIsNoChartArchive) {
  ServicePackage old;
  Resource resource;
  // The kind has to contain HelmRelease without being equal to it, as in the rebuild test above,
  // so that the handler tries to read Raw at all.
  resource.Meta.Kind = "XHelmRelease";
  old.Resources = List<Resource>{resource};
  old.Raw = Bytes(std::string("not gzip"));
  auto rebuilt = Handler().RawConvertToServicePack(old);
  ASSERT_FALSE(rebuilt.ok());
  // Only the prefix is compared, since the rest of the message comes from the archive loader.
  EXPECT_TRUE(rebuilt.error().message().starts_with("error loading charts raw: ")) << rebuilt.error().message();
}

TEST(HelmHandler, OffersEveryOtherVersionInTextOrder) {
  // The mapped texts have no influence: 1.9.0 is offered further down although its text is not
  // JSON. In text order 1.10.0 comes before 1.9.0, because '1' sorts before '9' at the third
  // character.
  const std::map<std::string, std::string> versions = {{"1.10.0", ""}, {"1.9.0", "not json"}, {"2.0.0", "{}"}};
  auto offered = Handler().DesireAvailableVersionsToUpgrade("1.9.0", versions);
  ASSERT_TRUE(offered.ok());
  EXPECT_EQ(*offered, (std::vector<std::string>{"1.10.0", "2.0.0"}));
  offered = Handler().DesireAvailableVersionsToUpgrade("v9", versions);
  ASSERT_TRUE(offered.ok());
  // "v9" equals none of the keys, so nothing is left out. The current version is matched by its
  // exact text, not by comparing version numbers.
  EXPECT_EQ(*offered, (std::vector<std::string>{"1.10.0", "1.9.0", "2.0.0"}));
  offered = Handler().DesireAvailableVersionsToUpgrade("1.0.0", {});
  ASSERT_TRUE(offered.ok());
  EXPECT_TRUE(offered->empty());
}

// The first character is upper-cased as a character: a byte-wise rule
// would turn a multi-byte first letter into two wrong characters.
TEST(HelmHandler, DisplayNameUpperCasesTheFirstCharacter) {
  EXPECT_EQ(packageDisplayName("mysql"), "Mysql");
  EXPECT_EQ(toUpperCase("m"), "M");
  // Just the first character changes; the capital after the dash stays as it was.
  EXPECT_EQ(toUpperCase("my-Chart"), "My-Chart");
  EXPECT_EQ(toUpperCase("9lives"), "9lives");
  EXPECT_EQ(toUpperCase(""), "");
  // In UTF-8 the two letters differ in their second byte alone, A9 against 89, so both bytes must
  // be read together to find the capital.
  EXPECT_EQ(toUpperCase("\xC3\xA9lan"), "\xC3\x89lan");  // élan, Élan
}

// A parent entry named like a sub-chart that is no map is replaced by the
// sub-chart's values (a chart loaded without linting, as from Raw).
TEST(HelmHandler, SubChartValuesReplaceAParentEntryThatIsNoMap) {
  zztest::TempDir dir;
  WriteChart(dir.path(), {{"Chart.yaml", ChartYaml("shop")},
                          {"charts/redis/Chart.yaml", ChartYaml("redis")},
                          {"charts/redis/values.yaml", "port: 6379\n"}});
  auto chart = LoadChart(dir.str());
  ASSERT_TRUE(chart.ok()) << chart.error().message();
  Json values = Json::object();
  values["redis"] = "a text";
  // Changes values in place: the text under redis gives way to the map from the sub-chart's
  // values.yaml.
  constructValues(*chart, values);
  EXPECT_EQ(codec::WriteJson(values), R"({"redis":{"port":6379}})");
}

// What a chart that cannot be read or linted gives; links out of the chart
// folder are refused before anything reads through them.
TEST(HelmHandler, RefusesChartsItCannotUse) {
  zztest::TempDir dir;
  const fs::path outside = dir.path() / "secret.txt";
  zztest::WriteFile(outside, "secret\n");

  const fs::path broken = dir.path() / "broken";
  // The chart has no values, so x is missing and looking up y below it fails when the template is
  // linted.
  WriteChart(broken, {{"Chart.yaml", ChartYaml("broken")}, {"templates/a.yaml", "{{ .Values.x.y.z }}\n"}});
  auto result = Handler().ConvertToServicePack(broken.string());
  ASSERT_FALSE(result.ok());
  const std::string message = result.error().message();
  // Each finding is written after a semicolon, which is why the details open with ";[" and the
  // template error is searched for as ";[ERROR]".
  EXPECT_TRUE(message.starts_with("invalid package format, details: ;[")) << message;
  EXPECT_TRUE(message.find(";[ERROR] templates/") != std::string::npos) << message;
  EXPECT_TRUE(message.ends_with("\nRun `helm(v3.4+) lint` command to fix package before uploading")) << message;

  const fs::path linked = dir.path() / "linked";
  WriteChart(linked, {{"Chart.yaml", ChartYaml("linked")}});
  fs::create_symlink(outside, linked / "values.yaml");
  result = Handler().ConvertToServicePack(linked.string());
  ASSERT_FALSE(result.ok());
  // The message names the resolved target, so the expected path goes through canonical too; the
  // temporary folder may itself lie behind a link.
  EXPECT_EQ(result.error().message(), "error loading charts: symbolic link values.yaml resolves to " +
                                          fs::canonical(outside).string() + ", outside the chart folder");

  const fs::path folderLink = dir.path() / "folder-link";
  WriteChart(folderLink, {{"Chart.yaml", ChartYaml("folder-link")}});
  // The link points at the parent of the chart, so following it would lead back into the chart and
  // round again.
  fs::create_directory_symlink(dir.path(), folderLink / "templates");
  result = Handler().ConvertToServicePack(folderLink.string());
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().message().starts_with("error loading charts: symbolic link templates resolves to "))
      << result.error().message();

  // A link that stays inside the chart is followed, as Helm does.
  const fs::path inside = dir.path() / "inside";
  WriteChart(inside, {{"Chart.yaml", ChartYaml("inside")}, {"defaults.yaml", "a: 1\n"}});
  // The target is relative and resolves against the folder that holds the link, so it stays inside
  // the chart.
  fs::create_symlink("defaults.yaml", inside / "values.yaml");
  result = Handler().ConvertToServicePack(inside.string());
  ASSERT_TRUE(result.ok()) << result.error().message();
  EXPECT_NE(result->Resources[0].Meta.Example.find("\"a\": 1"), std::string::npos);

  result = Handler().ConvertToServicePack((dir.path() / "missing").string());
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().message().starts_with("invalid package format, details: ;")) << result.error().message();

  // Nothing was written beside the chart folders.
  for (const std::string& entry : zztest::ListTree(dir.path())) EXPECT_EQ(entry.find("temp-"), std::string::npos);
}

// Hostile values: nesting deep enough to exhaust the stack of the schema and
// YAML writers is refused; an alias bomb is refused by the YAML reader.
// Values within the values depth limit whose schema, below the CRD's own
// levels, nests deeper than a CRD schema may.
TEST(HelmHandler, RefusesValuesWhoseSchemaNestsTooDeep) {
  zztest::TempDir dir;
  std::string values;
  // Line i is indented by i spaces, so each k lies inside the one before. With the last line that
  // makes 1000 nested maps around the number 1.
  for (int i = 0; i < 999; ++i) values += std::string(i, ' ') + "k:\n";
  values += std::string(999, ' ') + "k: 1\n";
  const fs::path deep = dir.path() / "deep";
  WriteChart(deep, {{"Chart.yaml", ChartYaml("deep")}, {"values.yaml", values}});
  auto result = Handler().ConvertToServicePack(deep.string());
  ASSERT_FALSE(result.ok());
  // This text is about the schema, unlike the one for values in RefusesHostileValues, so it shows
  // which of the two limits was hit.
  EXPECT_EQ(result.error().message(), "schema nests more than 1000 levels deep");
}

TEST(HelmHandler, RefusesHostileValues) {
  zztest::TempDir dir;
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "[";
  for (int i = 0; i < 5000; ++i) deep += "]";
  const fs::path nested = dir.path() / "nested";
  WriteChart(nested, {{"Chart.yaml", ChartYaml("nested")}, {"values.yaml", "a: " + deep + "\n"}});
  auto result = Handler().ConvertToServicePack(nested.string());
  ASSERT_FALSE(result.ok());
  // The linter may refuse it first; either way it ends as an error.
  const std::string message = result.error().message();
  EXPECT_TRUE(message == "values of chart nested nest deeper than 1000 levels" ||
              message.starts_with("invalid package format, details: "))
      << message;

  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  // Ten lines, b to k, each hold ten aliases to the line before. As a has 10 items, b stands for
  // 100 and k for 10 to the 11th, from a file of about 500 bytes.
  for (char c = 'b'; c <= 'k'; ++c) {
    const char prev = static_cast<char>(c - 1);
    // Starting from a std::string makes each + a concatenation; a char added to a literal would
    // move a pointer instead.
    bomb += std::string(1, c) + ": &" + c + " [*" + prev + ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev +
            ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev + "]\n";
  }
  const fs::path aliases = dir.path() / "aliases";
  WriteChart(aliases, {{"Chart.yaml", ChartYaml("aliases")}, {"values.yaml", bomb}});
  result = Handler().ConvertToServicePack(aliases.string());
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().message().find("excessive aliasing"), std::string::npos) << result.error().message();
}

}  // namespace
}  // namespace zuziradi::helm
