// Loading a chart as Helm's loader does: from a folder (with .helmignore)
// or a gzip-compressed tar, into a Chart with its sub-charts. Errors carry
// Helm's texts ("Chart.yaml file is missing", "error unpacking sub in top:
// ...", "validation: chart.metadata.name is required", ...).
//
// Archives are read within the project's unpacking limits (4 MiB of file
// data and 1024 entries for one load, nested archives included), and an
// archive entry that is a link pointing outside the chart is refused.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "helm/chart.hpp"
#include "zuziradi/error.hpp"

namespace zuziradi::helm {

// Lines Helm writes to its log while it loads or computes values (found
// symbolic links, coalescing conflicts, ...), collected instead of printed.
using Warnings = std::vector<std::string>;

// Adds a line to the caller's warnings, if the caller collects them.
inline void Warn(Warnings* warnings, std::string line) {
  if (warnings) warnings->push_back(std::move(line));
}

// The UTF-8 byte order mark, which Helm drops from the start of some files.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Sub-charts may nest this deep below the chart being loaded.
inline constexpr int kMaxChartDepth = 64;

// A folder or an archive file, by what the path names; a path that cannot
// be looked at fails with the system's error ("stat x: no such file or
// directory").
Result<Chart> LoadChart(const std::string& path, Warnings* warnings = nullptr);

// A chart folder. Symbolic links are followed (each one noted in warnings);
// files that are neither regular files nor folders fail the load.
Result<Chart> LoadDir(const std::string& dir, Warnings* warnings = nullptr);

// A chart archive file: anything but gzip data fails with a hint at what
// the file seems to be.
Result<Chart> LoadArchiveFile(const std::string& path, Warnings* warnings = nullptr);

// A chart archive held in memory.
Result<Chart> LoadArchive(std::string_view bytes, Warnings* warnings = nullptr);

// The files of a chart archive held in memory: the first path element (the
// chart's folder) removed from every name, folders and PAX records left
// out, a leading byte-order mark removed from every file.
Result<std::vector<File>> LoadArchiveFiles(std::string_view bytes);

// Builds a chart from its files, named relative to the chart ("Chart.yaml",
// "templates/x.yaml", "charts/sub/Chart.yaml", ...), in load order.
Result<Chart> LoadFiles(std::vector<File> files, Warnings* warnings = nullptr);

}  // namespace zuziradi::helm
