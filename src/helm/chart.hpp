// The loaded chart: Chart.yaml metadata, lock file, templates, values,
// schema, other files and the sub-chart tree, as Helm's chart package holds
// them, with the JSON field tables through which they are decoded.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/fields.hpp"
#include "zuziradi/error.hpp"
#include "zuziradi/values.hpp"

namespace zuziradi::helm {

// One file of a chart, named by its "/"-separated path below the chart.
struct File {
  std::string name;
  std::string data;

  friend bool operator==(const File&, const File&) = default;
};

// Chart.yaml "maintainers" item.
struct Maintainer {
  std::string Name;
  std::string Email;
  std::string URL;

  friend bool operator==(const Maintainer&, const Maintainer&) = default;
};

// A dependency of Chart.yaml, requirements.yaml or a lock file.
struct Dependency {
  std::string Name;
  std::string Version;  // a range in Chart.yaml, a version in a lock file
  std::string Repository;
  std::string Condition;  // comma-separated value paths
  List<std::string> Tags;
  bool Enabled = false;  // set by dependency processing
  // Each item a text (an exported table's name) or a map {child, parent}.
  List<Json> ImportValues;
  std::string Alias;

  friend bool operator==(const Dependency&, const Dependency&) = default;
};

// Chart.yaml. Lists of records hold absent (null) items as empty boxes.
struct Metadata {
  std::string Name;
  std::string Home;
  List<std::string> Sources;
  std::string Version;
  std::string Description;
  List<std::string> Keywords;
  List<Box<Maintainer>> Maintainers;
  std::string Icon;
  std::string APIVersion;
  std::string Condition;
  std::string Tags;
  std::string AppVersion;
  bool Deprecated = false;
  Map<std::string> Annotations;
  std::string KubeVersion;
  List<Box<Dependency>> Dependencies;
  std::string Type;

  friend bool operator==(const Metadata&, const Metadata&) = default;
};

// The "generated" time of a lock file, kept as its RFC 3339 text.
struct LockTime {
  std::string text;

  friend bool operator==(const LockTime&, const LockTime&) = default;
};

// Chart.lock or requirements.lock.
struct Lock {
  LockTime Generated;
  std::string Digest;
  List<Box<Dependency>> Dependencies;

  friend bool operator==(const Lock&, const Lock&) = default;
};

// A CustomResourceDefinition file of a chart's crds/ folder.
struct CRD {
  std::string name;      // the file's name in its chart ("crds/x.yaml")
  std::string filename;  // with the chart's full path before it
  std::string data;
};

inline constexpr std::string_view kAPIVersionV1 = "v1";
inline constexpr std::string_view kAPIVersionV2 = "v2";

// A chart and its sub-charts. The sub-charts are owned by value; each knows
// its parent, and copies and moves keep those links right.
class SharedTable;

class Chart {
 public:
  // Every file as it was loaded, in load order (a sub-chart's names without
  // its "charts/<key>/" prefix).
  std::vector<File> raw;
  Metadata metadata;
  std::optional<Lock> lock;
  // Files under templates/, in load order.
  std::vector<File> templates;
  // values.yaml as Helm decodes it (every number a float): an object, or
  // null when there is no values.yaml or it holds no document.
  Json values;
  // values.yaml as it was read (the byte-order mark removed), when present.
  std::optional<std::string> valuesText;
  // values.schema.json, unparsed, when present.
  std::optional<std::string> schema;
  // Every other file: crds/, README.md, .helmignore, charts/*.prov, ...
  std::vector<File> files;
  // values as dependency processing and coalescing share them (see
  // helm/shared_table.hpp): copies of a chart share one, as Go's chart
  // copies share their values map. Made when first needed.
  mutable std::shared_ptr<SharedTable> sharedValues;

  Chart() = default;
  Chart(const Chart& other);
  Chart(Chart&& other) noexcept;
  Chart& operator=(const Chart& other);
  Chart& operator=(Chart&& other) noexcept;
  ~Chart() = default;

  const std::string& Name() const { return metadata.Name; }
  bool IsRoot() const { return parent_ == nullptr; }
  const Chart* Parent() const { return parent_; }
  const Chart& Root() const { return parent_ ? parent_->Root() : *this; }
  // Chart names from the root joined by "." ("top.sub.subsub").
  std::string ChartPath() const;
  // Chart names from the root joined by "/charts/" ("top/charts/sub"): the
  // prefix of the chart's template names.
  std::string ChartFullPath() const;
  // Whether Chart.yaml says type "library" (letter case ignored).
  bool IsLibrary() const;
  // Files under crds/ ending in .yaml, .yml or .json (letter case ignored),
  // of this chart and then of its sub-charts.
  std::vector<CRD> CRDObjects() const;

  std::span<Chart> Dependencies() { return dependencies_; }
  std::span<const Chart> Dependencies() const { return dependencies_; }
  // Both make this chart the parent of the charts given (their paths start
  // with this chart's).
  void AddDependency(Chart chart);
  void SetDependencies(std::vector<Chart> charts);
  // Renames a copy of a chart for a dependency's alias. As Helm's copy, it
  // keeps the sub-charts of the chart copied, whose paths still go through
  // the old name until SetDependencies gives them to the copy.
  void RenameForAlias(std::string alias);

 private:
  void Relink();
  // The path that the sub-charts' paths start with.
  std::string ChildrenPath() const;
  std::string ChildrenDottedPath() const;

  std::vector<Chart> dependencies_;
  const Chart* parent_ = nullptr;
  // The name the sub-charts see when the chart was renamed for an alias
  // and they were not given to it; empty otherwise.
  std::string childrenName_;
};

// "validation: <text>", the error of metadata validation.
Error ValidationError(std::string_view text);

// Metadata validation as chart loading does it: the free-text fields are
// normalised in place (white space becomes " ", characters that cannot be
// printed are dropped), then the first failed check is returned.
Status ValidateMetadata(Metadata& metadata);

// Whether text is a version in Masterminds semantic-version syntax (chart
// versions), and whether version satisfies a Masterminds range; a text that
// does not parse never satisfies.
bool IsValidChartVersion(std::string_view text);
bool IsCompatibleRange(std::string_view range, std::string_view version);

}  // namespace zuziradi::helm

namespace zuziradi::codec {

template <>
struct Record<helm::Maintainer> {
  static constexpr std::string_view name = "Maintainer", package = "chart";
  static constexpr auto fields =
      std::make_tuple(field("name", &helm::Maintainer::Name), field("email", &helm::Maintainer::Email),
                      field("url", &helm::Maintainer::URL));
};
ZZ_EXTERN_RECORD_TABLE(helm::Maintainer)

template <>
struct Record<helm::Dependency> {
  static constexpr std::string_view name = "Dependency", package = "chart";
  static constexpr auto fields = std::make_tuple(
      always("name", &helm::Dependency::Name), field("version", &helm::Dependency::Version),
      always("repository", &helm::Dependency::Repository), field("condition", &helm::Dependency::Condition),
      field("tags", &helm::Dependency::Tags), field("enabled", &helm::Dependency::Enabled),
      field("import-values", &helm::Dependency::ImportValues), field("alias", &helm::Dependency::Alias));
};
ZZ_EXTERN_RECORD_TABLE(helm::Dependency)

template <>
struct Record<helm::Metadata> {
  static constexpr std::string_view name = "Metadata", package = "chart";
  static constexpr auto fields = std::make_tuple(
      field("name", &helm::Metadata::Name), field("home", &helm::Metadata::Home),
      field("sources", &helm::Metadata::Sources), field("version", &helm::Metadata::Version),
      field("description", &helm::Metadata::Description), field("keywords", &helm::Metadata::Keywords),
      field("maintainers", &helm::Metadata::Maintainers), field("icon", &helm::Metadata::Icon),
      field("apiVersion", &helm::Metadata::APIVersion), field("condition", &helm::Metadata::Condition),
      field("tags", &helm::Metadata::Tags), field("appVersion", &helm::Metadata::AppVersion),
      field("deprecated", &helm::Metadata::Deprecated), field("annotations", &helm::Metadata::Annotations),
      field("kubeVersion", &helm::Metadata::KubeVersion), field("dependencies", &helm::Metadata::Dependencies),
      field("type", &helm::Metadata::Type));
};
ZZ_EXTERN_RECORD_TABLE(helm::Metadata)

// Decoded as Go's time.Time decodes JSON: the literal must be an RFC 3339
// time in quotes, else the decode fails with time.Parse's error.
template <>
struct Codec<helm::LockTime> {
  static std::string goType() { return "time.Time"; }
  static Json encode(const helm::LockTime& v) { return v.text.empty() ? Json("0001-01-01T00:00:00Z") : Json(v.text); }
  static bool isEmpty(const helm::LockTime&) { return false; }
  static void decode(const Json& j, helm::LockTime& v, DecodeContext& ctx);
};

template <>
struct Record<helm::Lock> {
  static constexpr std::string_view name = "Lock", package = "chart";
  static constexpr auto fields =
      std::make_tuple(always("generated", &helm::Lock::Generated), always("digest", &helm::Lock::Digest),
                      always("dependencies", &helm::Lock::Dependencies));
};
ZZ_EXTERN_RECORD_TABLE(helm::Lock)

}  // namespace zuziradi::codec
