/*
 * Checks how a package folder becomes a ServicePackage: the names of its entries decide the type,
 * the type picks a handler from the registry, and the package that handler returns is checked
 * before it is handed on. The recognition tests build real folders and compare the type or the
 * exact error text. The conversion tests put a fake handler in place of the real one, so the
 * outcome depends only on the prepared result. The registry is shared by the whole process, so a
 * test that registers a handler must remove it again.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "framework/framework.hpp"
#include "support/support.hpp"
#include "zuziradi/framework.hpp"

namespace zuziradi::framework {
namespace {

namespace fs = std::filesystem;

using zztest::TempDir;

// Entries ending in "/" are made as folders, the others as empty files.
void MakeEntries(const fs::path& root, const std::vector<std::string>& entries) {
  // Folders are made with their parents, but a file is only opened for writing, so its folder must
  // already exist. The stream is a temporary and closes at once.
  for (const std::string& entry : entries) {
    if (entry.ends_with("/")) {
      fs::create_directories(root / entry);
    } else {
      std::ofstream(root / entry) << "";
    }
  }
}

TEST(RecognizeServicePackageType, FirstMatchingNameInByteOrderDecides) {
  // Each case lists the entries to create and the type they must give. The names Chart.yaml and
  // lifecycle.yaml match in any letter case, while ".package.yaml" is a suffix that must match
  // exactly: "etcd.PACKAGE.yaml" fails, and so does "package.yaml", which lacks the dot in front.
  // Where two names match, the one that sorts first wins, so "0.package.yaml" (0x30) beats
  // "Chart.yaml" (0x43).
  struct Case {
    std::vector<std::string> entries;
    std::string type;  // empty: not recognised
  } cases[] = {
      {{}, ""},
      {{"Chart.yaml"}, "helm"},
      {{"CHART.YAML"}, "helm"},
      {{"chart.yaml", "values.yaml"}, "helm"},
      {{"Chart.yaml/"}, "helm"},  // a folder of that name counts too
      {{"lifecycle.yaml"}, "talvo"},
      {{"LifeCycle.Yaml"}, "talvo"},
      {{"etcd.package.yaml"}, "operator"},
      {{".package.yaml"}, "operator"},
      {{"etcd.PACKAGE.yaml"}, ""},
      {{"Chart.yml", "lifecycle.yml", "package.yaml", "values.yaml", "templates/"}, ""},
      {{"Chart.yaml", "lifecycle.yaml"}, "helm"},
      {{"abc.package.yaml", "lifecycle.yaml"}, "operator"},
      {{"abc.package.yaml", "Chart.yaml"}, "helm"},  // "C" sorts before "a"
      {{"Lifecycle.yaml", "chart.yaml"}, "talvo"},   // "L" sorts before "c"
      {{"0.package.yaml", "Chart.yaml"}, "operator"},
      {{"Chart.yaml.bak", "x"}, ""},
      {{"\xff" "Chart.yaml"}, ""},
  };
  for (const Case& c : cases) {
    // A new folder for each case keeps the entries of one from deciding the type of the next.
    TempDir dir;
    MakeEntries(dir.path(), c.entries);
    auto type = recognizeServicePackageType(dir.path().string());
    std::string label = ::testing::PrintToString(c.entries);
    if (c.type.empty()) {
      ASSERT_FALSE(type.ok()) << label;
      EXPECT_EQ(type.error().message(),
                "can't recognize package type, please check if the package has a right file structure");
    } else {
      ASSERT_TRUE(type.ok()) << label << ": " << type.error().message();
      EXPECT_EQ(*type, c.type) << label;
    }
  }
}

// The two failures come from different steps: a missing folder cannot be opened, while a plain
// file opens but has no entries to read.
TEST(RecognizeServicePackageType, FolderThatCannotBeListed) {
  TempDir dir;
  std::string missing = (dir.path() / "missing").string();
  auto type = recognizeServicePackageType(missing);
  ASSERT_FALSE(type.ok());
  EXPECT_EQ(type.error().message(),
            "error reading filepath " + missing + ": open " + missing + ": no such file or directory");

  // The file bears a name that would count inside a folder, but the path given is the one to be
  // listed, so its own name does not help.
  std::string file = (dir.path() / "Chart.yaml").string();
  std::ofstream(file) << "name: x\n";
  type = recognizeServicePackageType(file);
  ASSERT_FALSE(type.ok());
  EXPECT_EQ(type.error().message(), "error reading filepath " + file + ": readdirent " + file + ": not a directory");
}

// A handler that returns a prepared result and records the folder it read.
class FakeHandler : public ServicePackHandler {
 public:
  explicit FakeHandler(Result<ServicePackage> result) : result_(std::move(result)) {}

  Result<ServicePackage> ConvertToServicePack(const std::string& filePath) const override {
    // Conversion is a const method, so the folder can be recorded only because lastPath_ is
    // mutable.
    lastPath_ = filePath;
    // Returns a copy, so the same handler can answer more than one call.
    return result_;
  }
  Result<std::vector<std::string>> DesireAvailableVersionsToUpgrade(
      const std::string&, const std::map<std::string, std::string>&) const override {
    return std::vector<std::string>{};
  }
  Result<ServicePackage*> RawConvertToServicePack(ServicePackage& servicePackage) const override {
    return &servicePackage;
  }

  mutable std::string lastPath_;

 private:
  Result<ServicePackage> result_;
};

// A package that passes the checks after conversion as it stands. The error cases each spoil one
// field of it, so the message must come from that field.
ServicePackage ValidPackage() {
  ServicePackage pack;
  pack.Meta.Name = "demo";
  pack.Meta.Type = "talvo";
  Resource resource;
  resource.Meta.Kind = "Demo";
  resource.Meta.APIVersion = "example.com/v1";
  resource.Meta.Role = "serviceEntity";
  pack.Resources.push_back(resource);
  pack.Raw = Bytes(std::string("raw"));
  return pack;
}

// Registers a handler for "talvo" for one test and removes it afterwards.
class ConvertTest : public ::testing::Test {
 protected:
  // Keeps a share of the handler next to the registry's, so a test can still read lastPath_ after
  // the conversion. A further call replaces the handler registered before.
  void Use(Result<ServicePackage> result) {
    handler_ = std::make_shared<FakeHandler>(std::move(result));
    RegisterHandler("talvo", handler_);
  }
  // The registry outlives the fixture; without this the fake would answer for "talvo" in later
  // tests.
  void TearDown() override { RegisterHandler("talvo", nullptr); }

  std::string TalvoFolder() {
    // lifecycle.yaml is what makes the folder a "talvo" package. A second call only writes the
    // same empty files again.
    MakeEntries(dir_.path(), {"lifecycle.yaml", "metadata.yaml"});
    return dir_.path().string();
  }

  TempDir dir_;
  std::shared_ptr<FakeHandler> handler_;
};

TEST_F(ConvertTest, ReturnsTheHandlersValidPackage) {
  Use(ValidPackage());
  std::string folder = TalvoFolder();
  auto pack = ConvertToServicePack(folder);
  ASSERT_TRUE(pack.ok()) << pack.error().message();
  // The comparison is with a newly built package, so a field lost or changed on the way shows up.
  EXPECT_EQ(*pack, ValidPackage());
  EXPECT_EQ(handler_->lastPath_, folder);
}

TEST_F(ConvertTest, ErrorsPassedOnUnchanged) {
  ServicePackage badRole = ValidPackage();
  badRole.Resources.front().Meta.Role = "bogus";
  ServicePackage longName = ValidPackage();
  longName.Meta.Name = std::string(65, 'n');
  ServicePackage noKind = ValidPackage();
  noKind.Resources.front().Meta.Kind.clear();
  // The first case is an error of the handler itself. In the others the handler succeeds and the
  // checks afterwards refuse its package: a name of 65 characters, for one, is just over the limit
  // of 64.
  struct Case {
    Result<ServicePackage> result;
    std::string message;
  } cases[] = {
      {Error("chart is invalid: missing name"), "chart is invalid: missing name"},
      {badRole, "unknown resource role bogus"},
      {longName, "package name too long(65), allowed max length: 64"},
      {noKind, "invalid resource, resource api version or kind not specified"},
  };
  for (const Case& c : cases) {
    Use(c.result);
    auto pack = ConvertToServicePack(TalvoFolder());
    ASSERT_FALSE(pack.ok()) << c.message;
    EXPECT_EQ(pack.error().message(), c.message);
  }
}

TEST_F(ConvertTest, TypeWithoutHandler) {
  Use(ValidPackage());
  // The folder is recognised as "helm", for which the next line makes sure that no handler is
  // registered.
  MakeEntries(dir_.path(), {"Chart.yaml"});
  RegisterHandler("helm", nullptr);
  auto pack = ConvertToServicePack(dir_.path().string());
  ASSERT_FALSE(pack.ok());
  EXPECT_EQ(pack.error().message(), "unknown service type helm");
  // The "talvo" handler is registered but must not be asked about another type.
  EXPECT_TRUE(handler_->lastPath_.empty());
}

TEST_F(ConvertTest, RecognitionFailurePassedOnUnchanged) {
  // A working handler is in place, so the error can only come from recognition: the folder is
  // empty.
  Use(ValidPackage());
  auto pack = ConvertToServicePack(dir_.path().string());
  ASSERT_FALSE(pack.ok());
  EXPECT_EQ(pack.error().message(),
            "can't recognize package type, please check if the package has a right file structure");
}

// Handlers are compared as pointers, so FindHandler must give back the very object registered. The
// name "custom" is free at the start and again at the end.
TEST(Registry, RegisterReplacesAndNullRemoves) {
  auto first = std::make_shared<FakeHandler>(ServicePackage{});
  auto second = std::make_shared<FakeHandler>(ServicePackage{});
  EXPECT_EQ(FindHandler("custom"), nullptr);
  RegisterHandler("custom", first);
  EXPECT_EQ(FindHandler("custom"), first);
  RegisterHandler("custom", second);
  EXPECT_EQ(FindHandler("custom"), second);
  RegisterHandler("custom", nullptr);
  EXPECT_EQ(FindHandler("custom"), nullptr);
}

}  // namespace
}  // namespace zuziradi::framework
