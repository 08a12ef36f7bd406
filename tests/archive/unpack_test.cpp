/*
 * Unpacks crafted archives with UnWrapArchivePackage and checks what lands on disk and which error
 * comes back. Tests written with TEST_P run once for tgz and once for zip: the Format row supplies
 * the suffix, the function that builds the archive and the wording that differs. The rest use a
 * single format, or both side by side where they behave differently. The subjects are entry names,
 * links, size and count limits, target path checks and damaged input. Damage is made by building a
 * valid archive first and then changing or cutting its bytes.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "files/files.hpp"
#include "gostd/path.hpp"
#include "archive_fixtures.hpp"
#include "zuziradi/archive.hpp"

namespace zuziradi::archive::testing {
namespace {

// 4 * 1024 * 1024 bytes, the base of both the single file limit and the running total limit.
constexpr size_t k4M = 4194304;

using Maker = void (*)(const std::string&, const std::vector<Entry>&);
// MakeZip has a third parameter, and its default is not part of the function type, so it does not
// fit Maker. This wrapper does.
void Zip(const std::string& path, const std::vector<Entry>& entries) { MakeZip(path, entries); }

// What differs between the two formats in the shared tests. The tests also compare make with
// &MakeTgz to tell which format is running.
struct Format {
  const char* suffix;
  Maker make;
  const char* incorrectPath;
};

const Format kTgz{".tgz", &MakeTgz, "the file in tgzFile contains incorrect path"};
const Format kZip{".zip", &Zip, "the file in zipFile contains incorrect path"};

// GoogleTest builds a new fixture for every test, so each starts with an empty temporary folder.
// Archive() writes to the same path each time, so a second call within a test replaces the first
// archive, while Target() keeps what earlier calls unpacked.
class UnpackTest : public ::testing::TestWithParam<Format> {
 protected:
  std::string Archive(const std::vector<Entry>& entries) {
    std::string path = dir_ / (std::string("in") + GetParam().suffix);
    GetParam().make(path, entries);
    return path;
  }
  std::string Target() const { return dir_ / "out"; }

  TempDir dir_;
};

// Names the two runs "tgz" and "zip"; the + 1 skips the dot, which is not allowed in a test name.
INSTANTIATE_TEST_SUITE_P(Formats, UnpackTest, ::testing::Values(kTgz, kZip),
                         [](const auto& info) { return std::string(info.param.suffix + 1); });

// A name is resolved first and judged afterwards: "pkg/../c.txt" ends up inside and is written as
// "c.txt", while "pkg/../../x.txt" climbs out and is refused. The case "../out-sibling/x.txt" is
// there because its path begins with the same letters as the target "out", so comparing prefixes
// without the separator would let it through.
TEST_P(UnpackTest, EntryNamesStayInsideTheTarget) {
  struct Case {
    std::string name;
    std::string writtenAs;  // relative to the target; empty: the entry is refused
  } cases[] = {
      {"pkg/a.txt", "pkg/a.txt"},
      {"./pkg/b.txt", "pkg/b.txt"},
      {"/etc/abs.txt", "etc/abs.txt"},  // joined below the target
      {"pkg/../c.txt", "c.txt"},
      {"../x.txt", ""},
      {"pkg/../../x.txt", ""},
      {"../out-sibling/x.txt", ""},
      {"../outside/x", ""},
      {"..", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string archive = Archive({{c.name, "data"}});
    Status s = UnWrapArchivePackage(archive, Target());
    if (c.writtenAs.empty()) {
      ASSERT_FALSE(s.ok());
      EXPECT_EQ(s.error().message(), GetParam().incorrectPath);
    } else {
      ASSERT_TRUE(s.ok()) << s.error().message();
      EXPECT_EQ(ReadFile(fs::path(Target()) / c.writtenAs), "data");
    }
  }
  // Nothing ever lands beside the target.
  std::vector<std::string> beside = ListTree(dir_.path());
  // The temporary folder may hold just the target tree and the archive, "in.tgz" or "in.zip".
  for (const std::string& path : beside) EXPECT_TRUE(path.starts_with("out/") || path.starts_with("in.")) << path;
}

TEST_P(UnpackTest, LinksDevicesAndFifosBecomePlainFiles) {
  std::vector<Entry> entries = {
      {"pkg/link", "", AE_IFLNK, "/etc/passwd", ""},
      {"pkg/dirlink", "", AE_IFLNK, "/", ""},
      {"pkg/file", "content", AE_IFREG, "", ""},
  };
  if (GetParam().make == &MakeTgz) {  // the zip writer has no such entries
    entries.push_back({"pkg/fifo", "", AE_IFIFO, "", ""});
    entries.push_back({"pkg/chardev", "", AE_IFCHR, "", ""});
  }
  Status s = UnWrapArchivePackage(Archive(entries), Target());
  ASSERT_TRUE(s.ok()) << s.error().message();
  for (const Entry& entry : entries) {
    const std::string& name = entry.name;
    struct stat info;
    // lstat looks at the entry itself; stat would follow a link and report the regular file behind
    // it.
    ASSERT_EQ(::lstat((fs::path(Target()) / name).c_str(), &info), 0) << name;
    EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
  }
}

TEST(UnWrapArchivePackage, TarHardLinksBecomePlainFiles) {
  TempDir dir;
  std::string archive = dir / "in.tgz";
  MakeTgz(archive, {{"pkg/file", "content"}, {"pkg/hard", "", AE_IFREG, "", "/etc/passwd"}});
  ASSERT_TRUE(UnWrapArchivePackage(archive, dir / "out").ok());
  struct stat info;
  ASSERT_EQ(::lstat((dir.path() / "out/pkg/hard").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  // A link count of 1 shows that the entry became a file of its own and does not share an inode
  // with another name.
  EXPECT_EQ(info.st_nlink, 1u);
}

// Links already in the target folder are never followed.
TEST_P(UnpackTest, DoesNotFollowLinksAlreadyInTheTarget) {
  fs::path outside = dir_.path() / "outside";
  WriteFile(outside / "secret", "keep");
  fs::create_directories(Target());
  // Two links are planted before unpacking: a folder link used as a middle part of an entry path,
  // and a file link used as its last part. Both entry names look harmless as text, so they can
  // only be refused by looking at the disk.
  fs::create_directory_symlink(outside, fs::path(Target()) / "linkdir");
  fs::create_symlink(outside / "secret", fs::path(Target()) / "linkfile");

  Status s = UnWrapArchivePackage(Archive({{"linkdir/secret", "evil"}}), Target());
  ASSERT_FALSE(s.ok());
  std::string path = Target() + "/linkdir/secret";
  // Only the start and the reason are compared here; the text between them is left open, unlike
  // for the file link below.
  EXPECT_TRUE(s.error().message().starts_with("create archive file [" + path + "] failed, error: ")) << s.error().message();
  EXPECT_NE(s.error().message().find("refusing to follow symbolic link"), std::string::npos) << s.error().message();

  s = UnWrapArchivePackage(Archive({{"linkfile", "evil"}}), Target());
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "create archive file [" + Target() + "/linkfile] failed, error: open " + Target() +
                                     "/linkfile: refusing to follow symbolic link");
  EXPECT_EQ(ReadFile(outside / "secret"), "keep");
  EXPECT_FALSE(fs::exists(outside / "linkdir"));
}

TEST_P(UnpackTest, ReplacesAHardLinkedFileWithoutTouchingItsTwin) {
  fs::path outside = dir_.path() / "outside.txt";
  WriteFile(outside, "keep");
  fs::create_directories(Target());
  // Both names share one inode, so writing into the existing file would change "outside.txt" as
  // well. The unpacker has to put a new file in its place.
  fs::create_hard_link(outside, fs::path(Target()) / "twin.txt");
  ASSERT_TRUE(UnWrapArchivePackage(Archive({{"twin.txt", "new"}}), Target()).ok());
  EXPECT_EQ(ReadFile(fs::path(Target()) / "twin.txt"), "new");
  EXPECT_EQ(ReadFile(outside), "keep");
}

TEST_P(UnpackTest, ReplacesTheWholeContentOfExistingFiles) {
  // The old content is 5000 bytes and the new one 5, so a file that was overwritten but not
  // shortened would show leftover letters.
  WriteFile(fs::path(Target()) / "pkg" / "a.txt", std::string(5000, 'o'));
  ASSERT_TRUE(UnWrapArchivePackage(Archive({{"pkg/a.txt", "short"}}), Target()).ok());
  EXPECT_EQ(ReadFile(fs::path(Target()) / "pkg" / "a.txt"), "short");
}

TEST_P(UnpackTest, SingleFileSizeLimit) {
  struct Case {
    size_t size;
    // A single file may be 1024 bytes over 4M: 4195328 bytes pass and 4195329 fail, although the
    // message speaks of 4M.
    bool ok;
  } cases[] = {{k4M, true}, {k4M + 1024, true}, {k4M + 1025, false}, {k4M + 100000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::string archive = Archive({{"pkg/big", std::string(c.size, 'x')}});
    Status s = UnWrapArchivePackage(archive, Target());
    if (c.ok) {
      ASSERT_TRUE(s.ok()) << s.error().message();
      EXPECT_EQ(fs::file_size(fs::path(Target()) / "pkg/big"), c.size);
      continue;
    }
    ASSERT_FALSE(s.ok());
    std::string path = Target() + "/pkg/big";
    // The reason is the same for both formats, but the text before it differs, and only tgz names
    // the path.
    EXPECT_EQ(s.error().message(), std::string(GetParam().make == &MakeTgz
                                                   ? "decompress char archive file [" + path + "] failed, error: "
                                                   : "unzip copy reader to write failed, err: ") +
                                       "archive file exceed 4M");
  }
}

TEST_P(UnpackTest, RunningTotalLimit) {
  // Each half is 2097153 bytes, so two make 4194306, which is 2 over the limit. The total is
  // checked before a file begins, not while one is written: the second is still written in full
  // and the third is refused.
  const std::string half(k4M / 2 + 1, 'h');
  std::string archive = Archive({{"pkg/1", half}, {"pkg/2", half}, {"pkg/3", "x"}, {"pkg/4", "y"}});
  Status s = UnWrapArchivePackage(archive, Target());
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "archive file exceed 4M");
  EXPECT_EQ(ListTree(fs::path(Target()) / "pkg"), (std::vector<std::string>{"1", "2"}));

  // Exactly 4M in total still lets the next file begin.
  const std::string exact(k4M / 2, 'e');
  // Clears the files of the first part. Two files of 2097152 bytes then make exactly 4194304,
  // which is not over the limit, so "pkg/3" is written.
  fs::remove_all(Target());
  ASSERT_TRUE(UnWrapArchivePackage(Archive({{"pkg/1", exact}, {"pkg/2", exact}, {"pkg/3", "x"}}), Target()).ok());
}

TEST_P(UnpackTest, TargetPathChecks) {
  std::string archive = Archive({{"pkg/a", "a"}});
  WriteFile(dir_.path() / "file", "");
  Status s = UnWrapArchivePackage(archive, dir_ / "file");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "[DecompressError] target path is not a directory");

  // A path below a plain file gives "not a directory" from stat rather than "no such file", so it
  // is an error and not a missing target to be created.
  s = UnWrapArchivePackage(archive, dir_ / "file/below");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "[DecompressError] target archive path is invalid, error: stat " + (dir_ / "file") +
                                     "/below: not a directory");

  // A missing target is made, with its missing parents, as the first file is written.
  ASSERT_TRUE(UnWrapArchivePackage(archive, dir_ / "new/deeper/").ok());
  EXPECT_EQ(ReadFile(dir_.path() / "new/deeper/pkg/a"), "a");
}

TEST_P(UnpackTest, ArchiveThatCannotBeOpened) {
  std::string missing = dir_ / (std::string("missing") + GetParam().suffix);
  Status s = UnWrapArchivePackage(missing, Target());
  ASSERT_FALSE(s.ok());
  // The suffix alone selects the format, so even a file that does not exist gets the message of
  // its format.
  EXPECT_EQ(s.error().message(), std::string(GetParam().make == &MakeTgz ? "open archive file failed: "
                                                                         : "open file failed, error: ") +
                                     "open " + missing + ": no such file or directory");
}

TEST(UnWrapArchivePackage, EmptyFoldersOnlySurviveInZip) {
  TempDir dir;
  std::vector<Entry> entries = {{"pkg/", "", AE_IFDIR}, {"pkg/empty/", "", AE_IFDIR}, {"pkg/a", "a"}};
  MakeTgz(dir / "in.tgz", entries);
  MakeZip(dir / "in.zip", entries);
  ASSERT_TRUE(UnWrapArchivePackage(dir / "in.tgz", dir / "tgz").ok());
  ASSERT_TRUE(UnWrapArchivePackage(dir / "in.zip", dir / "zip").ok());
  // In the tgz case "pkg/" exists only because "pkg/a" needs it; the entry for "pkg/empty/"
  // creates nothing. Zip creates a folder for each folder entry.
  EXPECT_EQ(ListTree(dir.path() / "tgz"), (std::vector<std::string>{"pkg/", "pkg/a"}));
  EXPECT_EQ(ListTree(dir.path() / "zip"), (std::vector<std::string>{"pkg/", "pkg/a", "pkg/empty/"}));
}

TEST(UnWrapArchivePackage, ZipEntryCountLimitCountsFolders) {
  // The folder entry counts too: 1023 files and "pkg/" make 1024 and pass, 1024 files make 1025
  // and fail.
  for (size_t files : {1023u, 1024u}) {
    TempDir dir;
    std::vector<Entry> entries = {{"pkg/", "", AE_IFDIR}};
    for (size_t i = 0; i < files; ++i) entries.push_back({"pkg/f" + std::to_string(i), ""});
    MakeZip(dir / "in.zip", entries);
    Status s = UnWrapArchivePackage(dir / "in.zip", dir / "out");
    if (files + 1 <= 1024) {
      EXPECT_TRUE(s.ok());
      continue;
    }
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message(),
              "too many files will be unzip. The system supports a maximum of 1024 files, but the srcFile size is "
              "1025 ");
    // A zip lists its entries in the central directory, so the count is known and refused before
    // the first write.
    EXPECT_FALSE(fs::exists(dir.path() / "out")) << "nothing may be written";
  }
}

// A small tgz can hold many empty files: 100,000 fit in 620 kB.
TEST(UnWrapArchivePackage, TgzEntryCountLimitCountsFolders) {
  // A tar has no entry count up front, so the limit is noticed while unpacking. The message
  // therefore says "holds more" without a number, and the result is the same for 1025 and 5001
  // entries.
  for (size_t files : {1023u, 1024u, 5000u}) {
    TempDir dir;
    std::vector<Entry> entries = {{"pkg/", "", AE_IFDIR}};
    for (size_t i = 0; i < files; ++i) entries.push_back({"pkg/f" + std::to_string(i), ""});
    MakeTgz(dir / "in.tgz", entries);
    Status s = UnWrapArchivePackage(dir / "in.tgz", dir / "out");
    if (files + 1 <= 1024) {
      ASSERT_TRUE(s.ok()) << s.error().message();
      EXPECT_EQ(ListTree(dir.path() / "out/pkg").size(), files);
      continue;
    }
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message(),
              "too many files will be untar. The system supports a maximum of 1024 files, but the srcFile holds more ");
    // Files written before the limit was reached may remain: 1024 entries less the folder leave at
    // most 1023.
    EXPECT_LE(ListTree(dir.path() / "out/pkg").size(), 1023u);
  }
}

TEST(UnWrapArchivePackage, FormatIsChosenByTheNameOnly) {
  TempDir dir;
  for (const char* name : {"in.TGZ", "in.gz", "in.Zip", "in.tar"}) {
    WriteFile(dir.path() / name, "whatever");
    Status s = UnWrapArchivePackage(dir / name, dir / "out");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message(), "archive type format not supported") << name;
  }
  // The name sends this zip to the gzip reader, which fails on the first bytes; the content is not
  // used to choose another format.
  MakeZip(dir / "zip-named.tgz", {{"a", "a"}});
  Status s = UnWrapArchivePackage(dir / "zip-named.tgz", dir / "out");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "gzip open failed, error: gzip: invalid header");
}

// Flips one byte of a file.
void Corrupt(const std::string& path, long offsetFromEnd) {
  std::string bytes = ReadFile(path);
  // Offset 1 is the last byte and the file size is the first, so the offset must lie between those
  // two. XOR with a value other than zero changes the byte whatever it was.
  bytes[bytes.size() - static_cast<size_t>(offsetFromEnd)] ^= 0x5a;
  WriteFile(path, bytes);
}

void Truncate(const std::string& path, size_t size) { ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0); }

TEST(UnWrapArchivePackage, CorruptGzipGivesClearErrors) {
  std::string data;
  // Numbers that jump about (0, 7919, 5831, ...) compress poorly, so the archive stays large
  // enough for the half cut and the damage at byte 200 to fall inside the compressed data. The
  // largest product is about 158 million and fits an int.
  for (int i = 0; i < 20000; ++i) data += std::to_string(i * 7919 % 10007) + ",";
  // The damage is placed by the gzip layout: the last 8 bytes are the CRC-32 and then the length,
  // so offset 8 from the end hits the checksum and offset 2 the length. An offset of file size -
  // 200 is byte 200 from the start, well past the header.
  struct Case {
    const char* label;
    void (*damage)(const std::string&);
    const char* message;  // a prefix of the expected error
  } cases[] = {
      {"empty file", [](const std::string& p) { Truncate(p, 0); }, "gzip open failed, error: EOF"},
      {"short header", [](const std::string& p) { Truncate(p, 5); }, "gzip open failed, error: unexpected EOF"},
      {"bad magic", [](const std::string& p) { Corrupt(p, static_cast<long>(fs::file_size(p))); },
       "gzip open failed, error: gzip: invalid header"},
      {"truncated data", [](const std::string& p) { Truncate(p, fs::file_size(p) / 2); }, "unexpected EOF"},
      {"bad trailer checksum", [](const std::string& p) { Corrupt(p, 8); }, "gzip: invalid checksum"},
      {"bad trailer length", [](const std::string& p) { Corrupt(p, 2); }, "gzip: invalid checksum"},
      {"corrupt deflate data", [](const std::string& p) { Corrupt(p, static_cast<long>(fs::file_size(p)) - 200); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    std::string archive = dir / "in.tgz";
    MakeTgz(archive, {{"pkg/data.txt", data}, {"pkg/after.txt", "after"}});
    c.damage(archive);
    Status s = UnWrapArchivePackage(archive, dir / "out");
    // In the two trailer cases the whole tar is intact, so the error appears only if the unpacker
    // reads the gzip stream to its very end.
    ASSERT_FALSE(s.ok());
    std::string message = s.error().message();
    // The text may stand anywhere in the message, as the unpacker can put its own words before the
    // gzip error.
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

TEST(UnWrapArchivePackage, NotATarInsideGzip) {
  TempDir dir;
  std::string archive = dir / "in.tgz";
  gzFile out = gzopen(archive.c_str(), "wb");
  // 2000 bytes are more than one 512-byte tar header, so the reader gets a full block that is not
  // a valid header, rather than a short read.
  std::string text(2000, 'z');
  gzwrite(out, text.data(), static_cast<unsigned>(text.size()));
  gzclose(out);
  Status s = UnWrapArchivePackage(archive, dir / "out");
  ASSERT_FALSE(s.ok());
  EXPECT_FALSE(s.error().message().empty());
  EXPECT_FALSE(fs::exists(dir.path() / "out"));
}

TEST(UnWrapArchivePackage, EmptyTarUnpacksToNothing) {
  TempDir dir;
  MakeTgz(dir / "in.tgz", {});
  ASSERT_TRUE(UnWrapArchivePackage(dir / "in.tgz", dir / "out").ok());
  // The target is created along with the first file, so an archive without entries leaves no
  // folder behind.
  EXPECT_FALSE(fs::exists(dir.path() / "out"));
}

// Offsets of the local and central headers of a zip's only entry.
std::pair<size_t, size_t> HeaderOffsets(const std::string& bytes) {
  // Searches for the header signatures. This gives the right offsets only while the zip has one
  // entry whose data does not contain them.
  return {bytes.find("PK\x03\x04"), bytes.find("PK\x01\x02")};
}

TEST(UnWrapArchivePackage, CorruptZipGivesClearErrors) {
  TempDir dir;
  std::string archive = dir / "in.zip";

  WriteFile(archive, "this is not a zip archive at all");
  Status s = UnWrapArchivePackage(archive, dir / "out");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "open file failed, error: zip: not a valid zip file");

  // Stored data that no longer matches its CRC-32.
  MakeZip(archive, {{"pkg/a.txt", "original content"}}, "store");
  std::string bytes = ReadFile(archive);
  // Changes one letter in the stored data. The length stays the same, so only the checksum can
  // reveal it.
  bytes[bytes.find("original")] = 'O';
  WriteFile(archive, bytes);
  s = UnWrapArchivePackage(archive, dir / "out");
  ASSERT_FALSE(s.ok());
  EXPECT_TRUE(s.error().message().starts_with("unzip copy reader to write failed, err: ")) << s.error().message();
  EXPECT_NE(s.error().message().find("CRC"), std::string::npos) << s.error().message();

  // An unknown compression method fails before any file is made.
  MakeZip(archive, {{"pkg/a.txt", "content"}}, "store");
  bytes = ReadFile(archive);
  auto [local, central] = HeaderOffsets(bytes);
  // The method is stored twice: at offset 8 of the local header and at offset 10 of the central
  // one, which has an extra version field in front. Both are changed so that the headers agree.
  bytes[local + 8] = 97;
  bytes[central + 10] = 97;
  WriteFile(archive, bytes);
  // The step before used the same entry name, so the old output has to go before the last check
  // can show that no file was made.
  fs::remove_all(dir.path() / "out");
  s = UnWrapArchivePackage(archive, dir / "out");
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.error().message().find("compression method"), std::string::npos) << s.error().message();
  EXPECT_FALSE(fs::exists(dir.path() / "out/pkg/a.txt"));

  // Truncated in the middle of the data: the central directory is gone.
  MakeZip(archive, {{"pkg/a.txt", std::string(10000, 'q')}});
  Truncate(archive, fs::file_size(archive) / 2);
  s = UnWrapArchivePackage(archive, dir / "out");
  ASSERT_FALSE(s.ok());
  EXPECT_TRUE(s.error().message().starts_with("open file failed, error: ")) << s.error().message();
}

TEST(UnWrapArchivePackage, ZipLinkEntriesHoldTheirTargetText) {
  TempDir dir;
  MakeZip(dir / "in.zip", {{"pkg/link", "", AE_IFLNK, "../../etc/passwd"}});
  ASSERT_TRUE(UnWrapArchivePackage(dir / "in.zip", dir / "out").ok());
  // A zip keeps the target of a link as the entry's data, so the regular file that replaces the
  // link holds that path as text.
  EXPECT_EQ(ReadFile(dir.path() / "out/pkg/link"), "../../etc/passwd");
}

}  // namespace
}  // namespace zuziradi::archive::testing

namespace zuziradi::archive::testing {
namespace {

TEST(UnWrapArchivePackage, EntryBelowAFileFails) {
  TempDir dir;
  std::string root = dir / "out";
  // The order matters: "pkg" is unpacked as a file first, and "pkg/x" then needs a folder of that
  // name. The error names "pkg", where the mkdir fails, and not the entry alone.
  MakeTgz(dir / "in.tgz", {{"pkg", "a file"}, {"pkg/x", "x"}});
  Status s = UnWrapArchivePackage(dir / "in.tgz", root);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(),
            "create archive file [" + root + "/pkg/x] failed, error: mkdir " + root + "/pkg: not a directory");

  MakeZip(dir / "in.zip", {{"pkg", "a file"}, {"pkg/sub/", "", AE_IFDIR}});
  // A new target is used because "out" already holds the file "pkg" from the tgz part. Here a
  // folder entry fails, and its message quotes the entry name as stored, with the closing slash.
  s = UnWrapArchivePackage(dir / "in.zip", dir / "out2");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(),
            "create file [pkg/sub/] dir failed, error: mkdir " + (dir / "out2") + "/pkg: not a directory");
}

}  // namespace
}  // namespace zuziradi::archive::testing
