/*
 * Declares the convert command and ties its action to the library's package reader and writer.
 */
#include <memory>

#include "cli/commands.hpp"
#include "cli/convert.hpp"
#include "zuziradi/framework.hpp"
#include "zuziradi/writer.hpp"

namespace zuziradi::cli {

ConvertSteps DefaultConvertSteps() {
  return ConvertSteps{
      [](const std::string& packageFolder) { return ConvertToServicePack(packageFolder); },
      [](ServicePackage servicePackage, std::string outputFolder) {
        return ConvertServicePackToTalvoPackage(std::move(servicePackage), std::move(outputFolder));
      },
  };
}

CommandSpec NewCmdConvert() {
  // The flag targets, flagValues and the action all refer to this one object, so the action reads
  // what the parser wrote, and it lives as long as a copy of the spec does.
  auto flags = std::make_shared<ConvertFlags>();
  CommandSpec convert;
  convert.use = "convert";
  convert.shortText = "Converts a preexisting Helm or Operator package to an Talvo package";
  convert.longText =
      "Converts a preexisting Helm or Operator package to an Talvo package, zuziradi is able to distinguish helm and \n"
      "operator package by detecting a Chart.yaml file in Helm package or a file with .package.yaml suffix in "
      "Operator package";
  convert.flagValues = flags;
  // Required means given on the command line: "--input=" passes the check with an empty path.
  convert.flags = {
      Required(StringFlag("input", "i", "specify path of the original package.", &flags->input)),
      Required(StringFlag("output", "o", std::string(kOutputFlagUsage), &flags->output)),
  };
  // The clock is read when the action runs, not when the command is declared.
  convert.run = [flags](Invocation& invocation) {
    return RunConvert(*flags, DefaultConvertSteps(), invocation.out(), std::chrono::system_clock::now());
  };
  return convert;
}

}  // namespace zuziradi::cli
