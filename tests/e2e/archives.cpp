/*
 * Writes and lists test archives through libarchive. Writing takes the entries in the given order
 * without checking their names, so a case can hold names that a normal packer would refuse.
 * Listing detects format and compression from the data, so one reader serves both formats written
 * here.
 */
#include "e2e/archives.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>

namespace zuziradi::e2e {

void WriteArchive(const std::filesystem::path& path, ArchiveFormat format, const std::vector<ArchiveEntry>& entries) {
  archive* out = archive_write_new();
  if (format == ArchiveFormat::kZip) {
    archive_write_set_format_zip(out);
  } else {
    archive_write_add_filter_gzip(out);
    archive_write_set_format_pax_restricted(out);
  }
  if (archive_write_open_filename(out, path.c_str()) != ARCHIVE_OK) {
    archive_write_free(out);
    throw std::runtime_error("cannot write " + path.string());
  }
  for (const ArchiveEntry& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_filetype(entry, e.folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry, e.folder ? 0755 : 0644);
    // The size is part of the entry's header, so it must be set before archive_write_header;
    // folders carry no data and get 0.
    archive_entry_set_size(entry, e.folder ? 0 : static_cast<la_int64_t>(e.content.size()));
    archive_write_header(out, entry);
    if (!e.folder) archive_write_data(out, e.content.data(), e.content.size());
    archive_entry_free(entry);
  }
  archive_write_close(out);
  archive_write_free(out);
}

std::vector<std::string> ArchiveEntryNames(const std::filesystem::path& path) {
  archive* in = archive_read_new();
  archive_read_support_filter_all(in);
  archive_read_support_format_all(in);
  std::vector<std::string> names;
  // An archive that cannot be opened gives an empty list, not an exception as in WriteArchive.
  if (archive_read_open_filename(in, path.c_str(), 10240) == ARCHIVE_OK) {
    archive_entry* entry = nullptr;
    while (archive_read_next_header(in, &entry) == ARCHIVE_OK) {
      std::string name = archive_entry_pathname(entry);
      if (archive_entry_filetype(entry) == AE_IFDIR && !name.ends_with("/")) name += "/";
      names.push_back(std::move(name));
      archive_read_data_skip(in);
    }
  }
  archive_read_free(in);
  return names;
}

}  // namespace zuziradi::e2e
