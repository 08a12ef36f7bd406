// The zuziradi command line: the root command with its convert, create and
// version commands.
#pragma once

namespace zuziradi::cli {

// Runs the command line argv[1..] and returns the process's exit status:
// 0 on success, 1 on any failure. The handlers that convert reads packages
// with must be registered first (RegisterDefaultHandlers).
int Main(int argc, char** argv);

}  // namespace zuziradi::cli
