// Commands of the command line, declared as a table (CommandSpec), and the
// engine that runs a command line against such a tree the way Go tools built
// on cobra do: locating the subcommand, parsing its flags, the built-in
// "help" command and -h/--help flag, generated help and usage texts, and the
// parser's own error reports. Every text the user sees is rendered here.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "cli/flag_set.hpp"
#include "zuziradi/error.hpp"

namespace zuziradi::cli {

// Where a run prints: standard output and standard error.
struct Console {
  std::ostream& out;
  std::ostream& err;
};

// What a run action gets: the console, the words left after the flags, and a
// way to print its own command's help.
class Invocation {
 public:
  Invocation(Console console, std::vector<std::string> args, std::function<void()> printHelp)
      : console_(console), args_(std::move(args)), printHelp_(std::move(printHelp)) {}

  Console& console() { return console_; }
  std::ostream& out() { return console_.out; }
  const std::vector<std::string>& args() const { return args_; }
  // Prints the command's help on standard output.
  void printHelp() const { printHelp_(); }

 private:
  Console console_;
  std::vector<std::string> args_;
  std::function<void()> printHelp_;
};

// A run action returns the process's exit status.
using RunAction = std::function<int(Invocation&)>;

// One command: its use line (the first word is its name), short and long
// help texts, flags, run action and subcommands. A command with no
// argument validator: extra words are accepted and passed to the action.
struct CommandSpec {
  std::string use;
  std::string shortText;
  std::string longText;
  std::vector<FlagSpec> flags;
  // Keeps alive the storage that the flags' targets point into.
  std::shared_ptr<const void> flagValues;
  RunAction run;
  std::vector<CommandSpec> subcommands;  // in the order they are added
};

// Runs args (the words after the program name) against the tree under root.
// Returns the exit status of the action that ran (0 after printing help), or
// the parser's error after reporting it on standard error: the error line,
// then the "Run '... --help' for usage." line or the command's usage.
Result<int> ExecuteCommand(const CommandSpec& root, const std::vector<std::string>& args, Console console);

}  // namespace zuziradi::cli
