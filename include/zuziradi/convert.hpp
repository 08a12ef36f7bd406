// Converting a package into a Talvo package in one call: what the convert
// command does, without printing anything.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zuziradi/error.hpp"
#include "zuziradi/model.hpp"

namespace zuziradi {

struct ConvertOptions {
  // Reads a package folder into a service package: the registered handlers
  // (ConvertToServicePack; see RegisterDefaultHandlers) when unset.
  std::function<Result<ServicePackage>(const std::string& packageFolder)> readPackage;
  // Writes a service package as a Talvo package folder:
  // ConvertServicePackToTalvoPackage when unset.
  std::function<Status(ServicePackage servicePackage, std::string outputFolder)> writePackage;
  // The moment that names the temporary folder ("temp-" and the local time);
  // the time of the call when unset.
  std::optional<std::chrono::system_clock::time_point> now;
};

namespace errors {
// The input archive holds nothing ("input file has no content").
inline constexpr ErrorKind EmptyArchive{"empty archive"};
// The converted package could not be packed as the output archive.
inline constexpr ErrorKind PackOutput{"pack output"};
// The output is complete and in place, but the temporary folder beside it
// could not be removed.
inline constexpr ErrorKind TemporaryFolder{"temporary folder"};
}  // namespace errors

// Converts the package at input (a Helm chart, an Operator bundle or a Talvo
// package: a folder, or a .tgz/.tar.gz/.zip archive of one) into a Talvo
// package at output: an archive when output ends in one of those suffixes,
// else a folder (merged into one already there). The work happens in a
// temporary folder beside output ("temp-<local time>", created exclusively);
// output is only written once the package is complete, so a failure leaves
// what was there untouched (and the temporary folder in place, for a look).
// The errors' texts are the convert command's messages.
Status Convert(std::string_view input, std::string_view output, const ConvertOptions& options = {});

}  // namespace zuziradi
