// The file layer: Go's walk order and skipping rules, and Go's wording of
// failed file operations (expectations recorded from Go 1.19's os and
// path/filepath packages).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/files.hpp"
#include "support/support.hpp"

namespace zuziradi::files {
namespace {

namespace fs = std::filesystem;

// Drops the value of a Result and keeps only its outcome, so that reads can stand in the same
// table of Status as writes and removals.
template <class T>
Status statusOf(const Result<T>& result) {
  return result.ok() ? Ok() : Status(result.error());
}

// t/{B, a.txt, b/{b1, b2, c/c1}, d/d1}
class FilesTest : public testing::Test {
 protected:
  void SetUp() override {
    // The folders b, b/c and d are not made here; they come into being as parents of the files
    // written into them.
    for (const char* file : {"B", "a.txt", "b/b1", "b/b2", "b/c/c1", "d/d1"})
      zztest::WriteFile(dir_.path() / "t" / file, "");
  }
  // An empty rest gives t itself without a trailing slash. The walk helper relies on that when it
  // cuts root.size() + 1 characters off each path.
  std::string t(std::string_view rest = "") const {
    return rest.empty() ? dir_ / "t" : dir_ / ("t/" + std::string(rest));
  }

  // The visits of a walk: "path kind" lines relative to t, then the result.
  std::vector<std::string> walk(const std::string& skipAt, bool stop = false) const {
    std::vector<std::string> visits;
    const std::string root = t();
    Status result = Walk(root, [&](const std::string& path, const FileInfo* info, const Error*) -> Result<WalkNext> {
      // The root shows as "."; below it the root and one slash are cut off, so root + "/b/b1"
      // becomes "b/b1".
      std::string rel = path == root ? "." : path.substr(root.size() + 1);
      visits.push_back(rel + (info == nullptr ? " nil" : info->IsDir() ? " dir" : " file"));
      // The comparison is with the entry's own name, not its path, and comes after the visit is
      // recorded. The entry that triggers a skip or a stop is therefore still in the list.
      if (info != nullptr && info->name == skipAt) {
        if (stop) return Error("stop here");
        return WalkNext::SkipDir;
      }
      return WalkNext::Continue;
    });
    visits.push_back(result.ok() ? "ok" : result.error().message());
    return visits;
  }

  zztest::TempDir dir_;
};

// Byte order puts "B" (0x42) before "a.txt" (0x61), and b/c is fully walked before d.
TEST_F(FilesTest, WalkVisitsDepthFirstInByteOrder) {
  EXPECT_EQ(walk(""), (std::vector<std::string>{". dir", "B file", "a.txt file", "b dir", "b/b1 file", "b/b2 file",
                                                "b/c dir", "b/c/c1 file", "d dir", "d/d1 file", "ok"}));
}

TEST_F(FilesTest, SkipDirOnAFolderSkipsItOnAFileSkipsTheRestOfItsFolder) {
  EXPECT_EQ(walk("b"),
            (std::vector<std::string>{". dir", "B file", "a.txt file", "b dir", "d dir", "d/d1 file", "ok"}));
  // SkipDir on the file b1 drops its later siblings b2 and c, but the walk goes on with d.
  EXPECT_EQ(walk("b1"), (std::vector<std::string>{". dir", "B file", "a.txt file", "b dir", "b/b1 file", "d dir",
                                                  "d/d1 file", "ok"}));
  // An error from the callback ends the whole walk and becomes its result, so d is not reached.
  EXPECT_EQ(walk("b1", true),
            (std::vector<std::string>{". dir", "B file", "a.txt file", "b dir", "b/b1 file", "stop here"}));
}

// The callback gets a null info and the error. As it answers Continue, the walk itself still
// succeeds.
TEST_F(FilesTest, WalkOfAMissingRootReportsItToTheCallback) {
  std::string seen;
  Status result =
      Walk(t("missing"), [&](const std::string&, const FileInfo* info, const Error* err) -> Result<WalkNext> {
        EXPECT_EQ(info, nullptr);
        if (err != nullptr) seen = err->message();
        return WalkNext::Continue;
      });
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(seen, "lstat " + t("missing") + ": no such file or directory");
}

TEST_F(FilesTest, FailuresAreWordedAsGoWordsThem) {
  // The operations run while the table is being built. The wording tells which step failed: a
  // folder opens but cannot be read, a file opens but cannot be listed, and MkdirAll names the
  // element in the way, a.txt, not the full path.
  const struct {
    Status status;
    std::string want;
  } cases[] = {
      {Remove(t("missing")), "remove " + t("missing") + ": no such file or directory"},
      {Remove(t("b")), "remove " + t("b") + ": directory not empty"},
      {Rename(t("missing"), t("x")), "rename " + t("missing") + " " + t("x") + ": no such file or directory"},
      {statusOf(ReadDirNames(t("a.txt"))), "readdirent " + t("a.txt") + ": not a directory"},
      {statusOf(ReadDirNames(t("missing"))), "open " + t("missing") + ": no such file or directory"},
      {statusOf(ReadFile(t("b"))), "read " + t("b") + ": is a directory"},
      {MkdirAll(t("a.txt/sub"), kDocumentFolderMode), "mkdir " + t("a.txt") + ": not a directory"},
      {WriteFile(t("b"), "x"), "open " + t("b") + ": is a directory"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.status.ok()) << c.want;
    EXPECT_EQ(c.status.error().message(), c.want);
  }
}

TEST_F(FilesTest, WritesWithTheToolsModesAndReadsBack) {
  ::umask(022);
  // The umask is set first, because it is taken off the modes of new files and folders. With 022,
  // both 0600 and 0750 come through whole.
  ASSERT_TRUE(MkdirAll(t("new/deep"), kDocumentFolderMode).ok());
  ASSERT_TRUE(WriteFile(t("new/deep/f"), "content").ok());
  struct stat st {};
  ASSERT_EQ(::stat(t("new/deep/f").c_str(), &st), 0);
  // The mask 07777 drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(::stat(t("new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  EXPECT_EQ(*ReadFile(t("new/deep/f")), "content");
  // The second text is shorter on purpose: without truncation the file would read "xontent".
  ASSERT_TRUE(WriteFile(t("new/deep/f"), "x").ok());
  EXPECT_EQ(*ReadFile(t("new/deep/f")), "x");
}

TEST_F(FilesTest, TemporaryFilesAreNewFilesOfUniqueNames) {
  auto a = CreateTemp(t(), "scratch-", ".tgz");
  auto b = CreateTemp(t(), "scratch-", ".tgz");
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(a->path, b->path);
  EXPECT_TRUE(a->path.starts_with(t("scratch-")) && a->path.ends_with(".tgz")) << a->path;
  ASSERT_TRUE(WriteAndClose(std::move(a->fd), a->path, "data").ok());
  EXPECT_EQ(*ReadFile(a->path), "data");
  auto missingFolder = CreateTemp(t("missing"), "x-", "");
  ASSERT_FALSE(missingFolder.ok());
  // Only the end is compared, since the unique part of the name cannot be foretold.
  EXPECT_TRUE(missingFolder.error().message().ends_with(": no such file or directory"));
}

TEST_F(FilesTest, RemoveAllTakesLinksNotWhatTheyPointAt) {
  // The link inside b leads to its sibling d. Following it would delete d/d1, which must outlive
  // b.
  fs::create_directory_symlink(t("d"), t("b/link"));
  ASSERT_TRUE(RemoveAll(t("b")).ok());
  EXPECT_FALSE(fs::exists(t("b")));
  EXPECT_TRUE(fs::exists(t("d/d1")));
  EXPECT_TRUE(RemoveAll(t("missing")).ok());
}

TEST_F(FilesTest, AbsCleansAgainstTheWorkingFolder) {
  // The doubled slash collapses, "b/.." cancels out and the trailing slash goes.
  EXPECT_EQ(*Abs("/a//b/../c/"), "/a/c");
  EXPECT_EQ(*Abs("x/./y"), fs::current_path().string() + "/x/y");
}

}  // namespace
}  // namespace zuziradi::files
