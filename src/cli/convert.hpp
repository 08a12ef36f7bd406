// "zuziradi convert": reads a Helm chart, Operator bundle or Talvo package
// (a folder or a .tgz/.tar.gz/.zip archive) and writes the equivalent Talvo
// package as a folder or an archive.
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "cli/command.hpp"
#include "convert/convert.hpp"
#include "zuziradi/error.hpp"
#include "zuziradi/model.hpp"

namespace zuziradi::cli {

struct ConvertFlags {
  std::string input;   // the package to convert
  std::string output;  // the Talvo package to write, folder or archive
};

// The two library operations that convert joins: reading a package folder
// into a service package, and writing a service package as a Talvo package
// folder.
struct ConvertSteps {
  std::function<Result<ServicePackage>(const std::string& packageFolder)> readPackage;
  std::function<Status(ServicePackage servicePackage, std::string outputFolder)> writePackage;
};

// Reads with the conversion framework's handlers and writes with the Talvo
// package writer.
ConvertSteps DefaultConvertSteps();

CommandSpec NewCmdConvert();

// The run of convert (zuziradi::Convert) at local time now; prints on out
// and returns the exit status. A failure prints its message and returns 1,
// leaving the temporary folder in place.
int RunConvert(const ConvertFlags& flags, const ConvertSteps& steps, std::ostream& out,
               std::chrono::system_clock::time_point now);

using convert::TempSuffix;
using convert::trimCompressionSuffix;

}  // namespace zuziradi::cli
