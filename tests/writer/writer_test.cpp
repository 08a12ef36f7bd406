// The Talvo package writer on service packages built in code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "codec/yaml.hpp"
#include "support/support.hpp"
#include "writer/writer.hpp"
#include "zuziradi/archive.hpp"

namespace zuziradi {
namespace {

namespace fs = std::filesystem;

using zztest::TempDir;

// Runs each test inside a fresh working directory, where the writer puts its
// temporary archive, and a fresh output folder.
class WriterTest : public testing::Test {
 protected:
  // Fixes the umask so that the mode checks do not depend on the user's shell: 022 takes nothing
  // from 0750 or 0600. The old working directory is saved before the change, because TearDown has
  // to return to it.
  void SetUp() override {
    ::umask(022);
    previous_ = fs::current_path();
    fs::current_path(cwd_.path());
  }
  // Runs before the members are destroyed, so the process has left cwd_ by the time that folder's
  // object goes away.
  void TearDown() override { fs::current_path(previous_); }

  // A path below the temporary folder that does not exist yet, so the writer has to create it.
  // Tests that need existing content put it there first.
  std::string out() const { return out_ / "pkg"; }

  TempDir cwd_;
  TempDir out_;
  fs::path previous_;
};

std::string readFile(const fs::path& p) { return zztest::ReadFile(p); }
void writeFile(const fs::path& p, std::string_view text) { zztest::WriteFile(p, text); }

// Reads the entry itself, not the target of a link. The struct starts zeroed, so a path that
// cannot be read gives mode 0 and fails the comparison. The mask drops the file type bits and
// keeps the permissions.
mode_t modeOf(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// Goes from YAML to a JSON tree to the struct, so a syntax error and a field of the wrong type
// both come back as the error of the Result.
Result<CustomServiceDefinition> readCSD(const fs::path& p) {
  auto dom = codec::ParseYaml(readFile(p));
  if (!dom.ok()) return dom.error();
  return codec::FromJsonValue<CustomServiceDefinition>(*dom);
}

// The object's name is built as plural.group, for example "backups.example.com", and that name is
// what the CSD refers to. The text ends with a line break, so a test can append a further YAML
// document to it.
std::string crdText(std::string_view kind, std::string_view plural, std::string_view group,
                    std::string_view version = "v1") {
  return "apiVersion: apiextensions.k8s.io/" + std::string(version) +
         "\nkind: CustomResourceDefinition\nmetadata:\n  name: " + std::string(plural) + "." + std::string(group) +
         "\nspec:\n  group: " + std::string(group) + "\n  names:\n    kind: " + std::string(kind) +
         "\n    plural: " + std::string(plural) + "\n";
}

// The kind is what ties a resource to a CRD: a CSD is written when the CRD text names the same
// kind. The other fields stay empty.
Resource resourceOfKind(std::string kind, std::string apiVersion = "example.com/v1") {
  Resource r;
  r.Meta.Kind = std::move(kind);
  r.Meta.APIVersion = std::move(apiVersion);
  return r;
}

// The kind selects the name of the vendor file, and the example becomes its content.
ResourceMeta capability(std::string kind, std::string example) {
  ResourceMeta m;
  m.Kind = std::move(kind);
  m.APIVersion = "capability.io/v1";
  m.Example = std::move(example);
  return m;
}

// The package name ends up as "service" in the CSD, and the example becomes the content of the
// numbered vendor file.
Resource dependency(std::string kind, std::string package, std::string example) {
  Resource r = resourceOfKind(std::move(kind), "dep.io/v1");
  r.Meta.PackageRef = PackageReference{std::move(package), "1.0.0"};
  r.Meta.Example = std::move(example);
  return r;
}

// The Backup resource with one of everything the CSD carries.
Resource fullBackup() {
  Resource r = resourceOfKind("Backup");
  r.Meta.DisplayName = "Backup";
  r.Meta.Description = "Backs up <data> & more";
  r.Meta.Role = "serviceEntity";
  r.Meta.Shareable = true;
  // The expected CSD has no line for this, nor for the resource's own package reference and
  // validation below. They are set so that the comparison shows they are left out.
  r.Meta.ClusterScoped = true;
  r.Meta.Example = "apiVersion: example.com/v1\nkind: Backup\n";
  r.Meta.PackageRef = PackageReference{"self", "1"};
  ResourceMeta log = capability("LogConfig", "log: 1\n");
  log.APIVersion = "log.io/v1";
  r.CapabilityRef.push_back(log);
  Resource db = dependency("Db", "mysql", "db: x\n");
  db.Meta.APIVersion = "db.io/v1";
  r.ServiceEntityRef.push_back(db);
  r.ServiceEntries.push_back(
      {"web", "http", "http://x:80", CredentialReference{"s", "basic", List<std::string>{"user", "password"}}});
  r.OwnedResources.push_back({"Deployment", "apps/v1"});
  Descriptor size;
  size.Path = "size";
  size.DisplayName = "Size";
  size.XDescriptors = List<std::string>{"urn:a"};
  size.Value.set(Json(3));
  r.SpecDescriptors.push_back(size);
  // With just the path set, the descriptor must come out as a single "path" line, without empty
  // fields.
  r.StatusDescriptors.emplace_back().Path = "phase";
  r.Validation.emplace().Type = "object";
  r.VersionDefinition = VersionDefinition{"d", List<std::string>{"t1"}, "p", "m"};
  return r;
}

// Compared byte for byte, so key order counts: keys are sorted with capitals first, which puts
// DefaultPath before apiVersion. An owned resource shows its API version under "version" and an
// empty name. The name dependency_file_2_1 fits only while the Backup resource is the second one
// in its package.
constexpr const char* kFullBackupCSD = R"(apiVersion: package.talvo.io/v1beta1
kind: CustomServiceDefinition
metadata:
  name: backup-csd
spec:
  CRDRef:
    apiVersion: apiextensions.k8s.io/v1
    kind: CustomResourceDefinition
    metadata:
      name: backups.example.com
  capabilityRequirements:
  - DefaultPath: vendor/log_config.yaml
    apiVersion: log.io/v1
    kind: LogConfig
  defaultConfiguration: |
    apiVersion: example.com/v1
    kind: Backup
  description: Backs up <data> & more
  descriptors:
    spec:
    - displayName: Size
      path: size
      value: 3
      x-descriptors:
      - urn:a
    status:
    - path: phase
  displayName: Backup
  ownedResources:
  - kind: Deployment
    name: ""
    version: apps/v1
  role: serviceEntity
  serviceEntityDependencies:
  - DefaultPath: vendor/dependency_file_2_1
    apiVersion: db.io/v1
    kind: Db
    service: mysql
  serviceEntries:
  - credential:
      keys:
      - user
      - password
      secretName: s
      type: basic
    endpoint: http://x:80
    entryName: web
    entryType: http
  shareable: true
  versionDefinition:
    description: d
    mode: m
    path: p
    tags:
    - t1
)";

TEST(Constants, GroupsAreDnsNames) {
  EXPECT_EQ(PackageApiGroup, "package.talvo.io");
  EXPECT_EQ(HelmReleaseGroup, "helm.talvo.io");
}

TEST_F(WriterTest, ScaffoldOfCreate) {
  ServicePackage scaffold;
  // The resource has an empty kind and the CRD text names none, so the two match. The empty kind
  // then leaves the file names "_crd.yaml" and "_csd.yaml" and the object name "-csd".
  scaffold.Resources.push_back(Resource{});
  scaffold.Lifecycle.Install.CustomResourceDefinitions.push_back("apiVersion:");
  ASSERT_TRUE(ConvertServicePackToTalvoPackage(scaffold, out()).ok());

  EXPECT_EQ(zztest::ListTree(out()), (std::vector<std::string>{"lifecycle.yaml", "manifests/", "manifests/_crd.yaml",
                                                   "manifests/_csd.yaml", "manifests/vendor/", "metadata.yaml"}));
  EXPECT_EQ(readFile(out() + "/metadata.yaml"),
            "alias: \"\"\nappVersion: \"\"\nlogo: {}\nname: \"\"\nprovider: {}\nversion: \"\"\n");
  // The CRD texts do not appear in this file, as they have files of their own. The empty
  // deployments are written as null rather than left out.
  EXPECT_EQ(readFile(out() + "/lifecycle.yaml"), "install:\n  deployments: null\n  strategy: \"\"\nupgrade: {}\n");
  EXPECT_EQ(readFile(out() + "/manifests/_crd.yaml"), "apiVersion:");
  EXPECT_EQ(readFile(out() + "/manifests/_csd.yaml"),
            "apiVersion: package.talvo.io/v1beta1\nkind: CustomServiceDefinition\nmetadata:\n  name: -csd\n"
            "spec:\n  CRDRef:\n    metadata:\n      name: \"\"\n  descriptors: {}\n");
  // A package without a raw archive must leave nothing in the working directory either.
  EXPECT_TRUE(fs::is_empty(cwd_.path()));
}

TEST_F(WriterTest, ModesOfFoldersAndFiles) {
  ServicePackage scaffold;
  scaffold.Resources.push_back(Resource{});
  scaffold.Lifecycle.Install.CustomResourceDefinitions.push_back("apiVersion:");
  ASSERT_TRUE(ConvertServicePackToTalvoPackage(scaffold, out()).ok());
  // The empty string stands for the package folder itself.
  for (const char* folder : {"", "/manifests", "/manifests/vendor"}) EXPECT_EQ(modeOf(out() + folder), 0750u) << folder;
  for (const char* file : {"/metadata.yaml", "/lifecycle.yaml", "/manifests/_crd.yaml", "/manifests/_csd.yaml"}) {
    EXPECT_EQ(modeOf(out() + file), 0600u) << file;
  }
}

TEST_F(WriterTest, FullResourceCSDAndVendorFiles) {
  ServicePackage pack;
  // Put first for two reasons: it makes Backup resource number 2, which the vendor file name
  // depends on, and it has no CRD, so it must not disturb the result.
  pack.Resources.push_back(resourceOfKind("Other"));
  pack.Resources.push_back(fullBackup());
  const std::string crd = crdText("Backup", "backups", "example.com");
  pack.Lifecycle.Install.CustomResourceDefinitions.push_back(crd);
  ASSERT_TRUE(ConvertServicePackToTalvoPackage(pack, out()).ok());

  // The CRD is written exactly as given, not parsed and printed again.
  EXPECT_EQ(readFile(out() + "/manifests/backup_crd.yaml"), crd);
  EXPECT_EQ(readFile(out() + "/manifests/backup_csd.yaml"), kFullBackupCSD);
  EXPECT_EQ(readFile(out() + "/manifests/vendor/log_config.yaml"), "log: 1\n");
  EXPECT_EQ(readFile(out() + "/manifests/vendor/dependency_file_2_1"), "db: x\n");
  EXPECT_EQ(modeOf(out() + "/manifests/vendor/dependency_file_2_1"), 0600u);
}

TEST_F(WriterTest, CapabilityKindsNameTheirVendorFiles) {
  Resource r = resourceOfKind("Db");
  r.CapabilityRef.push_back(capability("MonitorConfig", "monitor"));
  r.CapabilityRef.push_back(capability("AlarmConfig", "alarm"));
  r.CapabilityRef.push_back(capability("LogConfig", "log"));
  ServicePackage pack;
  pack.Resources.push_back(r);
  pack.Lifecycle.Install.CustomResourceDefinitions.push_back(crdText("Db", "dbs", "example.com"));
  ASSERT_TRUE(ConvertServicePackToTalvoPackage(pack, out()).ok());

  const struct {
    const char* file;
    // In the order of the references above: the CSD must list its requirements in that order, so
    // index k serves for the file, the requirement and the reference alike.
    const char* content;
  } files[] = {{"monitor_config.yaml", "monitor"}, {"alarm_config.yaml", "alarm"}, {"log_config.yaml", "log"}};
  auto csd = readCSD(out() + "/manifests/db_csd.yaml");
  ASSERT_TRUE(csd.ok()) << csd.error().message();
  ASSERT_EQ(csd->Spec.CapabilityRequirements.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(readFile(out() + "/manifests/vendor/" + files[k].file), files[k].content);
    EXPECT_EQ(csd->Spec.CapabilityRequirements[k].DefaultPath, std::string("vendor/") + files[k].file);
    EXPECT_EQ(csd->Spec.CapabilityRequirements[k].Kind, r.CapabilityRef[k].Kind);
    EXPECT_EQ(csd->Spec.CapabilityRequirements[k].APIVersion, "capability.io/v1");
  }
}

TEST_F(WriterTest, CapabilityOfUnknownKindFails) {
  Resource r = resourceOfKind("Db");
  // TraceConfig has no vendor file name, unlike the three kinds of the test before. The path is
  // then the vendor folder itself, and opening a folder for writing fails, which gives the message
  // below.
  r.CapabilityRef.push_back(capability("TraceConfig", "trace"));
  ServicePackage pack;
  pack.Resources.push_back(r);
  pack.Lifecycle.Install.CustomResourceDefinitions.push_back(crdText("Db", "dbs", "example.com"));
  auto status = ConvertServicePackToTalvoPackage(pack, out());
  ASSERT_FALSE(status.ok());
  const std::string vendor = out() + "/manifests/vendor";
  EXPECT_EQ(status.error().message(), "error constructing from Resource: unable to write data into file " + vendor +
                                          ": open " + vendor + ": is a directory");
  // The vendor files come before the CSD and the lifecycle file, so a failure there leaves both
  // unwritten.
  EXPECT_FALSE(fs::exists(out() + "/manifests/db_csd.yaml"));
  EXPECT_FALSE(fs::exists(out() + "/lifecycle.yaml"));
}

TEST_F(WriterTest, ServiceEntityDependenciesAreNumberedByResourceAndReference) {
  Resource first = resourceOfKind("First");
  first.ServiceEntityRef.push_back(dependency("Cache", "redis", "cache"));
  Resource second = resourceOfKind("Second");
  second.ServiceEntityRef.push_back(dependency("Db", "mysql", "db"));
  second.ServiceEntityRef.push_back(dependency("Queue", "kafka", "queue"));
  ServicePackage pack;
  pack.Resources = List<Resource>{first, second};
  // The CRD of the second resource comes first: numbering follows the resources.
  pack.Lifecycle.Install.CustomResourceDefinitions = List<std::string>{
      crdText("Second", "seconds", "example.com"), crdText("First", "firsts", "example.com")};
  ASSERT_TRUE(ConvertServicePackToTalvoPackage(pack, out()).ok());

  // The first number is the position of the resource and the second that of the reference, both
  // counted from 1. Second is resource 2, so its two references give 2_1 and 2_2.
  EXPECT_EQ(zztest::ListTree(out() + "/manifests/vendor"),
            (std::vector<std::string>{"dependency_file_1_1", "dependency_file_2_1", "dependency_file_2_2"}));
  EXPECT_EQ(readFile(out() + "/manifests/vendor/dependency_file_2_2"), "queue");
  auto csd = readCSD(out() + "/manifests/second_csd.yaml");
  ASSERT_TRUE(csd.ok()) << csd.error().message();
  ASSERT_EQ(csd->Spec.ServiceEntityDependencies.size(), 2u);
  // Index 1 is the second reference, hence the path ending in 2_2.
  const auto& dep = csd->Spec.ServiceEntityDependencies[1];
  EXPECT_EQ(dep.Kind, "Queue");
  EXPECT_EQ(dep.APIVersion, "dep.io/v1");
  EXPECT_EQ(dep.DefaultPath, "vendor/dependency_file_2_2");
  EXPECT_EQ(dep.Service, "kafka");
}

TEST_F(WriterTest, ServiceEntityReferenceWithoutPackageOrResourceFails) {
  // Two ways for a reference to be incomplete: a resource without a package reference, and an
  // empty Box that holds no resource. The second message names no kind, since there is nothing to
  // read it from.
  const struct {
    Box<Resource> ref;
    std::string message;
  } cases[] = {
      {resourceOfKind("Db"),
       "error constructing from Resource: service entity reference 1 of resource 1 (kind Db) has no package reference"},
      {Box<Resource>(), "error constructing from Resource: service entity reference 1 of resource 1 refers to no resource"},
  };
  for (const auto& c : cases) {
    Resource r = resourceOfKind("App");
    r.ServiceEntityRef.push_back(c.ref);
    ServicePackage pack;
    pack.Resources.push_back(r);
    pack.Lifecycle.Install.CustomResourceDefinitions.push_back(crdText("App", "apps", "example.com"));
    // Both cases write to the same folder, so the second runs over what the first one left behind.
    auto status = ConvertServicePackToTalvoPackage(pack, out());
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), c.message);
  }
}

TEST_F(WriterTest, OwnedResourcesAndEmptyLists) {
  Resource r = resourceOfKind("App");
  r.OwnedResources.push_back({"Deployment", "apps/v1"});
  r.OwnedResources.push_back({"Service", "v1"});
  // Calls the builder directly, so no files are involved. The empty GVKAndName leaves just the
  // empty name under CRDRef.
  CustomServiceDefinitionSpec spec = writer::constructCSDSpec(GVKAndName{}, r);
  Json json = codec::ToJsonValue(spec);
  // Lists without entries have no key, while "descriptors" stays as an empty object. The keys are
  // not in alphabetical order here, unlike in the written YAML.
  EXPECT_EQ(json.dump(),
            R"({"CRDRef":{"metadata":{"name":""}},"ownedResources":[{"kind":"Deployment","name":"","version":"apps/v1"},)"
            R"({"kind":"Service","name":"","version":"v1"}],"descriptors":{}})");
}

TEST_F(WriterTest, SeveralCRDsMixedCaseKindsAndJson) {
  ServicePackage pack;
  // Kinds are compared with their case, but file names use the lower-case form: MySQLCluster gives
  // mysqlcluster_crd.yaml and mysqlcluster_csd.yaml.
  pack.Resources.push_back(resourceOfKind("MySQLCluster"));
  pack.Resources.push_back(resourceOfKind("mysqlbackup"));  // differs from MySQLBackup in case: no CSD
  pack.Resources.push_back(resourceOfKind("Unmatched"));
  const std::string jsonCRD =
      R"({"apiVersion":"apiextensions.k8s.io/v1beta1","kind":"CustomResourceDefinition",)"
      R"("metadata":{"name":"mysqlbackups.db.io"},"spec":{"names":{"kind":"MySQLBackup"}}})";
  pack.Lifecycle.Install.CustomResourceDefinitions =
      List<std::string>{crdText("MySQLCluster", "mysqlclusters", "db.io", "v1beta1") + "---\nkind: Other\n", jsonCRD};
  ASSERT_TRUE(ConvertServicePackToTalvoPackage(pack, out()).ok());

  // The MySQLBackup CRD has its file but no CSD, because no resource has exactly that kind.
  EXPECT_EQ(zztest::ListTree(out() + "/manifests"),
            (std::vector<std::string>{"mysqlbackup_crd.yaml", "mysqlcluster_crd.yaml", "mysqlcluster_csd.yaml", "vendor/"}));
  // JSON given as a CRD stays JSON, although the file name ends in .yaml.
  EXPECT_EQ(readFile(out() + "/manifests/mysqlbackup_crd.yaml"), jsonCRD);
  auto csd = readCSD(out() + "/manifests/mysqlcluster_csd.yaml");
  ASSERT_TRUE(csd.ok()) << csd.error().message();
  EXPECT_EQ(csd->Metadata.Name, "mysqlcluster-csd");
  EXPECT_EQ(csd->Spec.CRDRef.Kind, "CustomResourceDefinition");
  EXPECT_EQ(csd->Spec.CRDRef.APIVersion, "apiextensions.k8s.io/v1beta1");
  EXPECT_EQ(csd->Spec.CRDRef.Metadata.Name, "mysqlclusters.db.io");
}

TEST_F(WriterTest, SameKindTwiceLastCSDRemains) {
  Resource a = resourceOfKind("App");
  a.Meta.DisplayName = "first";
  Resource b = resourceOfKind("App");
  b.Meta.DisplayName = "second";
  ServicePackage pack;
  // Both resources match the one CRD and so write the same app_csd.yaml. They are taken in list
  // order, which makes the second the one that stays.
  pack.Resources = List<Resource>{a, b};
  pack.Lifecycle.Install.CustomResourceDefinitions.push_back(crdText("App", "apps", "example.com"));
  ASSERT_TRUE(ConvertServicePackToTalvoPackage(pack, out()).ok());
  auto csd = readCSD(out() + "/manifests/app_csd.yaml");
  ASSERT_TRUE(csd.ok());
  EXPECT_EQ(csd->Spec.DisplayName, "second");
}

TEST_F(WriterTest, InvalidCRDTexts) {
  const std::string prefix = "servicePackage.Lifecycle.Install.CustomResourceDefinitions is invalid: ";
  // An empty text, a list, a plain scalar, a kind that is not a string, and a kind with a slash.
  // The last is valid YAML, but the kind becomes part of a file name, where "a/b" would point into
  // a subfolder.
  for (std::string text : {std::string(""), std::string("- a\n- b\n"), std::string("just text"),
                           std::string("{\"kind\": 3}"), std::string("spec:\n  names:\n    kind: a/b\n")}) {
    ServicePackage pack;
    pack.Lifecycle.Install.CustomResourceDefinitions.push_back(text);
    auto status = ConvertServicePackToTalvoPackage(pack, out());
    ASSERT_FALSE(status.ok()) << text;
    // A search that may match at position 0 only, which makes it a test for the prefix. The rest
    // of the message differs from text to text.
    EXPECT_EQ(status.error().message().rfind(prefix, 0), 0u) << status.error().message();
  }
  ServicePackage pack;
  pack.Lifecycle.Install.CustomResourceDefinitions.push_back("{\"kind\": 3}");
  auto status = ConvertServicePackToTalvoPackage(pack, out());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(),
            prefix + "json: cannot unmarshal number into Go struct field CustomResourceDefinition.kind of type string");
  // The CRD texts are checked before the manifests folder is made, so a bad one leaves no such
  // folder.
  EXPECT_FALSE(fs::exists(out() + "/manifests"));
}

TEST_F(WriterTest, DroppedListsAndCallerUnchanged) {
  ServicePackage pack;
  pack.Meta.Name = "app";
  // The provider list and the upgrade version below have no line in the expected files, although
  // both are set.
  pack.Meta.ServiceProviders.push_back(ResourceMeta{});
  pack.Lifecycle.Install.CustomResourceDefinitions.push_back(crdText("App", "apps", "example.com"));
  pack.Lifecycle.Upgrade.Version = "1.0.0";
  pack.Lifecycle.Upgrade.Replaces = "0.9.0";
  // Taken before the call and compared after it: what the files leave out must still be in the
  // caller's package.
  const Json before = codec::ToJsonValue(pack);
  ASSERT_TRUE(ConvertServicePackToTalvoPackage(pack, out()).ok());
  EXPECT_EQ(codec::ToJsonValue(pack), before);
  EXPECT_EQ(readFile(out() + "/metadata.yaml"),
            "alias: \"\"\nappVersion: \"\"\nlogo: {}\nname: app\nprovider: {}\nversion: \"\"\n");
  EXPECT_EQ(readFile(out() + "/lifecycle.yaml"),
            "install:\n  deployments: null\n  strategy: \"\"\nupgrade:\n  replaces: 0.9.0\n");
}

TEST_F(WriterTest, NoCRDsNoManifests) {
  ServicePackage pack;
  // A resource alone is not enough: without a CRD there is no CSD, and the manifests folder is not
  // created at all.
  pack.Resources.push_back(resourceOfKind("App"));
  ASSERT_TRUE(ConvertServicePackToTalvoPackage(pack, out()).ok());
  EXPECT_EQ(zztest::ListTree(out()), (std::vector<std::string>{"lifecycle.yaml", "metadata.yaml"}));
}

TEST_F(WriterTest, ExistingFilesAreReplacedOthersKept) {
  // Holds nothing but x, so a file that begins with "alias:" must have been written anew.
  writeFile(out() + "/metadata.yaml", std::string(500, 'x'));
  writeFile(out() + "/notes.txt", "keep");
  ServicePackage pack;
  ASSERT_TRUE(ConvertServicePackToTalvoPackage(pack, out()).ok());
  EXPECT_EQ(readFile(out() + "/metadata.yaml").substr(0, 6), "alias:");
  EXPECT_EQ(readFile(out() + "/notes.txt"), "keep");
}

// A raw archive of the folder `top` holding a chart file and a template.
Bytes rawArchive(const TempDir& scratch, const std::string& top, bool tgz) {
  // The archive is made from this folder, and top is the name under which its content gets
  // unpacked. The archive file itself goes next to src, outside the packed folder.
  fs::path folder = scratch.path() / "src" / top;
  writeFile(folder / "Chart.yaml", "name: demo\n");
  writeFile(folder / "templates" / "a.yaml", "kind: A\n");
  std::string archive = scratch / (tgz ? "raw.tgz" : "raw.zip");
  Status packed = tgz ? WrapTgzArchivePackage(folder.string(), archive) : WrapZipArchivePackage(folder.string(), archive);
  // EXPECT rather than ASSERT, since ASSERT returns without a value and this function has to
  // return one.
  EXPECT_TRUE(packed.ok()) << packed.error().message();
  return Bytes(readFile(archive));
}

TEST_F(WriterTest, RawArchiveBecomesTheRawFolder) {
  const struct {
    const char* top;
    const char* type;
    bool tgz;
  } cases[] = {{"demo", "helm", true}, {"raw", "helm", true}, {"bundle", "operator", false}, {"raw", "", false}};
  for (const auto& c : cases) {
    TempDir scratch;
    ServicePackage pack;
    pack.Meta.Type = c.type;
    pack.Raw = rawArchive(scratch, c.top, c.tgz);
    std::string dir = scratch / "out";
    ASSERT_TRUE(ConvertServicePackToTalvoPackage(pack, dir).ok()) << c.top << " " << c.type;
    // Whatever the top folder was called, its content ends up directly under raw/, and the
    // original name is gone.
    EXPECT_EQ(zztest::ListTree(dir), (std::vector<std::string>{"lifecycle.yaml", "metadata.yaml", "raw/", "raw/Chart.yaml",
                                                   "raw/templates/", "raw/templates/a.yaml"}))
        << c.top << " " << c.type;
    EXPECT_EQ(readFile(dir + "/raw/Chart.yaml"), "name: demo\n");
    EXPECT_TRUE(fs::is_empty(cwd_.path())) << "temporary archive left behind";
  }
}

TEST_F(WriterTest, RawArchiveThatFailsToUnpackLeavesNoTemporaryFile) {
  ServicePackage pack;
  pack.Meta.Type = "helm";
  // These bytes are no gzip data, so unpacking fails after the writer was given something to
  // store. The working directory must be empty on this path as well.
  pack.Raw = Bytes("not an archive");
  Status written = ConvertServicePackToTalvoPackage(pack, out());
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().message().rfind("error decompressed helm package: ", 0), 0u) << written.error().message();
  EXPECT_TRUE(fs::is_empty(cwd_.path())) << "temporary archive left behind";
}

TEST_F(WriterTest, RawFolderFoundBesideExistingEntries) {
  TempDir scratch;
  ServicePackage pack;
  pack.Meta.Type = "helm";
  pack.Raw = rawArchive(scratch, "mychart", true);
  writeFile(out() + "/README", "mine");  // sorts before the unpacked folder
  ASSERT_TRUE(ConvertServicePackToTalvoPackage(pack, out()).ok());
  EXPECT_EQ(readFile(out() + "/README"), "mine");
  EXPECT_EQ(readFile(out() + "/raw/Chart.yaml"), "name: demo\n");
  // The unpacked folder is moved to raw, not copied, so its old name must be gone.
  EXPECT_FALSE(fs::exists(out() + "/mychart"));
}

TEST_F(WriterTest, RawArchiveDoesNotTouchPlantedFiles) {
  TempDir scratch;
  writeFile(scratch.path() / "victim", "precious");
  // A link under a likely name for the temporary archive, leading to a file elsewhere. Writing
  // through that name would replace the content of "victim".
  fs::create_symlink(scratch.path() / "victim", cwd_.path() / "compressedPackage.tgz");
  writeFile(cwd_.path() / "compressedPackage.zip", "user file");
  ServicePackage pack;
  pack.Meta.Type = "helm";
  // Made after the two files are in place, and in the scratch folder, so the working directory
  // holds just those two before the writer runs.
  pack.Raw = rawArchive(scratch, "demo", true);
  ASSERT_TRUE(ConvertServicePackToTalvoPackage(pack, out()).ok());
  EXPECT_EQ(readFile(scratch.path() / "victim"), "precious");
  EXPECT_EQ(readFile(cwd_.path() / "compressedPackage.zip"), "user file");
  // The link must still be a link, not a regular file that took its name.
  EXPECT_TRUE(fs::is_symlink(cwd_.path() / "compressedPackage.tgz"));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(cwd_.path())) names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  // Exactly the two files from before: the temporary archive used another name and was removed.
  EXPECT_EQ(names, (std::vector<std::string>{"compressedPackage.tgz", "compressedPackage.zip"}));
}

// A gzip-compressed tar without entries: two zero blocks.
std::string emptyTgz() {
  std::string tar(1024, '\0');
  // The zeroed struct matters: null allocator fields tell zlib to use its own memory functions.
  z_stream z{};
  // Window bits of 31 are 15 for the largest window plus 16 for a gzip header and trailer instead
  // of the zlib ones.
  EXPECT_EQ(deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(2048, '\0');
  z.next_in = reinterpret_cast<Bytef*>(tar.data());
  z.avail_in = static_cast<uInt>(tar.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  // A single call with Z_FINISH returns Z_STREAM_END only if the whole result fits the output
  // buffer. 1024 zero bytes shrink to far less than 2048.
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  // Cuts the buffer to the bytes really written, and reads the count before deflateEnd releases
  // the stream.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST_F(WriterTest, EmptyRawArchiveIsAnError) {
  ServicePackage pack;
  pack.Meta.Type = "helm";
  pack.Raw = Bytes(emptyTgz());
  // Nothing was unpacked, so the output folder was not created, and the error comes from trying to
  // read it.
  auto status = ConvertServicePackToTalvoPackage(pack, out());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(),
            "error reading path " + out() + ": open " + out() + ": no such file or directory");

  // Into a folder that exists, with or without entries of its own: nothing
  // there is taken for the package.
  for (bool withEntry : {false, true}) {
    // Makes the folder in the first round and does nothing in the second. Now that it can be read,
    // the empty archive gets an error of its own instead of the missing-path one above.
    fs::create_directories(out());
    if (withEntry) writeFile(out() + "/README", "mine");
    status = ConvertServicePackToTalvoPackage(pack, out());
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), "error decompressed helm package: the archive holds no entry");
    if (withEntry) {
      // The user's file must not be mistaken for the unpacked folder and renamed to raw.
      EXPECT_EQ(readFile(out() + "/README"), "mine");
    }
  }
}

TEST_F(WriterTest, CorruptRawArchive) {
  ServicePackage pack;
  pack.Meta.Type = "helm";
  pack.Raw = Bytes("not an archive");
  auto status = ConvertServicePackToTalvoPackage(pack, out());
  ASSERT_FALSE(status.ok());
  // Checks just the start of the message, since the rest comes from the unpacking step.
  EXPECT_EQ(status.error().message().rfind("error decompressed helm package: ", 0), 0u) << status.error().message();
}

}  // namespace
}  // namespace zuziradi
