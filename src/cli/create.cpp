/*
 * Declares the create command and carries it out by passing a nearly empty service package to the
 * same writer that convert uses.
 */
#include "cli/create.hpp"

#include <memory>
#include <ostream>

#include "cli/commands.hpp"
#include "zuziradi/writer.hpp"

namespace zuziradi::cli {

CommandSpec NewCmdCreate() {
  // Shared by the flag's target, flagValues and the action, so the pointer stored in the flag
  // stays valid after this function returns.
  auto flags = std::make_shared<CreateFlags>();
  CommandSpec create;
  create.use = "create";
  create.shortText = "Creates a new Talvo package scaffold from scratch";
  // The help text users know, word for word.
  create.longText =
      "Creates a new Talvo package scaffold from scratch, the scaffold will have a file structure and content\n"
      "that satisfies Talvo service package specification. Developers can modify the file content of the scaffold \n"
      "to construct a package that's ready to use.";
  create.flagValues = flags;
  create.flags = {Required(StringFlag("output", "o", std::string(kOutputFlagUsage), &flags->output))};
  create.run = [flags](Invocation& invocation) { return RunCreate(*flags, invocation.out()); };
  return create;
}

// Takes no input, so each scaffold starts from the same model; the output folder is the only thing
// a user chooses.
ServicePackage ScaffoldServicePackage() {
  ServicePackage servicePack;
  servicePack.Resources.push_back(Resource{});
  servicePack.Lifecycle.Install.CustomResourceDefinitions.push_back("apiVersion:");
  return servicePack;
}

int RunCreate(const CreateFlags& flags, std::ostream& out) {
  const ServicePackage servicePack = ScaffoldServicePackage();
  // The writer's message gets a prefix and a line break here, because printAndExit prints its text
  // exactly as given.
  if (Status written = ConvertServicePackToTalvoPackage(servicePack, flags.output); !written.ok()) {
    return printAndExit(out, "error constructing Talvo package: " + written.error().message() + "\n");
  }
  out << "Successfully created original package to Talvo package!\n";
  return 0;
}

}  // namespace zuziradi::cli
