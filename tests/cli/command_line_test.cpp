// The command line, run in-process against the real command tree with the
// convert and create actions replaced by stubs that print their flag values.

#include <gtest/gtest.h>

#include <sstream>

#include "cli/command.hpp"
#include "cli/commands.hpp"
#include "gostd/strconv.hpp"
#include "cli/command_line_cases.hpp"

namespace zuziradi::cli {
namespace {

// Runs command lines through the engine and compares standard output, standard error and exit
// status. RootWithStubActions builds the tree and swaps in the stubs, RunLikeMain turns the
// engine's result into text and a status, and the recorded cases are replayed over the two. The
// later tests skip the recordings: one sets a bare action to check its status, the other builds a
// small tree by hand to check the help text.
const std::string* TextFlag(const CommandSpec& spec, std::string_view name) {
  for (const FlagSpec& flag : spec.flags) {
    if (flag.name == name) return std::get<std::string*>(flag.target);
  }
  ADD_FAILURE() << "no flag " << name;
  static const std::string missing;
  return &missing;
}

std::string QuotedList(const std::vector<std::string>& items) {
  std::string out = "[";
  // The list holds just "[" before the first item, so a size above 1 means a separator is due: a
  // and b give ["a" "b"].
  for (const std::string& item : items) out += (out.size() > 1 ? " " : "") + gostd::strconv::Quote(item);
  return out + "]";
}

// The root command whose convert and create print "RUN <name> <flags> args=[...]".
CommandSpec RootWithStubActions() {
  CommandSpec root = NewCmdZuziradi();
  for (CommandSpec& sub : root.subcommands) {
    if (sub.use == "convert") {
      // TextFlag runs here, once, when the stub is built. The lambda keeps the pointers and reads
      // through them when the action runs, so it sees what parsing has stored by then.
      sub.run = [input = TextFlag(sub, "input"), output = TextFlag(sub, "output")](Invocation& inv) {
        inv.out() << "RUN convert input=" << gostd::strconv::Quote(*input) << " output=" << gostd::strconv::Quote(*output)
                  << " args=" << QuotedList(inv.args()) << "\n";
        return 0;
      };
    } else if (sub.use == "create") {
      sub.run = [output = TextFlag(sub, "output")](Invocation& inv) {
        inv.out() << "RUN create output=" << gostd::strconv::Quote(*output) << " args=" << QuotedList(inv.args()) << "\n";
        return 0;
      };
    }
  }
  return root;
}

// What the program entry does with the engine's outcome.
int RunLikeMain(const CommandSpec& root, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // A failed Result becomes an "Error: " line and status 1. A status the action returns itself
  // passes through with no text added, even when it is not zero.
  Result<int> status = ExecuteCommand(root, args, Console{out, err});
  if (!status.ok()) {
    err << "Error: " << status.error().message() << "\n";
    return 1;
  }
  return status.value();
}

std::string Describe(const std::vector<std::string>& args) {
  return "zuziradi " + QuotedList(args);
}

TEST(CommandLine, MatchesRecordedOutputs) {
  const std::vector<testing::CommandLineCase> cases = testing::ReadCommandLineCases();
  ASSERT_FALSE(cases.empty());
  for (const testing::CommandLineCase& c : cases) {
    // Built anew for each case, because parsing writes through the flags' target pointers and a
    // value from one command line must not show in the next.
    const CommandSpec root = RootWithStubActions();
    std::ostringstream out, err;
    const int status = RunLikeMain(root, c.args, out, err);
    EXPECT_EQ(out.str(), c.out) << Describe(c.args);
    EXPECT_EQ(err.str(), c.err) << Describe(c.args);
    EXPECT_EQ(status, c.status) << Describe(c.args);
  }
}

TEST(CommandLine, RunActionStatusIsTheExitStatus) {
  CommandSpec root = NewCmdZuziradi();
  for (CommandSpec& sub : root.subcommands) {
    if (sub.use == "create") sub.run = [](Invocation&) { return 1; };
  }
  std::ostringstream out, err;
  EXPECT_EQ(RunLikeMain(root, {"create", "-o", "x"}, out, err), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "");
}

// A command tree of other shapes: a root without subcommands has no help
// command, and non-default flag values show in the flag listing.
TEST(CommandLine, RendersOtherTrees) {
  bool verbose = false;
  std::string name;
  CommandSpec tool;
  tool.use = "tool [args]";
  tool.shortText = "A tool";
  // The backquoted word in a usage text becomes the value's placeholder, hence "--name who". The
  // listing below expects the flags by name, not in this order, and quotes a text default but not
  // a boolean one.
  tool.flags = {BoolFlag("verbose", "", "talk more", &verbose, true),
                StringFlag("name", "n", "the `who` to greet\nin full", &name, "world")};
  tool.run = [](Invocation& inv) {
    inv.out() << QuotedList(inv.args()) << "\n";
    return 0;
  };
  std::ostringstream out, err;
  EXPECT_EQ(RunLikeMain(tool, {"--help"}, out, err), 0);
  EXPECT_EQ(out.str(),
            "A tool\n\nUsage:\n  tool [args] [flags]\n\nFlags:\n"
            "  -h, --help       help for tool\n"
            "  -n, --name who   the who to greet\n"
            "                   in full (default \"world\")\n"
            "      --verbose    talk more (default true)\n");
  // The stream gathers output across runs, so it is emptied before the next comparison.
  out.str("");
  EXPECT_EQ(RunLikeMain(tool, {"help", "me"}, out, err), 0);
  EXPECT_EQ(out.str(), "[\"help\" \"me\"]\n");
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace zuziradi::cli
