// The commands of zuziradi, each declared as a CommandSpec that owns the
// values of its flags.
#pragma once

#include <iosfwd>
#include <string_view>

#include "cli/command.hpp"

namespace zuziradi::cli {

// The root command "zuziradi" with its subcommands create, convert, version.
CommandSpec NewCmdZuziradi();
// "zuziradi version": prints the version.
CommandSpec NewCmdVersion();

// Help text of the output flag of both convert and create.
inline constexpr std::string_view kOutputFlagUsage =
    "specify path to store the created or converted Talvo package along with the package name";

// Prints a failure message exactly as given and returns exit status 1. The
// run actions of convert and create return it at once, so nothing after a
// failure runs (the temporary folder of convert stays), as if the process
// ended there.
int printAndExit(std::ostream& out, std::string_view message);

}  // namespace zuziradi::cli
