// "zuziradi convert" when the machine gets in the way: an output folder that
// cannot be written, an output path taken by a file, a disk that fills up
// while packing, the input removed half-way, two runs at once. Each failure
// gives its message and exit status 1, and what was at the output path
// before is left as it was.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>

#include "e2e/archives.hpp"
#include "e2e/program.hpp"

namespace zuziradi::e2e {
namespace {

namespace fs = std::filesystem;


// A folder holding a copy of the example chart as hello-web/.
class ConvertFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(fs::path(ZUZIRADI_SOURCE_DIR) / "examples/helm/hello-web", cwd() / "hello-web", fs::copy_options::recursive);
  }
  void TearDown() override {
    if (!mounted_.empty()) ::umount(mounted_.c_str());
  }
  const fs::path& cwd() const { return cwd_.path(); }

  // Mounts a tmpfs of `options` at cwd()/name; false (with the reason in
  // skip) when this process may not mount.
  bool MountTmpfs(const std::string& name, const std::string& options, unsigned long flags, std::string& skip) {
    const fs::path at = cwd() / name;
    fs::create_directories(at);
    if (::geteuid() != 0) {
      skip = "needs root to mount a tmpfs";
      return false;
    }
    if (::mount("tmpfs", at.c_str(), "tmpfs", flags, options.c_str()) != 0) {
      skip = "mounting a tmpfs failed: " + std::string(std::strerror(errno));
      return false;
    }
    mounted_ = at.string();
    return true;
  }

 private:
  TempFolder cwd_;
  std::string mounted_;
};

TEST_F(ConvertFaults, OutputFolderThatCannotBeWritten) {
  // As root, permissions do not stop a write; a read-only mount does.
  std::string skip;
  if (::geteuid() == 0) {
    if (!MountTmpfs("locked", "size=1m", MS_RDONLY, skip)) GTEST_SKIP() << skip;
  } else {
    fs::create_directories(cwd() / "locked");
    fs::permissions(cwd() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  }
  const Outcome outcome = RunProgram({"convert", "-i", "hello-web", "-o", "locked/out"}, cwd());
  if (::geteuid() != 0) fs::permissions(cwd() / "locked", fs::perms::owner_all);
  EXPECT_TRUE(outcome.out.starts_with("error constructing Talvo package: mkdir locked/temp-")) << outcome.out;
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(fs::is_empty(cwd() / "locked"));
}

TEST_F(ConvertFaults, OutputPathTakenByAFile) {
  WriteFile(cwd() / "taken", "mine\n");
  const Outcome outcome = RunProgram({"convert", "-i", "hello-web", "-o", "taken"}, cwd());
  EXPECT_EQ(outcome.out, "error constructing Talvo package: mkdir taken: not a directory\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(ReadFile(cwd() / "taken"), "mine\n");
}

// The free blocks of the file system holding path.
long long FreeBlocks(const fs::path& path) {
  struct statvfs st {};
  return ::statvfs(path.c_str(), &st) == 0 ? static_cast<long long>(st.f_bfree) : -1;
}

// The disk fills up while the package is written and packed (the free
// space is about what the package folder takes): the old archive at the
// output path stays whole.
TEST_F(ConvertFaults, DiskFullWhilePacking) {
  std::string skip;
  if (!MountTmpfs("small", "size=1m", 0, skip)) GTEST_SKIP() << skip;
  WriteFile(cwd() / "small/pkg.tgz", "the previous package");
  // How many blocks the package folder takes, from a first conversion.
  const long long before = FreeBlocks(cwd() / "small");
  ASSERT_EQ(RunProgram({"convert", "-i", "hello-web", "-o", "small/probe"}, cwd()).status, 0);
  const long long folderBlocks = before - FreeBlocks(cwd() / "small");
  fs::remove_all(cwd() / "small/probe");
  struct statvfs st {};
  ASSERT_EQ(::statvfs((cwd() / "small").c_str(), &st), 0);
  const long long spare = FreeBlocks(cwd() / "small") - folderBlocks;
  WriteFile(cwd() / "small/filler", std::string(static_cast<std::size_t>(spare * st.f_bsize), 'x'));
  const Outcome outcome = RunProgram({"convert", "-i", "hello-web", "-o", "small/pkg.tgz"}, cwd());
  EXPECT_EQ(outcome.status, 1) << outcome.out;
  EXPECT_NE(outcome.out.find("no space left on device"), std::string::npos) << outcome.out;
  EXPECT_EQ(ReadFile(cwd() / "small/pkg.tgz"), "the previous package");
}

// Blocks (up to 10 s) until a file named `name` in the folder watched by the
// inotify descriptor fd is opened; any file when name is empty.
bool AwaitOpen(int fd, const std::string& name) {
  alignas(inotify_event) char buffer[4096];
  pollfd ready{fd, POLLIN, 0};
  while (::poll(&ready, 1, 10000) > 0) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      const std::string opened = event->len > 0 ? event->name : "";
      if (!opened.empty() && (name.empty() || opened == name)) return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return false;
}

// A chart of the example and 300 more templates, so that reading it takes
// long enough to be caught half-way.
void WriteLargeChart(const fs::path& at) {
  fs::copy(fs::path(ZUZIRADI_SOURCE_DIR) / "examples/helm/hello-web", at, fs::copy_options::recursive);
  for (int i = 0; i < 300; ++i) {
    WriteFile(at / "templates" / ("cm-" + std::to_string(i) + ".yaml"),
              "apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: {{ .Release.Name }}-cm-" + std::to_string(i) +
                  "\ndata:\n  n: \"" + std::to_string(i) + "\"\n");
  }
}

// The input goes away while the program reads it: the program is stopped as
// soon as it opens a watched file, the input is removed, and it goes on. A
// chart folder caught half-way fails with a reading error and the previous
// package stays; an archive, once opened, stays readable and is unpacked
// whole, so that conversion completes. Nothing else is left behind.
TEST_F(ConvertFaults, InputRemovedHalfWay) {
  struct Case {
    std::string input;       // what -i names, under cwd()
    std::string watched;     // the folder whose files are watched, under cwd()
    std::string file;        // the file whose opening triggers the removal; "" for any
    bool converts;           // the run still succeeds
  };
  const std::vector<Case> cases = {
      {"large", "large/templates", "", false},
      {"large.tgz", ".", "large.tgz", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    WriteLargeChart(cwd() / "large");
    if (c.input == "large.tgz") {
      std::vector<ArchiveEntry> entries;
      for (const std::string& name : ListTree(cwd() / "large")) {
        entries.push_back({"large/" + name, ReadFile(cwd() / "large" / name)});
      }
      WriteArchive(cwd() / "large.tgz", ArchiveFormat::kTgz, entries);
      fs::remove_all(cwd() / "large");
    }
    fs::remove_all(cwd() / "hello-web");
    WriteFile(cwd() / "out.tgz", "the previous package");

    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (cwd() / c.watched).c_str(), IN_OPEN), 0);
    bool caught = false;
    const Outcome outcome = RunProgram({"convert", "-i", c.input, "-o", "out.tgz"}, cwd(), [&](pid_t pid) {
      caught = AwaitOpen(watch, c.file);
      if (!caught) return;
      ::kill(pid, SIGSTOP);
      int status = 0;
      ::waitpid(pid, &status, WUNTRACED);
      fs::remove_all(cwd() / c.input);
      ::kill(pid, SIGCONT);
    });
    ::close(watch);
    ASSERT_TRUE(caught) << outcome.out;

    if (c.converts) {
      EXPECT_EQ(outcome.out, kConverted);
      const std::vector<std::string> names = ArchiveEntryNames(cwd() / "out.tgz");
      EXPECT_NE(std::find(names.begin(), names.end(), "out/metadata.yaml"), names.end());
    } else {
      EXPECT_EQ(outcome.status, 1);
      EXPECT_TRUE(outcome.out.starts_with("error converting source package to ServicePackage struct: "))
          << outcome.out;
      EXPECT_EQ(ReadFile(cwd() / "out.tgz"), "the previous package");
    }
    EXPECT_EQ(ListTree(cwd()), std::vector<std::string>{"out.tgz"});
    fs::remove(cwd() / "out.tgz");
  }
}

// Two runs into one folder at the same moment: each has a temporary folder
// of its own, both succeed, and both archives are complete.
TEST_F(ConvertFaults, TwoRunsIntoOneFolderAtOnce) {
  auto run = [&](const std::string& output) { return RunProgram({"convert", "-i", "hello-web", "-o", output}, cwd()); };
  for (int round = 0; round < 5; ++round) {
    auto first = std::async(std::launch::async, run, "dist/a.tgz");
    auto second = std::async(std::launch::async, run, "dist/b.zip");
    const Outcome a = first.get(), b = second.get();
    EXPECT_EQ(a.out, kConverted);
    EXPECT_EQ(b.out, kConverted);
    std::vector<std::string> namesA = ArchiveEntryNames(cwd() / "dist/a.tgz");
    std::vector<std::string> namesB = ArchiveEntryNames(cwd() / "dist/b.zip");
    for (const char* file : {"lifecycle.yaml", "metadata.yaml", "manifests/helmrelease_crd.yaml"}) {
      EXPECT_NE(std::find(namesA.begin(), namesA.end(), std::string("a/") + file), namesA.end()) << file;
      EXPECT_NE(std::find(namesB.begin(), namesB.end(), std::string("b/") + file), namesB.end()) << file;
    }
    EXPECT_EQ(ListTree(cwd() / "dist"), (std::vector<std::string>{"a.tgz", "b.zip"}));
  }
}

}  // namespace
}  // namespace zuziradi::e2e
