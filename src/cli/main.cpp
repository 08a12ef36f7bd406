#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.hpp"
#include "zuziradi/cli.hpp"

namespace zuziradi::cli {
namespace {

// Runs the command line against the root command; a parser error, already
// reported with its usage, is printed once more before exit status 1.
int Execute(const std::vector<std::string>& args, Console console) {
  Result<int> status = ExecuteCommand(NewCmdZuziradi(), args, console);
  if (!status.ok()) {
    console.err << "Error: " << status.error().message() << "\n";
    return 1;
  }
  return status.value();
}

}  // namespace

int Main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int status = Execute(args, Console{std::cout, std::cerr});
  std::cout.flush();
  std::cerr.flush();
  return status;
}

}  // namespace zuziradi::cli
