// Upgrade paths in Operator Lifecycle Manager style: each version names the
// versions it may directly follow by CSV name ("replaces", "skips") and by a
// range of semantic versions ("skipRange"). The Operator handler answers
// with it, and so does any handler whose packages carry such upgrade links.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "zuziradi/error.hpp"

namespace zuziradi::operator_ {

// The versions, among the keys of `versions`, that the installed version
// curVersion (itself a key) may be upgraded to or is declared to follow.
// Each key reads as a version (leniently); each value is the JSON text of
// that version's UpgradeDependency. Failures: "version %s is of invalid
// format: %v", "invalid upgrade config for version %s: %v" (with "invalid
// skip range config: %v" for a bad skipRange), "upgrade config for current
// version not found in versions input".
Result<std::vector<std::string>> DesireAvailableVersionsToUpgrade(const std::string& curVersion,
                                                                  const std::map<std::string, std::string>& versions);

}  // namespace zuziradi::operator_
