/*
 * Runs the library's Convert with the given steps and time, then turns its Status into printed
 * text and an exit status, 0 only on success.
 */
#include "cli/convert.hpp"

#include <ostream>

#include "cli/commands.hpp"
#include "zuziradi/convert.hpp"

namespace zuziradi::cli {

int RunConvert(const ConvertFlags& flags, const ConvertSteps& steps, std::ostream& out,
               std::chrono::system_clock::time_point now) {
  ConvertOptions options;
  options.readPackage = steps.readPackage;
  options.writePackage = steps.writePackage;
  options.now = now;
  constexpr std::string_view kDone = "Successfully converted original package to Talvo package!\n";
  const Status converted = Convert(flags.input, flags.output, options);
  if (converted.ok()) {
    out << kDone;
    return 0;
  }
  // The messages of these three end without a line break.
  const Error& error = converted.error();
  // This kind prints the success line before its own message, yet the exit status is still 1.
  // Kinds are told apart by address, not by text.
  if (error.kind() == &errors::TemporaryFolder) {
    out << kDone;
    return printAndExit(out, error.message());
  }
  if (error.kind() == &errors::EmptyArchive || error.kind() == &errors::PackOutput) {
    return printAndExit(out, error.message());
  }
  return printAndExit(out, error.message() + "\n");
}

}  // namespace zuziradi::cli
