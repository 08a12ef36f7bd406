// "zuziradi create": writes an empty Talvo package scaffold into a folder by
// handing the Talvo package writer an almost empty service package.
#pragma once

#include <iosfwd>
#include <string>

#include "cli/command.hpp"
#include "zuziradi/model.hpp"

namespace zuziradi::cli {

struct CreateFlags {
  std::string output;  // the folder to write the scaffold into
};

CommandSpec NewCmdCreate();

// The service package of a scaffold: every field empty but one empty
// resource and one placeholder CRD text, "apiVersion:".
ServicePackage ScaffoldServicePackage();

// Writes the scaffold into flags.output and prints the outcome on out;
// returns the exit status.
int RunCreate(const CreateFlags& flags, std::ostream& out);

}  // namespace zuziradi::cli
