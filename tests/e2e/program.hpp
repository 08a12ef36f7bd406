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

using TempFolder = zztest::TempDir;
using zztest::ListTree;
using zztest::ReadFile;
using zztest::WriteFile;

}  // namespace zuziradi::e2e
