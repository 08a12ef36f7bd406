// What the Helm tests share: chart folders written file by file, the test
// archives under data/archives, and texts of loaded parts to compare.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "codec/fields.hpp"
#include "codec/json_text.hpp"
#include "helm/helm.hpp"
#include "support/support.hpp"

namespace zuziradi::helm::testing {

namespace fs = std::filesystem;

using ChartFiles = std::vector<std::pair<std::string, std::string>>;

inline void WriteChart(const fs::path& dir, const ChartFiles& files) {
  for (const auto& [name, content] : files) zztest::WriteFile(dir / name, content);
}

inline fs::path ArchivePath(std::string_view name) { return zztest::SourcePath("tests/helm/data/archives") / name; }

// "a, b, c": the names of files in their order.
inline std::string Names(const std::vector<File>& files) {
  std::string out;
  for (const File& f : files) {
    if (!out.empty()) out += ", ";
    out += f.name;
  }
  return out;
}

// A JSON value as Go's json.Marshal writes a decoded map (keys sorted).
inline std::string JsonText(const Json& value) {
  Json sorted = codec::CopyJson(value);
  codec::SortKeys(sorted);
  return codec::WriteJson(sorted);
}

inline std::string MetadataJson(const Metadata& metadata) { return JsonText(codec::ToJsonValue(metadata)); }

template <class T>
std::string ErrorText(const Result<T>& result) {
  return result.ok() ? "(no error)" : result.error().message();
}

// A minimal valid Chart.yaml.
inline std::string ChartYaml(std::string_view name, std::string_view version = "1.0.0") {
  return "apiVersion: v2\nname: " + std::string(name) + "\nversion: " + std::string(version) + "\n";
}

}  // namespace zuziradi::helm::testing
