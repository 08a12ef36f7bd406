// Runs the built zuziradi program in a folder and captures what it prints.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/support.hpp"

namespace zuziradi::e2e {

struct Outcome {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status, -1 when the program did not exit normally
  double seconds = 0;         // wall time of the run
  long peakKilobytes = 0;     // the program's largest resident set
};

// Runs ZUZIRADI_BIN with args in the folder cwd. whileRunning, when given,
// is called with the program's process id once it has started, before its
// end is awaited: a test may stop it, change its files and let it go on.
Outcome RunProgram(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                   const std::function<void(pid_t)>& whileRunning = nullptr);

// The program's last line after a conversion, and the start of its line
// after a failed one.
inline const std::string kConverted = "Successfully converted original package to Talvo package!\n";
inline const std::string kFailed = "error converting source package to ServicePackage struct: ";

// A Chart.yaml of the chart "bad", for charts that fail in their other files.
inline const std::string kChartYaml = "apiVersion: v2\nname: bad\nversion: 1.0.0\n";

// The name of a temporary folder of the program, as a regular expression.
inline const std::string kTempFolder = R"(temp-[0-9]{14}(\.[0-9]{1,8})?)";

// The entries of cwd (ListTree) with the time stamp of temporary folders
// replaced by "*" ("temp-*/").
std::vector<std::string> TreeWithoutStamps(const std::filesystem::path& cwd);

using TempFolder = zztest::TempDir;
using zztest::ListTree;
using zztest::ReadFile;
using zztest::WriteFile;

}  // namespace zuziradi::e2e
