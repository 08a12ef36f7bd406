// Test fixtures for archives: temporary folders, and archives built entry by
// entry with libarchive, so that tests can craft names and entry kinds that
// the packers never produce.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/support.hpp"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace zuziradi::archive::testing {

namespace fs = std::filesystem;

using zztest::ListTree;
using zztest::ReadFile;
using zztest::TempDir;
using zztest::WriteFile;

// One entry of a crafted archive.
struct Entry {
  std::string name;
  std::string data;
  unsigned type = AE_IFREG;  // AE_IFDIR, AE_IFLNK, AE_IFIFO, ...
  std::string link;          // symbolic link target
  std::string hardlink;      // hard link target
};

// Each entry is written as a header and then its data, and is freed before the next one starts.
// The function returns void because the ASSERT macros leave it with a bare return.
inline void AddEntries(struct archive* a, const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_filetype(entry, e.type);
    archive_entry_set_perm(entry, e.type == AE_IFDIR ? 0755 : 0644);
    // The size is part of the header, so it must be set before the header is written; libarchive
    // takes no more data for the entry than was declared here.
    archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
    if (!e.link.empty()) archive_entry_set_symlink(entry, e.link.c_str());
    if (!e.hardlink.empty()) archive_entry_set_hardlink(entry, e.hardlink.c_str());
    // libarchive's result codes get worse as they fall below zero, so ARCHIVE_OK and ARCHIVE_WARN
    // pass here while a failed or fatal header stops the test.
    ASSERT_GE(archive_write_header(a, entry), ARCHIVE_WARN) << archive_error_string(a);
    if (!e.data.empty()) {
      ASSERT_EQ(archive_write_data(a, e.data.data(), e.data.size()), static_cast<la_ssize_t>(e.data.size()));
    }
    archive_entry_free(entry);
  }
}

inline void MakeTgz(const std::string& path, const std::vector<Entry>& entries) {
  struct archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  // Restricted pax writes plain ustar headers and adds a pax record just for entries that need
  // one, such as a name too long for ustar.
  archive_write_set_format_pax_restricted(a);
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  AddEntries(a, entries);
  archive_write_close(a);
  archive_write_free(a);
}

// compression: "deflate" or "store".
inline void MakeZip(const std::string& path, const std::vector<Entry>& entries,
                    const char* compression = "deflate") {
  struct archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  // With "store" the data bytes stand unchanged in the file, so a test can find and patch them.
  archive_write_set_format_option(a, "zip", "compression", compression);
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  AddEntries(a, entries);
  archive_write_close(a);
  archive_write_free(a);
}

// One entry as read back from an archive.
struct ReadEntry {
  std::string name;
  unsigned type;
  unsigned perm;
  long long mtime;
  // Tells an entry without a time from one whose time is 0, as mtime reads 0 for both.
  bool mtimeSet;
  long long uid, gid;
  std::string uname, gname;
  std::string data;
};

inline std::vector<ReadEntry> ReadArchive(const std::string& path) {
  std::vector<ReadEntry> out;
  struct archive* a = archive_read_new();
  archive_read_support_filter_gzip(a);
  archive_read_support_format_tar(a);
  // The seekable reader works from the central directory at the end of the zip.
  archive_read_support_format_zip_seekable(a);
  EXPECT_EQ(archive_read_open_filename(a, path.c_str(), 65536), ARCHIVE_OK);
  archive_entry* entry;
  // Any result other than ARCHIVE_OK ends the loop, be it the end of the archive or an error.
  while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
    ReadEntry e;
    // The getter can return null, for example when the name does not convert to the current
    // locale, and a std::string must not be built from null.
    e.name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
    e.type = archive_entry_filetype(entry);
    e.perm = archive_entry_perm(entry);
    e.mtime = archive_entry_mtime(entry);
    e.mtimeSet = archive_entry_mtime_is_set(entry);
    e.uid = archive_entry_uid(entry);
    e.gid = archive_entry_gid(entry);
    e.uname = archive_entry_uname(entry) ? archive_entry_uname(entry) : "";
    e.gname = archive_entry_gname(entry) ? archive_entry_gname(entry) : "";
    char buffer[65536];
    la_ssize_t n;
    while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0) e.data.append(buffer, static_cast<size_t>(n));
    out.push_back(std::move(e));
  }
  archive_read_free(a);
  return out;
}

}  // namespace zuziradi::archive::testing
