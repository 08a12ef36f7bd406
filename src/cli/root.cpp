/*
 * Describes the root command and its version subcommand as CommandSpec values that pair help texts
 * and flags with a run function. Building a spec prints nothing; output happens when run is called
 * with an Invocation, and the root's run needs the flags parsed into RootFlags beforehand.
 */
#include <memory>
#include <ostream>

#include "cli/commands.hpp"
#include "cli/convert.hpp"
#include "cli/create.hpp"
#include "cli/version.hpp"

namespace zuziradi::cli {
namespace {

struct RootFlags {
  bool printVersion = false;
};

}  // namespace

CommandSpec NewCmdZuziradi() {
  // Held by shared_ptr because the flag's target is a bare pointer into it: the spec and the run
  // lambda both own the object, so it outlives this function.
  auto flags = std::make_shared<RootFlags>();
  CommandSpec root;
  root.use = "zuziradi";
  root.shortText = "zuziradi is a command-line tool that helps working with Talvo package easier.";
  root.longText =
      "zuziradi is a command-line tool that facilitates working with Talvo packages, it can be used to \n"
      "create a new Talvo package scaffold from scratch or convert preexisting Helm or Operator package to Talvo "
      "package.\n";
  root.flagValues = flags;
  root.flags = {BoolFlag("version", "v", "Print the version information of zuziradi", &flags->printVersion)};
  root.run = [flags](Invocation& invocation) {
    if (flags->printVersion) {
      invocation.out() << Version << "\n";
    } else {
      invocation.printHelp();
    }
    return 0;
  };
  root.subcommands = {NewCmdCreate(), NewCmdConvert(), NewCmdVersion()};
  return root;
}

CommandSpec NewCmdVersion() {
  CommandSpec version;
  version.use = "version";
  version.shortText = "Print the version information of zuziradi";
  version.longText = "Print the version information of zuziradi";
  version.run = [](Invocation& invocation) {
    invocation.out() << Version << "\n";
    return 0;
  };
  return version;
}

// Does not end the process despite its name: it writes, flushes and returns 1, leaving the rest to
// the caller.
int printAndExit(std::ostream& out, std::string_view message) {
  out << message;
  out.flush();
  return 1;
}

}  // namespace zuziradi::cli
