// Building a chart from its files (Helm's LoadFiles), and the entry point
// that tells folders from archives.
#include <sys/stat.h>

#include <cerrno>
#include <map>

#include "codec/yaml.hpp"
#include "files/files.hpp"
#include "gostd/path.hpp"
#include "helm/loader_internal.hpp"
#include "helm/values.hpp"

namespace zuziradi::helm {
namespace {

// sigs.k8s.io/yaml's Unmarshal into a record, in its two steps: the first
// YAML document as JSON, then the JSON decoded into the record, which may
// already hold values. Numbers and booleans fill text fields as their texts.
Result<Json> YamlDocument(std::string_view text) {
  auto doc = codec::ParseYamlValue(text);
  if (!doc.ok()) return Error("error converting YAML to JSON: " + doc.error().message(), doc.error());
  return doc;
}

template <class T>
Status DecodeRecord(const Json& doc, T& out) {
  codec::DecodeContext ctx;
  ctx.scalarsAsText = true;
  codec::Codec<T>::decode(doc, out, ctx);
  if (ctx.failed()) return Error("error unmarshaling JSON: while decoding JSON: " + ctx.error->message());
  return Ok();
}

template <class T>
Status UnmarshalYaml(std::string_view text, T& out) {
  auto doc = YamlDocument(text);
  if (!doc.ok()) return doc.error();
  return DecodeRecord(*doc, out);
}

// A lock file: a document that is null leaves no lock at all.
Status UnmarshalLock(std::string_view text, std::optional<Lock>& lock) {
  auto doc = YamlDocument(text);
  if (!doc.ok()) return doc.error();
  if (doc->is_null()) {
    lock.reset();
    return Ok();
  }
  lock.emplace();
  return DecodeRecord(*doc, *lock);
}

Result<Chart> LoadArchiveIn(std::string_view bytes, LoadContext& ctx) {
  auto reader = archive::TgzEntryReader::OpenBytes(bytes, ctx.budget);
  if (!reader.ok()) return reader.error();
  auto files = ReadArchiveEntries(*reader);
  if (!files.ok()) return files.error();
  return LoadFilesIn(std::move(files).value(), ctx);
}

// One sub-chart: an archive "charts/<key>" (a .tgz key) or a folder.
Result<Chart> LoadSubchart(const std::string& key, std::vector<File>& group, LoadContext& ctx) {
  if (gostd::path::Ext(key) == ".tgz") return LoadArchiveIn(group.front().data, ctx);
  // Plain files directly under charts/ belong to no sub-chart.
  std::vector<File> inner;
  for (File& f : group) {
    auto slash = f.name.find('/');
    if (slash == std::string::npos) continue;
    f.name.erase(0, slash + 1);
    inner.push_back(std::move(f));
  }
  return LoadFilesIn(std::move(inner), ctx);
}

// Loads the sub-charts grouped under charts/, in ascending order of their
// keys (Helm's order is that of a Go map, so random).
Status LoadSubcharts(Chart& chart, std::map<std::string, std::vector<File>>& groups, LoadContext& ctx) {
  for (auto& [key, group] : groups) {
    if (key.starts_with('_') || key.starts_with('.')) continue;
    if (gostd::path::Ext(key) == ".tgz" && group.front().name != key) {
      return Error("error unpacking tar in " + chart.Name() + ": expected " + key + ", got " + group.front().name);
    }
    std::string context = "error unpacking " + key + " in " + chart.Name();
    if (ctx.depth >= kMaxChartDepth) {
      return Error(context + ": sub-charts nest more than " + std::to_string(kMaxChartDepth) + " levels deep");
    }
    ++ctx.depth;
    auto sub = LoadSubchart(key, group, ctx);
    --ctx.depth;
    if (!sub.ok()) return Wrap(context, sub.error());
    chart.AddDependency(std::move(sub).value());
  }
  return Ok();
}

}  // namespace

Result<Chart> LoadFilesIn(std::vector<File> files, LoadContext& ctx) {
  Chart chart;
  bool haveMetadata = false;
  chart.raw = files;
  for (const File& f : files) {
    if (f.name != "Chart.yaml") continue;
    haveMetadata = true;
    if (Status decoded = UnmarshalYaml(f.data, chart.metadata); !decoded.ok()) {
      return Wrap("cannot load Chart.yaml", decoded.error());
    }
    // Charts of Helm 2 have no apiVersion.
    if (chart.metadata.APIVersion.empty()) chart.metadata.APIVersion = kAPIVersionV1;
  }

  std::map<std::string, std::vector<File>> subcharts;
  for (File& f : files) {
    const std::string& name = f.name;
    if (name == "Chart.yaml") continue;
    if (name == "Chart.lock") {
      if (Status s = UnmarshalLock(f.data, chart.lock); !s.ok()) return Wrap("cannot load Chart.lock", s.error());
    } else if (name == "values.yaml") {
      auto values = DecodeValues(f.data);
      if (!values.ok()) return Wrap("cannot load values.yaml", values.error());
      chart.values = std::move(values).value();
      chart.valuesText = f.data;
    } else if (name == "values.schema.json") {
      chart.schema = f.data;
    } else if (name == "requirements.yaml") {
      haveMetadata = true;
      if (chart.metadata.APIVersion != kAPIVersionV1) {
        ctx.Warn(
            "Warning: Dependencies are handled in Chart.yaml since apiVersion \"v2\". We recommend migrating "
            "dependencies to Chart.yaml.");
      }
      if (Status s = UnmarshalYaml(f.data, chart.metadata); !s.ok()) {
        return Wrap("cannot load requirements.yaml", s.error());
      }
      if (chart.metadata.APIVersion == kAPIVersionV1) chart.files.push_back(f);
    } else if (name == "requirements.lock") {
      if (Status s = UnmarshalLock(f.data, chart.lock); !s.ok()) {
        return Wrap("cannot load requirements.lock", s.error());
      }
      haveMetadata = true;
      if (chart.metadata.APIVersion == kAPIVersionV1) chart.files.push_back(f);
    } else if (name.starts_with("templates/")) {
      chart.templates.push_back(f);
    } else if (name.starts_with("charts/")) {
      if (gostd::path::Ext(name) == ".prov") {
        chart.files.push_back(f);
        continue;
      }
      std::string rest = name.substr(7);
      std::string key = rest.substr(0, rest.find('/'));
      subcharts[key].push_back({std::move(rest), std::move(f.data)});
    } else {
      chart.files.push_back(f);
    }
  }

  if (!haveMetadata) return Error("Chart.yaml file is missing");
  ZZ_TRY(ValidateMetadata(chart.metadata));
  ZZ_TRY(LoadSubcharts(chart, subcharts, ctx));
  return chart;
}

Result<Chart> LoadFiles(std::vector<File> files, Warnings* warnings) {
  LoadContext ctx;
  ctx.warnings = warnings;
  return LoadFilesIn(std::move(files), ctx);
}

Result<Chart> LoadArchive(std::string_view bytes, Warnings* warnings) {
  LoadContext ctx;
  ctx.warnings = warnings;
  return LoadArchiveIn(bytes, ctx);
}

Result<std::vector<File>> LoadArchiveFiles(std::string_view bytes) {
  archive::ReadBudget budget;
  auto reader = archive::TgzEntryReader::OpenBytes(bytes, budget);
  if (!reader.ok()) return reader.error();
  return ReadArchiveEntries(*reader);
}

Result<Chart> LoadChart(const std::string& path, Warnings* warnings) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return files::PathError("stat", path, errno);
  if (S_ISDIR(st.st_mode)) return LoadDir(path, warnings);
  return LoadArchiveFile(path, warnings);
}

}  // namespace zuziradi::helm
