/*
 * Turns a declared command table into a tree of Nodes and runs one command line against it.
 * Control goes from the word search, which picks a node and takes the command words out of the
 * arguments, to flag parsing, the required-flag check and the node's action. Help goes to the
 * console's out, error reports to its err. The nodes hold the parse state of one ExecuteCommand
 * call, while flag values are written through pointers into storage that the table's flagValues
 * keeps alive.
 */
#include "cli/command.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>

#include "gostd/fmt.hpp"
#include "gostd/strconv.hpp"
#include "gostd/strings.hpp"
#include "gostd/unicode.hpp"

namespace zuziradi::cli {
namespace {

// The list as Go's %#q prints a []string: back-quoted items where possible.
std::string backquotedList(const std::vector<std::string>& items) {
  Json list = Json::array();
  for (const std::string& item : items) list.push_back(item);
  return gostd::fmt::Sprintf("%#q", list);
}

constexpr int kMinNamePadding = 11;
constexpr int kSuggestionsMinimumDistance = 2;

// Edit distance between two texts, letter case ignored, counted in bytes.
int Levenshtein(std::string_view a, std::string_view b) {
  const std::string s = gostd::strings::ToLower(a), t = gostd::strings::ToLower(b);
  std::vector<int> prev(t.size() + 1), cur(t.size() + 1);
  // Row for an empty prefix of s: reaching the first j bytes of t takes j insertions.
  for (std::size_t j = 0; j <= t.size(); ++j) prev[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= s.size(); ++i) {
    cur[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= t.size(); ++j) {
      // Equal bytes cost nothing more; otherwise one edit is added to the cheapest of deleting
      // (prev[j]), inserting (cur[j - 1]) and replacing (prev[j - 1]). "creat" against "create"
      // comes to 1, for the missing "e".
      cur[j] = s[i - 1] == t[j - 1] ? prev[j - 1] : 1 + std::min({prev[j], cur[j - 1], prev[j - 1]});
    }
    std::swap(prev, cur);
  }
  return prev[t.size()];
}

// Removes trailing white space, Unicode's included.
std::string TrimTrailingSpace(std::string_view text) {
  return std::string(gostd::strings::TrimRightFunc(text, gostd::unicode::IsSpace));
}

// Pads text with blanks to width characters.
std::string PadRight(const std::string& text, int width) { return gostd::fmt::Sprintf("%-*s", width, text); }

// One command of the running tree.
struct Node {
  std::string use, shortText, longText;
  RunAction run;
  std::shared_ptr<const void> flagValues;
  FlagSet flags;
  bool helpFlagAdded = false;
  bool helpRequested = false;
  // Not owning: the parent holds this node through children, and nodes stay at one heap address,
  // so the pointer remains valid.
  Node* parent = nullptr;
  Node* helpCommand = nullptr;  // the built-in "help" among children
  std::vector<std::unique_ptr<Node>> children;  // in the order they were added

  // Without a blank, find returns npos and the whole use line is the name; "help [command]" gives
  // "help".
  std::string name() const { return use.substr(0, use.find(' ')); }
  std::string commandPath() const { return parent ? parent->commandPath() + " " + name() : name(); }
  bool runnable() const { return static_cast<bool>(run); }
  bool hasSubCommands() const { return !children.empty(); }

  // True if the command runs or something below it does. The built-in help is left out, so that it
  // does not by itself make a command look as if it had subcommands to offer; usageString lists it
  // by name instead.
  bool isAvailableCommand() const {
    if (parent && parent->helpCommand == this) return false;
    return runnable() || hasAvailableSubCommands();
  }
  bool hasAvailableSubCommands() const {
    return std::any_of(children.begin(), children.end(), [](const auto& c) { return c->isAvailableCommand(); });
  }

  // Every command gets its -h/--help flag when it runs or when its help is
  // asked for, not before.
  void initDefaultHelpFlag() {
    if (helpFlagAdded || flags.lookup("help")) return;
    helpFlagAdded = true;
    flags.add(BoolFlag("help", "h", "help for " + name(), &helpRequested));
  }

  std::string useLine() const {
    std::string line = parent ? parent->commandPath() + " " + use : use;
    if (flags.hasAvailableFlags() && line.find("[flags]") == std::string::npos) line += " [flags]";
    return line;
  }

  // Siblings share one width, so their short texts line up. For create, convert and version, at
  // most 7 characters long, the floor of 11 applies.
  int namePadding() const {
    if (!parent) return kMinNamePadding;
    int longest = 0;
    for (const auto& sibling : parent->children) longest = std::max(longest, static_cast<int>(sibling->name().size()));
    return std::max(kMinNamePadding, longest);
  }

  std::vector<const Node*> sortedChildren() const {
    std::vector<const Node*> sorted;
    for (const auto& child : children) sorted.push_back(child.get());
    std::stable_sort(sorted.begin(), sorted.end(), [](const Node* a, const Node* b) { return a->name() < b->name(); });
    return sorted;
  }

  std::string usageString() const {
    std::string s = "Usage:";
    if (runnable()) s += "\n  " + useLine();
    const bool listsCommands = hasAvailableSubCommands();
    if (listsCommands) {
      s += "\n  " + commandPath() + " [command]";
      s += "\n\nAvailable Commands:";
      for (const Node* child : sortedChildren()) {
        if (child->isAvailableCommand() || child->name() == "help") {
          s += "\n  " + PadRight(child->name(), child->namePadding()) + " " + child->shortText;
        }
      }
    }
    if (flags.hasAvailableFlags()) s += "\n\nFlags:\n" + TrimTrailingSpace(flags.flagUsages());
    if (listsCommands) s += "\n\nUse \"" + commandPath() + " [command] --help\" for more information about a command.";
    return s + "\n";
  }

  std::string helpString() const {
    std::string s;
    const std::string& text = longText.empty() ? shortText : longText;
    if (!text.empty()) s += TrimTrailingSpace(text) + "\n\n";
    if (runnable() || hasSubCommands()) s += usageString();
    return s;
  }
};

std::unique_ptr<Node> BuildTree(const CommandSpec& spec, Node* parent) {
  auto node = std::make_unique<Node>();
  node->use = spec.use;
  node->shortText = spec.shortText;
  node->longText = spec.longText;
  node->run = spec.run;
  node->flagValues = spec.flagValues;
  node->parent = parent;
  for (const FlagSpec& flag : spec.flags) node->flags.add(flag);
  for (const CommandSpec& sub : spec.subcommands) node->children.push_back(BuildTree(sub, node.get()));
  return node;
}

// The command points into the Engine's tree and is set even when error is, since the report needs
// its path.
struct Found {
  Node* command;
  std::vector<std::string> args;  // the words left for its flags and arguments
  std::optional<Error> error;
};

class Engine {
 public:
  Engine(const CommandSpec& root, Console console) : root_(BuildTree(root, nullptr)), console_(console) {
    addHelpCommand();
  }

  Result<int> execute(const std::vector<std::string>& args) {
    Found found = find(args);
    if (found.error) {
      console_.err << "Error: " << found.error->message() << "\n"
                   << "Run '" << found.command->commandPath() << " --help' for usage.\n";
      return *found.error;
    }
    Node& cmd = *found.command;
    Result<int> outcome = run(cmd, found.args);
    if (!outcome.ok()) {
      // Only errors from parsing and the required-flag check land here. A nonzero exit status from
      // an action is an ordinary value and prints no usage.
      console_.err << "Error: " << outcome.error().message() << "\n" << cmd.usageString() << "\n";
    }
    return outcome;
  }

 private:
  // The built-in "help [command]" of a root that has subcommands.
  void addHelpCommand() {
    if (!root_->hasSubCommands()) return;
    auto help = std::make_unique<Node>();
    help->use = "help [command]";
    help->shortText = "Help about any command";
    help->longText = "Help provides help for any command in the application.\nSimply type " + root_->name() +
                     " help [path to command] for full details.";
    help->parent = root_.get();
    // Captures the Engine itself, so an Engine must not be moved once it is built.
    help->run = [this](Invocation& invocation) { return runHelpCommand(invocation.args()); };
    root_->helpCommand = help.get();
    // Added last, so findNext meets a declared command named "help" first.
    root_->children.push_back(std::move(help));
  }

  int runHelpCommand(const std::vector<std::string>& topic) {
    // The topic is searched from the root: "help convert" shows convert's help, and an empty topic
    // shows the root's. An unknown topic is reported but still yields 0.
    Found found = find(topic);
    if (found.error) {
      console_.err << "Unknown help topic " << backquotedList(topic) << "\n" << root_->usageString();
      return 0;
    }
    // The topic's command may not have run, so its help flag has to be added here to appear in the
    // text.
    found.command->initDefaultHelpFlag();
    console_.out << found.command->helpString();
    return 0;
  }

  // Parses the command's flags, checks its required flags and runs it; a
  // request for help prints the help instead.
  Result<int> run(Node& cmd, const std::vector<std::string>& args) {
    // Must come before parsing, or -h would be an unknown flag.
    cmd.initDefaultHelpFlag();
    ZZ_TRY(cmd.flags.parse(args));
    // Tested before the required flags, so that "convert --help" works without them. A command
    // with no action prints its help and yields 0.
    if (cmd.helpRequested || !cmd.runnable()) {
      console_.out << cmd.helpString();
      return 0;
    }
    if (std::vector<std::string> missing = cmd.flags.missingRequired(); !missing.empty()) {
      std::string names;
      for (const std::string& name : missing) names += (names.empty() ? "\"" : ", \"") + name + "\"";
      return Error("required flag(s) " + names + " not set");
    }
    // The callback refers to cmd and this Engine, so an action may use it only while they exist.
    Invocation invocation(console_, cmd.flags.args(), [&cmd, this] { console_.out << cmd.helpString(); });
    return cmd.run(invocation);
  }

  // Walks down the tree along the words that are not flags; the root
  // reports a word that names none of its subcommands.
  Found find(const std::vector<std::string>& args) {
    // Each round takes one command word out of rest, so the loop ends. "convert -i a -o b" yields
    // the word "convert" at the root; rest becomes "-i a -o b", which convert's flags claim
    // entirely, and the search stops at convert.
    Node* cmd = root_.get();
    std::vector<std::string> rest = args;
    for (;;) {
      const std::vector<std::string> words = stripFlags(rest, *cmd);
      if (words.empty()) break;
      Node* next = findNext(*cmd, words.front());
      if (next == nullptr) break;
      rest.erase(std::find(rest.begin(), rest.end(), words.front()));
      cmd = next;
    }
    Found found{cmd, rest, std::nullopt};
    // Below the root, leftover words are not an error; they go on to the action as arguments.
    if (cmd->hasSubCommands() && cmd->parent == nullptr) {
      if (const std::vector<std::string> words = stripFlags(rest, *cmd); !words.empty()) {
        found.error = Error("unknown command " + gostd::strconv::Quote(words.front()) + " for " + gostd::strconv::Quote(cmd->commandPath()) +
                            findSuggestions(*cmd, words.front()));
      }
    }
    return found;
  }

  // The words of args that are not flags or values of flags, as far as the
  // command's flags tell: a flag that needs a value takes the next word,
  // unless it is the last but one word; "--" ends the search.
  static std::vector<std::string> stripFlags(const std::vector<std::string>& args, Node& cmd) {
    auto takesValue = [&cmd](const std::string& word) {
      if (word.find('=') != std::string::npos) return false;
      if (word.starts_with("--")) {
        const Flag* flag = cmd.flags.lookup(std::string_view(word).substr(2));
        // A flag unknown at this level is assumed to take a value, so the root skips the "a" of a
        // subcommand's "-i a" instead of reading it as a command.
        return flag == nullptr || flag->noOptDefVal().empty();
      }
      if (word.size() != 2 || word[0] != '-') return false;
      const Flag* flag = cmd.flags.shorthandLookup(word[1]);
      return flag == nullptr || flag->noOptDefVal().empty();
    };
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& word = args[i];
      if (word == "--") break;
      if (takesValue(word)) {
        // At most one word is left, and it would be this flag's value, so no command word can
        // follow.
        if (args.size() - i - 1 <= 1) break;
        ++i;
      } else if (!word.empty() && word[0] != '-') {
        words.push_back(word);
      }
    }
    return words;
  }

  static Node* findNext(Node& cmd, const std::string& word) {
    for (const auto& child : cmd.children) {
      if (child->name() == word) return child.get();
    }
    return nullptr;
  }

  // A name qualifies in either of two ways, letter case ignored: "conver" is one edit from
  // "convert", while "ver" is four edits from "version" but is its prefix.
  static std::string findSuggestions(const Node& cmd, const std::string& word) {
    std::string suggestions;
    for (const auto& child : cmd.children) {
      if (!child->isAvailableCommand()) continue;
      const std::string name = child->name();
      if (Levenshtein(word, name) <= kSuggestionsMinimumDistance || gostd::strings::ToLower(name).starts_with(gostd::strings::ToLower(word))) {
        suggestions += "\t" + name + "\n";
      }
    }
    return suggestions.empty() ? "" : "\n\nDid you mean this?\n" + suggestions;
  }

  std::unique_ptr<Node> root_;
  Console console_;
};

}  // namespace

// A fresh Engine for each call forgets which flags were set before, but values that an earlier
// call stored through the targets remain.
Result<int> ExecuteCommand(const CommandSpec& root, const std::vector<std::string>& args, Console console) {
  Engine engine(root, console);
  return engine.execute(args);
}

}  // namespace zuziradi::cli
