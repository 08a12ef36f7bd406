// Loading a chart from a gzip-compressed tar: the entry checks of Helm's
// archive loader, plus a refusal of links that lead out of the chart.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/files.hpp"
#include "gostd/path.hpp"
#include "gostd/strconv.hpp"
#include "gostd/strings.hpp"
#include "helm/loader_internal.hpp"
#include "sniff/sniff.hpp"

namespace zuziradi::helm {
namespace {

bool IsDrivePath(std::string_view name) {
  return name.size() >= 3 && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z')) &&
         name[1] == ':' && name[2] == '/';
}

bool LeavesBase(std::string_view cleaned) { return cleaned == ".." || cleaned.starts_with("../"); }

// Helm keeps links as empty files; a link whose target lies outside the
// chart is refused all the same, so that nothing that unpacks the chart
// later can be led out of it.
Status CheckLink(const archive::TarEntryHeader& header, std::string_view name, std::string_view delimiter) {
  std::string target = gostd::strings::ReplaceAll(header.linkname, "\\", "/");
  bool outside = false;
  if (header.IsSymlink()) {
    outside = gostd::path::IsAbs(target) || LeavesBase(gostd::path::Join({gostd::path::Dir(name), target}));
  } else if (header.IsHardLink()) {
    // A hard link names an archive entry, chart folder first.
    auto parts = gostd::strings::Split(header.linkname, delimiter);
    std::vector<std::string> rest(parts.begin() + 1, parts.end());
    std::string inChart = gostd::strings::ReplaceAll(gostd::strings::Join(rest, delimiter), delimiter, "/");
    outside = gostd::path::IsAbs(inChart) || LeavesBase(gostd::path::Clean(inChart));
  }
  if (!outside) return Ok();
  return Error("chart illegally contains a link outside the base directory: " + gostd::strconv::Quote(header.name) +
               " -> " + gostd::strconv::Quote(header.linkname));
}

}  // namespace

Result<std::vector<File>> ReadArchiveEntries(archive::TgzEntryReader& reader) {
  std::vector<File> files;
  archive::TarEntryHeader header;
  for (;;) {
    auto more = reader.Next(header);
    if (!more.ok()) return more.error();
    if (!*more) break;
    if (header.IsDir() || header.IsPaxHeader()) continue;
    // Archives made on Windows may separate with backslashes.
    std::string_view delimiter = header.name.find('\\') != std::string::npos ? "\\" : "/";
    auto parts = gostd::strings::Split(header.name, delimiter);
    std::vector<std::string> rest(parts.begin() + 1, parts.end());
    std::string name = gostd::strings::ReplaceAll(gostd::strings::Join(rest, delimiter), delimiter, "/");
    if (gostd::path::IsAbs(name)) return Error("chart illegally contains absolute paths");
    name = gostd::path::Clean(name);
    if (name == ".") {
      return Error("chart illegally contains content outside the base directory: " +
                   gostd::strconv::Quote(header.name));
    }
    if (name.starts_with("..")) return Error("chart illegally references parent directory");
    if (IsDrivePath(name)) return Error("chart contains illegally named files");
    if (parts.front() == "Chart.yaml") return Error("chart yaml not in base directory");
    ZZ_TRY(CheckLink(header, name, delimiter));
    auto data = reader.ReadData();
    if (!data.ok()) return data.error();
    files.push_back({std::move(name), WithoutByteOrderMark(std::move(data).value())});
  }
  if (files.empty()) return Error("no files in chart archive");
  return files;
}

Result<Chart> LoadArchiveFile(const std::string& path, Warnings* warnings) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return files::PathError("stat", path, errno);
  if (S_ISDIR(st.st_mode)) return Error("cannot load a directory");
  files::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return files::PathError("open", path, errno);

  // What the first 512 bytes look like (the rest of the buffer zeros, as
  // Helm sniffs its whole buffer), to say what a non-archive seems to be.
  std::string head(512, '\0');
  ssize_t n;
  do {
    n = ::read(fd.get(), head.data(), head.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    return Wrap("file '" + path + "' cannot be read", files::PathError("read", path, errno));
  }
  std::string type = sniff::DetectContentType(head);
  if (type != "application/x-gzip") {
    if (path.ends_with(".yml") || path.ends_with(".yaml")) {
      return Error("file '" + path + "' seems to be a YAML file, but expected a gzipped archive");
    }
    return Error("file '" + path + "' does not appear to be a gzipped archive; got '" + type + "'");
  }
  if (::lseek(fd.get(), 0, SEEK_SET) < 0) return files::PathError("seek", path, errno);

  LoadContext ctx;
  ctx.warnings = warnings;
  auto loaded = [&]() -> Result<Chart> {
    auto reader = archive::TgzEntryReader::Open(fd.get(), path, ctx.budget);
    if (!reader.ok()) return reader.error();
    auto files = ReadArchiveEntries(*reader);
    if (!files.ok()) return files.error();
    return LoadFilesIn(std::move(files).value(), ctx);
  }();
  if (!loaded.ok() && Is(loaded.error(), archive::kInvalidGzipHeader)) {
    return Error("file '" + path + "' does not appear to be a valid chart file (details: gzip: invalid header)");
  }
  return loaded;
}

}  // namespace zuziradi::helm
