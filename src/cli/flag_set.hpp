// Flags of one command, parsed the way POSIX/GNU-style Go tools parse them:
// "--name value", "--name=value", "-n value", "-nvalue", "-n=value", runs of
// boolean shorthands ("-vh"), "--" ending the flags, and words between flags
// kept as arguments. Error texts and the flag listing of the help are those
// that users of such tools know.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zuziradi/error.hpp"

namespace zuziradi::cli {

// Where a flag stores its value: a boolean flag or a text flag.
using FlagTarget = std::variant<bool*, std::string*>;

// How a command declares one of its flags.
struct FlagSpec {
  std::string name;       // long name, used as --name
  std::string shorthand;  // empty or one character, used as -c
  std::string usage;      // help text
  FlagTarget target;
  std::string defaultValue;  // text form of the default ("false", "")
  bool required = false;
};

// A boolean flag; sets *target to defaultValue.
FlagSpec BoolFlag(std::string name, std::string shorthand, std::string usage, bool* target,
                  bool defaultValue = false);
// A text flag; sets *target to defaultValue.
FlagSpec StringFlag(std::string name, std::string shorthand, std::string usage, std::string* target,
                    std::string defaultValue = "");
// The same flag, marked required.
FlagSpec Required(FlagSpec spec);

class Flag {
 public:
  explicit Flag(FlagSpec spec);

  const std::string& name() const { return spec_.name; }
  const std::string& shorthand() const { return spec_.shorthand; }
  const std::string& usage() const { return spec_.usage; }
  bool required() const { return spec_.required; }
  bool changed() const { return changed_; }
  // "bool" or "string".
  std::string_view type() const;
  // The value a flag takes when given without one ("true" for booleans).
  std::string_view noOptDefVal() const;
  bool defaultIsZeroValue() const;
  const std::string& defaultValue() const { return spec_.defaultValue; }

  // Stores value; a boolean takes only the words of GoParseBool.
  Status set(std::string_view value);

 private:
  FlagSpec spec_;
  bool changed_ = false;
};

class FlagSet {
 public:
  void add(FlagSpec spec);
  Flag* lookup(std::string_view name);
  const Flag* lookup(std::string_view name) const;
  Flag* shorthandLookup(char shorthand);

  // Parses args; the words that are not flags (and all words after "--")
  // become args(). Stops at the first error.
  Status parse(const std::vector<std::string>& args);
  const std::vector<std::string>& args() const { return args_; }

  bool hasAvailableFlags() const { return !flags_.empty(); }
  // Names of the required flags that were not given, in name order.
  std::vector<std::string> missingRequired() const;
  // One line per flag in name order, the help texts aligned in one column.
  std::string flagUsages() const;

 private:
  Status parseLongArg(const std::string& arg, std::vector<std::string>& rest);
  Status parseShortArg(const std::string& arg, std::vector<std::string>& rest);
  Status parseSingleShortArg(std::string& shorthands, std::vector<std::string>& rest);

  std::map<std::string, Flag, std::less<>> flags_;  // by name, in byte order
  std::map<char, std::string> shorthands_;
  std::vector<std::string> args_;
};

}  // namespace zuziradi::cli
