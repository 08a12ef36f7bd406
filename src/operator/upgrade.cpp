// The upgrade graph of OLM-style version links, and the versions it offers
// to an installed version.
#include "operator/upgrade.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "semver/blang.hpp"
#include "zuziradi/model.hpp"

namespace zuziradi::operator_ {
namespace {

using semver::blang::Version;

// The upgrade configuration of one version, parsed.
struct innerUpgradeConfig {
  std::string csv;
  Version version;  // from the version's key, not from the configuration
  std::string replace;
  std::vector<std::string> skips;
  std::optional<semver::blang::Range> skipRange;
};

Result<innerUpgradeConfig> getInnerUpgradeConfig(const Version& version, const std::string& input) {
  auto upgrade = FromJson<UpgradeDependency>(input);
  if (!upgrade.ok()) return upgrade.error();
  innerUpgradeConfig config;
  if (!upgrade->SkipRange.empty()) {
    auto range = semver::blang::ParseRange(upgrade->SkipRange);
    if (!range.ok()) return Wrap("invalid skip range config", range.error());
    config.skipRange = std::move(range).value();
  }
  config.csv = upgrade->Version;
  config.version = version;
  config.replace = upgrade->Replaces;
  config.skips = upgrade->Skips.items();
  return config;
}

// newer names cur among the versions it skips, by CSV name or by range.
bool isOverridden(const innerUpgradeConfig& cur, const innerUpgradeConfig& newer) {
  if (std::find(newer.skips.begin(), newer.skips.end(), cur.csv) != newer.skips.end()) return true;
  return newer.skipRange && newer.skipRange->Contains(cur.version);
}

// newer names cur as a version it may directly follow.
bool canReach(const innerUpgradeConfig& cur, const innerUpgradeConfig& newer) {
  return newer.replace == cur.csv || isOverridden(cur, newer);
}

void processVersionSlice(std::vector<std::string> versionSlice,
                         const std::map<std::string, innerUpgradeConfig>& targets, const Version& cur,
                         const innerUpgradeConfig& curInnerUpgradeConfig, std::vector<std::string>& res) {
  // Text order, not version order: the removal below depends on it.
  std::sort(versionSlice.begin(), versionSlice.end());
  for (const auto& v : versionSlice) {
    const innerUpgradeConfig& config = targets.at(v);
    const Version& target = config.version;
    if (target.Compare(cur) < 0) {
      // An older version is listed when the installed one may follow it.
      if (canReach(config, curInnerUpgradeConfig)) res.push_back(v);
      continue;
    }
    if (!canReach(curInnerUpgradeConfig, config)) continue;
    // Newer versions listed before that this one skips give way to it; the
    // others keep their order.
    std::erase_if(res, [&](const std::string& r) {
      const innerUpgradeConfig& listed = targets.at(r);
      return listed.version.Compare(cur) > 0 && isOverridden(listed, config);
    });
    res.push_back(v);
  }
}

}  // namespace

Result<std::vector<std::string>> DesireAvailableVersionsToUpgrade(const std::string& curVersion,
                                                                  const std::map<std::string, std::string>& versions) {
  std::map<std::string, innerUpgradeConfig> targets;
  std::vector<std::string> versionSlice;
  std::optional<innerUpgradeConfig> curInnerUpgradeConfig;
  for (const auto& [v, text] : versions) {
    auto parsed = semver::blang::ParseTolerant(v);
    if (!parsed.ok()) return Wrap("version " + v + " is of invalid format", parsed.error());
    auto config = getInnerUpgradeConfig(*parsed, text);
    if (!config.ok()) return Wrap("invalid upgrade config for version " + v, config.error());
    if (v == curVersion) {
      curInnerUpgradeConfig = std::move(config).value();
    } else {
      versionSlice.push_back(v);
      targets.emplace(v, std::move(config).value());
    }
  }
  if (!curInnerUpgradeConfig) return Error("upgrade config for current version not found in versions input");
  std::vector<std::string> res;
  processVersionSlice(std::move(versionSlice), targets, curInnerUpgradeConfig->version, *curInnerUpgradeConfig, res);
  return res;
}

}  // namespace zuziradi::operator_
