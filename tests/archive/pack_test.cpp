/*
 * Packs small folder trees with the tgz and zip packers and checks the result on three levels:
 * unpacked again with UnWrapArchivePackage, read back entry by entry through libarchive, and as
 * raw header bytes. Each test builds its source in a temporary folder of its own and usually
 * writes the archive beside the source, not inside it, so the archive never becomes part of what
 * is packed. The error tests compare whole messages, so the packers' wording, including where the
 * two formats differ, is fixed here.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "files/files.hpp"
#include "gostd/path.hpp"
#include "archive/utf8_locale.hpp"
#include "archive_fixtures.hpp"
#include "zuziradi/archive.hpp"

namespace zuziradi::archive::testing {
namespace {

TEST(RecognizeCompressType, BySuffixWithExactCase) {
  // Only the end of the name counts, so "a.zip.tgz" is a tgz and "a.tgz.zip" a zip. An unknown
  // suffix gives the empty text rather than an error.
  struct Case {
    const char* name;
    const char* type;
  } cases[] = {
      {"chart.tgz", "tgz/tar.gz"},     {"dir/chart.tar.gz", "tgz/tar.gz"}, {"x.zip", "zip"},
      {"chart.gz", ""},                {"chart.TGZ", ""},                  {"x.Zip", ""},
      {"chart.tar", ""},               {"", ""},                           {".tgz", "tgz/tar.gz"},
      {"a.zip.tgz", "tgz/tar.gz"},     {"a.tgz.zip", "zip"},
  };
  for (const Case& c : cases) EXPECT_EQ(CompressionTypeText(RecognizeCompressType(c.name)), c.type) << c.name;
}

// A package tree with nested folders, an empty file, an empty folder and
// non-ASCII names.
void MakeTree(const fs::path& root) {
  WriteFile(root / "Chart.yaml", "name: demo\n");
  WriteFile(root / "templates" / "svc.yaml", "kind: Service\n");
  // At 100000 bytes this file spans many 512-byte tar blocks, unlike the others, which fit in one.
  WriteFile(root / "templates" / "deep" / "more" / "cm.yaml", std::string(100000, 'c'));
  WriteFile(root / "empty.txt", "");
  WriteFile(root / "ünïcode" / "日本.yaml", "k: v\n");
  // A name part of 150 characters has no slash to split at and exceeds the 100-byte name field of
  // ustar, so tar needs an extended record for it.
  WriteFile(root / std::string(150, 'n'), "long name\n");
  // This path is too long for the name field but can be split at a slash: "pkg/" and 90 letters
  // (94 bytes) go to the prefix, 80 letters and "/f" (82 bytes) to the name.
  WriteFile(root / (std::string(90, 'd') + "/" + std::string(80, 'e')) / "f", "split name\n");
  fs::create_directories(root / "emptydir");
}

using Packer = Status (*)(std::string_view, std::string_view);

// One row of the round trip: the archive name picks the unpacker by its suffix, while pack is
// called directly. The flag says whether "emptydir/" is expected to come back.
struct RoundTrip {
  const char* archiveName;
  Packer pack;
  bool keepsEmptyFolders;
};

class RoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(RoundTripTest, UnpacksWhatWasPacked) {
  TempDir dir;
  fs::path source = dir.path() / "work" / "pkg";
  MakeTree(source);
  std::string archive = dir / GetParam().archiveName;
  ASSERT_TRUE(GetParam().pack(source.string(), archive).ok());
  std::string target = dir / "out";
  Status unpacked = UnWrapArchivePackage(archive, target);
  ASSERT_TRUE(unpacked.ok()) << unpacked.error().message();

  std::vector<std::string> expected = ListTree(source);
  // Folders that hold files reappear because their files need them; "emptydir/" has none, so it is
  // taken off the list when the format drops it.
  if (!GetParam().keepsEmptyFolders) std::erase(expected, "emptydir/");
  EXPECT_EQ(ListTree(fs::path(target) / "pkg"), expected);
  // The packed folder's own name is the top level of the archive, without the "work" parent above
  // it.
  EXPECT_EQ(ListTree(target).front(), "pkg/");
  for (const auto& item : fs::recursive_directory_iterator(source)) {
    if (!item.is_regular_file()) continue;
    fs::path copy = fs::path(target) / "pkg" / fs::relative(item.path(), source);
    EXPECT_EQ(ReadFile(copy), ReadFile(item.path())) << copy;
    // Unpacked files get mode 0600, whatever the mode of the source file was.
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write) << copy;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTripTest,
                         ::testing::Values(RoundTrip{"p.tgz", &WrapTgzArchivePackage, false},
                                           RoundTrip{"p.tar.gz", &WrapTgzArchivePackage, false},
                                           RoundTrip{"p.zip", &WrapZipArchivePackage, false}));

TEST(WrapTgzArchivePackage, WritesUstarEntriesDepthFirstWithoutOwners) {
  TempDir dir;
  fs::path source = dir.path() / "mychart";
  WriteFile(source / "Chart.yaml", "a");
  WriteFile(source / "templates" / "svc.yaml", "bb");
  ::chmod((source / "Chart.yaml").c_str(), 0640);
  // The second element is the modification time. Its fraction .987654321 would round up to
  // 1600000001, so the check for 1600000000 below shows that it is cut off.
  struct timespec times[2] = {{1600000000, 123456789}, {1600000000, 987654321}};
  ::utimensat(AT_FDCWD, (source / "Chart.yaml").c_str(), times, 0);
  std::string archive = dir / "out.tgz";
  ASSERT_TRUE(WrapTgzArchivePackage(source.string(), archive).ok());

  std::vector<ReadEntry> entries = ReadArchive(archive);
  std::vector<std::string> names;
  for (const ReadEntry& e : entries) {
    names.push_back(e.name);
    EXPECT_EQ(e.uid, 0);
    EXPECT_EQ(e.gid, 0);
    EXPECT_EQ(e.uname, "");
    EXPECT_EQ(e.gname, "");
    if (e.name == "mychart/Chart.yaml") {
      EXPECT_EQ(e.perm, 0640u);
      EXPECT_EQ(e.mtime, 1600000000);
      EXPECT_EQ(e.data, "a");
    }
    if (e.name == "mychart/templates") {
      EXPECT_EQ(e.type, static_cast<unsigned>(AE_IFDIR));
    }
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"mychart/Chart.yaml", "mychart/templates", "mychart/templates/svc.yaml"}));
  auto folder = std::find(names.begin(), names.end(), "mychart/templates");
  auto inside = std::find(names.begin(), names.end(), "mychart/templates/svc.yaml");
  EXPECT_LT(folder, inside);

  // gzip header: Deflate, no flags (no name, comment or extra), no time.
  std::string bytes = ReadFile(archive);
  // Ten bytes is the length of the fixed gzip header. The last two, extra flags and operating
  // system, are left unchecked.
  ASSERT_GE(bytes.size(), 10u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8));
  // The raw tar holds the folder name without a trailing slash.
  gzFile raw = gzopen(archive.c_str(), "rb");
  // The buffer holds the whole tar: three headers, two data blocks and two closing blocks make 7 *
  // 512 = 3584 bytes, and even padded to a 10240-byte record it would fit.
  std::string tar(16384, '\0');
  tar.resize(static_cast<size_t>(gzread(raw, tar.data(), static_cast<unsigned>(tar.size()))));
  gzclose(raw);
  // The explicit length keeps the closing NUL in the searched text: 17 characters and the NUL make
  // 18. Without the NUL the search would also hit "mychart/templates/svc.yaml".
  EXPECT_NE(tar.find(std::string("mychart/templates\0", 18)), std::string::npos);
  EXPECT_EQ(tar.find(std::string("mychart/templates/\0", 19)), std::string::npos);
  EXPECT_EQ(tar.find("PaxHeaders"), std::string::npos) << "short ASCII names need no PAX records";
}

TEST(WrapZipArchivePackage, EntriesInByteOrderWithoutFoldersOrTimes) {
  TempDir dir;
  fs::path source = dir.path() / "pkg";
  // Each file holds its own relative name as content, so the loop below can check data against
  // name after dropping the 4 characters of "pkg/".
  for (const char* name : {"b.txt", "B.txt", "a/z.txt", "a/Y.txt", "_x", "c/d/e"}) WriteFile(source / name, name);
  fs::create_directories(source / "emptydir");
  std::string archive = dir / "out.zip";
  ASSERT_TRUE(WrapZipArchivePackage(source.string(), archive).ok());
  std::vector<std::string> names;
  for (const ReadEntry& e : ReadArchive(archive)) {
    names.push_back(e.name);
    EXPECT_EQ(e.type, static_cast<unsigned>(AE_IFREG));
    EXPECT_EQ(e.data, e.name.substr(4));
  }
  // Byte order puts capitals before the underscore and that before small letters (B is 0x42, _ is
  // 0x5f, a is 0x61). "emptydir" leaves no entry.
  EXPECT_EQ(names, (std::vector<std::string>{"pkg/B.txt", "pkg/_x", "pkg/a/Y.txt", "pkg/a/z.txt", "pkg/b.txt",
                                             "pkg/c/d/e"}));
  // Deflate (method 8) and the earliest DOS time: 1980-01-01 00:00.
  std::string bytes = ReadFile(archive);
  // In a local zip header the method stands at offset 8, the time at 10 and the date at 12.
  EXPECT_EQ(bytes.substr(8, 2), std::string("\x08\x00", 2));
  // The date is little-endian 0x0021: year 0 after 1980, month 1 (1 * 32) and day 1, which adds up
  // to 33.
  EXPECT_EQ(bytes.substr(10, 4), std::string("\x00\x00\x21\x00", 4));
}

TEST(WrapZipArchivePackage, SetsTheUtf8FlagForNonAsciiNames) {
  TempDir dir;
  WriteFile(dir.path() / "pkg" / "dé.txt", "x");
  std::string archive = dir / "out.zip";
  ASSERT_TRUE(WrapZipArchivePackage((dir.path() / "pkg").string(), archive).ok());
  std::string bytes = ReadFile(archive);
  // The flags take bytes 6 and 7, low byte first, so bit 11 is bit 3 of byte 7, which is 0x08.
  EXPECT_EQ(static_cast<unsigned char>(bytes[7]) & 0x08, 0x08) << "general purpose bit 11";
  // libarchive hands out names in the charset of the current locale, so a UTF-8 locale must be
  // active while the archive is read.
  ScopedUtf8Locale utf8;
  EXPECT_EQ(ReadArchive(archive).at(0).name, "pkg/dé.txt");
}

TEST(WrapZipArchivePackage, PacksASingleFileByItsName) {
  TempDir dir;
  WriteFile(dir.path() / "only.yaml", "x: 1\n");
  std::string archive = dir / "out.zip";
  ASSERT_TRUE(WrapZipArchivePackage(dir / "only.yaml", archive).ok());
  auto entries = ReadArchive(archive);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "only.yaml");
  EXPECT_EQ(entries[0].data, "x: 1\n");
}

TEST(WrapTgzArchivePackage, RefusesASingleFile) {
  TempDir dir;
  WriteFile(dir.path() / "only.yaml", "x");
  Status s = WrapTgzArchivePackage(dir / "only.yaml", dir / "out.tgz");
  ASSERT_FALSE(s.ok());
  // The tgz packer lists its source as a folder at once, so a plain file fails there; the zip
  // packer accepts one, as the test above shows.
  EXPECT_EQ(s.error().message(), "[CompressError] readdirent " + (dir / "only.yaml") + ": not a directory");
}

// 1024 files is the last count that tgz accepts and 1025 the first it refuses; zip takes both.
TEST(WrapArchivePackage, EntryCountLimitPerFolderForTgzOnly) {
  for (int files : {1024, 1025}) {
    TempDir dir;
    fs::path source = dir.path() / "many";
    fs::create_directories(source);
    for (int i = 0; i < files; ++i) WriteFile(source / ("f" + std::to_string(i)), "");
    Status tgz = WrapTgzArchivePackage(source.string(), dir / "out.tgz");
    if (files == 1024) {
      EXPECT_TRUE(tgz.ok()) << tgz.error().message();
    } else {
      ASSERT_FALSE(tgz.ok());
      EXPECT_EQ(tgz.error().message(),
                "[CompressError] too many files will be compressed. The system supports a maximum of 1024 files, "
                "but the directory size is 1025 ");
    }
    Status zip = WrapZipArchivePackage(source.string(), dir / "out.zip");
    EXPECT_TRUE(zip.ok());
    EXPECT_EQ(ReadArchive(dir / "out.zip").size(), static_cast<size_t>(files));
  }
}

TEST(WrapTgzArchivePackage, LimitHoldsForEachFolderOnItsOwn) {
  TempDir dir;
  fs::path source = dir.path() / "pkg";
  // Folder "a" gets 600 files and "b" 500. Together they pass 1024, but neither does alone, and
  // "pkg" itself holds just two items.
  for (int i = 0; i < 1100; ++i) WriteFile(source / (i < 600 ? "a" : "b") / std::to_string(i), "");
  EXPECT_TRUE(WrapTgzArchivePackage(source.string(), dir / "out.tgz").ok());
  // 1100 files plus the entries for folders "a" and "b"; "pkg" has no entry of its own.
  EXPECT_EQ(ReadArchive(dir / "out.tgz").size(), 1102u);
}

TEST(WrapArchivePackage, ReportsMissingSourceAndUnwritableArchive) {
  TempDir dir;
  std::string missing = dir / "missing";
  // The message names the source by its absolute path, so the expected text is built the same way.
  std::string absMissing = *files::Abs(missing);
  for (Packer pack : {&WrapTgzArchivePackage, &WrapZipArchivePackage}) {
    Status s = pack(missing, dir / "out.tgz");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message(), "[CompressError] stat " + absMissing + ": no such file or directory");

    fs::create_directories(dir.path() / "src");
    // The packers do not create missing parent folders of the archive, so opening it fails.
    std::string archive = dir / "nofolder/out.tgz";
    s = pack(dir / "src", archive);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message(), "[CompressError] create compress file [" + archive + "] for raw failed, error: open " +
                                       archive + ": no such file or directory");
  }
}

TEST(WrapArchivePackage, RelativePathsAreTakenFromTheWorkingFolder) {
  TempDir dir;
  WriteFile(dir.path() / "rel" / "a.txt", "a");
  fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  Status tgz = WrapTgzArchivePackage("rel/", "out.tgz");
  Status zip = WrapZipArchivePackage("./rel", "out.zip");
  // The working folder belongs to the whole process. It is restored before the asserts, because a
  // failing ASSERT returns at once and would leave later tests in a folder that is about to be
  // removed.
  fs::current_path(previous);
  ASSERT_TRUE(tgz.ok());
  ASSERT_TRUE(zip.ok());
  // Both "rel/" and "./rel" are reduced to the folder name "rel" in the entries.
  EXPECT_EQ(ReadArchive(dir / "out.tgz").at(0).name, "rel/a.txt");
  EXPECT_EQ(ReadArchive(dir / "out.zip").at(0).name, "rel/a.txt");
}

// A write failure at the very end (here: a full device) must not be reported
// as success, although the data only reaches the file when the streams close.
TEST(WrapArchivePackage, ReportsAFailedFinalWrite) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  WriteFile(dir.path() / "pkg" / "a.txt", "a");
  Status tgz = WrapTgzArchivePackage(dir / "pkg", "/dev/full");
  ASSERT_FALSE(tgz.ok());
  EXPECT_EQ(tgz.error().message(), "[CompressError] write /dev/full: no space left on device");
  Status zip = WrapZipArchivePackage(dir / "pkg", "/dev/full");
  ASSERT_FALSE(zip.ok());
  EXPECT_EQ(zip.error().message(), "write /dev/full: no space left on device");
}

TEST(WrapArchivePackage, RefusesSpecialFilesInsteadOfBlocking) {
  TempDir dir;
  WriteFile(dir.path() / "pkg" / "a.txt", "a");
  // Opening a FIFO for reading normally waits for a writer, and none exists here, so a packer that
  // simply opened it would hang the test.
  ASSERT_EQ(::mkfifo((dir.path() / "pkg" / "pipe").c_str(), 0600), 0);
  std::string pipe = dir / "pkg/pipe";
  Status tgz = WrapTgzArchivePackage(dir / "pkg", dir / "out.tgz");
  ASSERT_FALSE(tgz.ok());
  EXPECT_EQ(tgz.error().message(), "[CompressError] read " + pipe + ": not a regular file");
  Status zip = WrapZipArchivePackage(dir / "pkg", dir / "out.zip");
  ASSERT_FALSE(zip.ok());
  EXPECT_EQ(zip.error().message(), "read " + pipe + ": not a regular file");
}

TEST(WrapArchivePackage, LinkedFilesArePackedAsTheirContent) {
  TempDir dir;
  WriteFile(dir.path() / "outside.txt", "target data");
  WriteFile(dir.path() / "pkg" / "a.txt", "a");
  // The link points outside the packed folder, and its target is still read and stored as a
  // regular file under the link's name.
  fs::create_symlink(dir.path() / "outside.txt", dir.path() / "pkg" / "link.txt");
  for (const char* name : {"out.tgz", "out.zip"}) {
    std::string archive = dir / name;
    Status s = RecognizeCompressType(name) == CompressionType::Zip ? WrapZipArchivePackage(dir / "pkg", archive)
                                                     : WrapTgzArchivePackage(dir / "pkg", archive);
    ASSERT_TRUE(s.ok()) << s.error().message();
    // Without this flag the test would also pass if the archive had no entry for the link, since
    // the checks in the loop would not run.
    bool found = false;
    for (const ReadEntry& e : ReadArchive(archive)) {
      if (e.name != "pkg/link.txt") continue;
      found = true;
      EXPECT_EQ(e.type, static_cast<unsigned>(AE_IFREG));
      EXPECT_EQ(e.data, "target data");
    }
    EXPECT_TRUE(found) << name;
  }
}

}  // namespace
}  // namespace zuziradi::archive::testing
