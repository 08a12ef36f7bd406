// The built program against the recorded command-line outputs: help, usage,
// version and the parser's error reports, with their exit statuses.

#include <gtest/gtest.h>

#include <set>

#include "cli/command_line_cases.hpp"
#include "e2e/program.hpp"

namespace zuziradi::e2e {
namespace {

std::string Describe(const std::vector<std::string>& args) {
  std::string text = "zuziradi";
  for (const std::string& arg : args) text += " '" + arg + "'";
  return text;
}

// The command lines run through the built program; the unit tests run
// every recorded case in-process.
const std::set<std::vector<std::string>> kProgramCases = {
    {},
    {"-v"},
    {"--version"},
    {"--version=false"},
    {"--version=maybe"},
    {"-h"},
    {"version"},
    {"version", "x", "y"},
    {"version", "-h"},
    {"foo"},
    {"vresion"},
    {"--bogus"},
    {"-x"},
    {"help"},
    {"help", "convert"},
    {"help", "foo"},
    {"convert", "--version"},
    {"convert", "-h"},
    {"convert"},
    {"convert", "-i", "a"},
    {"convert", "--output"},
    {"create"},
    {"create", "-h"},
};

TEST(CommandLine, PrintsWhatTheParserReports) {
  TempFolder cwd;
  int run = 0;
  for (const cli::testing::CommandLineCase& c : cli::testing::ReadCommandLineCases()) {
    if (!kProgramCases.contains(c.args)) continue;
    ++run;
    const Outcome outcome = RunProgram(c.args, cwd.path());
    EXPECT_EQ(outcome.out, c.out) << Describe(c.args);
    EXPECT_EQ(outcome.err, c.err) << Describe(c.args);
    EXPECT_EQ(outcome.status, c.status) << Describe(c.args);
  }
  EXPECT_EQ(run, static_cast<int>(kProgramCases.size()));
  // Nothing was written by any of them.
  EXPECT_TRUE(ListTree(cwd.path()).empty());
}

}  // namespace
}  // namespace zuziradi::e2e
