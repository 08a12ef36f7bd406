/*
 * Declares flags, parses words into them and renders their help lines. A flag's value lives
 * outside the set: set writes through the target pointer and marks the flag as changed, which
 * missingRequired reads later. The parse keeps unread words in a reversed list that the long and
 * short parsers share, so that either can take the next word as a value. Words that belong to no
 * flag collect in args_.
 */
#include "cli/flag_set.hpp"

#include <algorithm>
#include <optional>

#include "gostd/strconv.hpp"

namespace zuziradi::cli {

// Stores the default through target at once, so target must be valid already and must outlive the
// flag.
FlagSpec BoolFlag(std::string name, std::string shorthand, std::string usage, bool* target,
                  bool defaultValue) {
  *target = defaultValue;
  return FlagSpec{std::move(name), std::move(shorthand), std::move(usage), target,
                  defaultValue ? "true" : "false"};
}

FlagSpec StringFlag(std::string name, std::string shorthand, std::string usage, std::string* target,
                    std::string defaultValue) {
  *target = defaultValue;
  // The default was copied into the target above, so it can be moved from now.
  return FlagSpec{std::move(name), std::move(shorthand), std::move(usage), target, std::move(defaultValue)};
}

FlagSpec Required(FlagSpec spec) {
  spec.required = true;
  return spec;
}

Flag::Flag(FlagSpec spec) : spec_(std::move(spec)) {}

std::string_view Flag::type() const {
  return std::holds_alternative<bool*>(spec_.target) ? "bool" : "string";
}

// The value a flag takes when it stands alone. An empty result means that the flag needs a value,
// which both parsers and the command search rely on.
std::string_view Flag::noOptDefVal() const { return type() == "bool" ? "true" : ""; }

bool Flag::defaultIsZeroValue() const {
  return type() == "bool" ? spec_.defaultValue == "false" : spec_.defaultValue.empty();
}

// Marks the flag as changed only on success. A value that equals the default counts as a change
// too, so it satisfies a required flag.
Status Flag::set(std::string_view value) {
  if (bool* const* target = std::get_if<bool*>(&spec_.target)) {
    const Result<bool> parsed = gostd::strconv::ParseBool(value);
    if (!parsed.ok()) {
      **target = false;
      // Names the flag in the form the help shows, such as "-h, --help", or just "--help" without
      // a shorthand.
      const std::string flagName = shorthand().empty() ? "--" + name() : "-" + shorthand() + ", --" + name();
      return Wrap("invalid argument " + gostd::strconv::Quote(value) + " for " + gostd::strconv::Quote(flagName) +
                      " flag",
                  parsed.error());
    }
    **target = *parsed;
  } else {
    *std::get<std::string*>(spec_.target) = std::string(value);
  }
  changed_ = true;
  return Ok();
}

void FlagSet::add(FlagSpec spec) {
  // Copied first, because spec is moved from below while name is still the key.
  std::string name = spec.name;
  // Only the first character of the shorthand counts. A later flag takes over a shorthand already
  // in use, just as a repeated name replaces the earlier flag.
  if (!spec.shorthand.empty()) shorthands_[spec.shorthand[0]] = name;
  flags_.insert_or_assign(name, Flag(std::move(spec)));
}

Flag* FlagSet::lookup(std::string_view name) {
  auto it = flags_.find(name);
  return it == flags_.end() ? nullptr : &it->second;
}

const Flag* FlagSet::lookup(std::string_view name) const {
  auto it = flags_.find(name);
  return it == flags_.end() ? nullptr : &it->second;
}

Flag* FlagSet::shorthandLookup(char shorthand) {
  auto it = shorthands_.find(shorthand);
  // Goes through the name, so both spellings reach the same Flag and its changed mark.
  return it == shorthands_.end() ? nullptr : lookup(it->second);
}

// Flags and arguments may be mixed: "a -i x b" leaves "a" and "b" in args_. The first error stops
// the parse, and flags set before it keep their new values.
Status FlagSet::parse(const std::vector<std::string>& input) {
  args_.clear();
  std::vector<std::string> rest(input.rbegin(), input.rend());  // next word at the back
  while (!rest.empty()) {
    std::string word = std::move(rest.back());
    rest.pop_back();
    // An empty word and a lone "-" are arguments, not flags.
    if (word.size() < 2 || word[0] != '-') {
      args_.push_back(std::move(word));
      continue;
    }
    if (word[1] == '-') {
      if (word.size() == 2) {  // "--" ends the flags
        // Walks rest backwards to restore the order in which the words were given.
        args_.insert(args_.end(), rest.rbegin(), rest.rend());
        break;
      }
      ZZ_TRY(parseLongArg(word, rest));
    } else {
      ZZ_TRY(parseShortArg(word, rest));
    }
  }
  return Ok();
}

Status FlagSet::parseLongArg(const std::string& arg, std::vector<std::string>& rest) {
  std::string_view name = std::string_view(arg).substr(2);
  if (name.empty() || name[0] == '-' || name[0] == '=') return Error("bad flag syntax: " + arg);
  // Splits at the first "=", so "--output=a=b" sets output to "a=b", and "--output=" sets it to an
  // empty text.
  const std::size_t eq = name.find('=');
  const bool hasValue = eq != std::string_view::npos;
  std::string_view value = hasValue ? name.substr(eq + 1) : std::string_view();
  name = name.substr(0, eq);
  Flag* flag = lookup(name);
  if (flag == nullptr) return Error("unknown flag: --" + std::string(name));
  if (hasValue) return flag->set(value);
  // A boolean does not take the next word: in "--help x", "x" stays an argument.
  if (!flag->noOptDefVal().empty()) return flag->set(flag->noOptDefVal());
  if (rest.empty()) return Error("flag needs an argument: " + arg);
  // The next word is the value whatever it looks like, even if it begins with "-".
  std::string next = std::move(rest.back());
  rest.pop_back();
  return flag->set(next);
}

Status FlagSet::parseShortArg(const std::string& arg, std::vector<std::string>& rest) {
  // Each call takes at least one character off shorthands, so the loop ends.
  std::string shorthands = arg.substr(1);
  while (!shorthands.empty()) ZZ_TRY(parseSingleShortArg(shorthands, rest));
  return Ok();
}

// Parses the flag named by the first character of shorthands and leaves in
// shorthands what remains to be parsed.
Status FlagSet::parseSingleShortArg(std::string& shorthands, std::vector<std::string>& rest) {
  // Swallows the remainder of a word such as "-test.v" without setting a flag or taking a value.
  if (shorthands.starts_with("test.")) {
    shorthands.clear();
    return Ok();
  }
  const std::string all = shorthands;
  const char c = all[0];
  shorthands = all.substr(1);
  Flag* flag = shorthandLookup(c);
  if (flag == nullptr) {
    // The cast keeps bytes above 127 from turning into negative character codes.
    return Error("unknown shorthand flag: " + gostd::strconv::QuoteRune(static_cast<unsigned char>(c)) + " in -" + all);
  }
  std::string value;
  // "-i=a" arrives as "i=a" and gives "a". The order of these branches matters: this one must
  // precede the "-fvalue" form, which would keep the "=" in the value.
  if (all.size() > 2 && all[1] == '=') {  // -f=value
    value = all.substr(2);
    shorthands.clear();
  } else if (!flag->noOptDefVal().empty()) {  // -f for a boolean
    // The remaining characters stay in shorthands, so further flags can follow a boolean in the
    // same word.
    value = flag->noOptDefVal();
  } else if (all.size() > 1) {  // -fvalue
    value = all.substr(1);
    shorthands.clear();
  } else if (!rest.empty()) {  // -f value
    value = std::move(rest.back());
    rest.pop_back();
  } else {
    return Error("flag needs an argument: " + gostd::strconv::QuoteRune(static_cast<unsigned char>(c)) + " in -" + all);
  }
  return flag->set(value);
}

// A default does not count as set; only a successful Flag::set does.
std::vector<std::string> FlagSet::missingRequired() const {
  std::vector<std::string> missing;
  for (const auto& [name, flag] : flags_) {
    if (flag.required() && !flag.changed()) missing.push_back(name);
  }
  return missing;
}

namespace {

// The value name shown after a flag: a back-quoted word of its help text,
// else its type ("string"), none for booleans. Returns the help text with
// the back quotes removed.
std::pair<std::string, std::string> UnquoteUsage(const Flag& flag) {
  // "write to `file` now" gives the name "file" and the text "write to file now". A single back
  // quote without a partner leaves the text as it is.
  const std::string& usage = flag.usage();
  const std::size_t open = usage.find('`');
  if (open != std::string::npos) {
    const std::size_t close = usage.find('`', open + 1);
    if (close != std::string::npos) {
      std::string name = usage.substr(open + 1, close - open - 1);
      return {name, usage.substr(0, open) + name + usage.substr(close + 1)};
    }
  }
  return {flag.type() == "bool" ? "" : std::string(flag.type()), usage};
}

}  // namespace

// Works in two passes, since the column of the help texts is known only after the longest head has
// been measured.
std::string FlagSet::flagUsages() const {
  struct Line {
    std::string head, usage;
  };
  std::vector<Line> lines;
  std::size_t width = 0;
  for (const auto& [name, flag] : flags_) {
    // Six blanks stand in for "  -x, ", so the long names line up with or without a shorthand.
    std::string head = flag.shorthand().empty() ? "      --" + name : "  -" + flag.shorthand() + ", --" + name;
    auto [varname, usage] = UnquoteUsage(flag);
    if (!varname.empty()) head += " " + varname;
    // One more than the longest head; the padding adds two. Heads "  -i, --input string" (20) and
    // "  -o, --output string" (21) give width 22, so both help texts begin after 24 characters.
    width = std::max(width, head.size() + 1);
    // A default of false or an empty text is left out, as it would tell the reader nothing.
    if (!flag.defaultIsZeroValue()) {
      usage += flag.type() == "string" ? " (default " + gostd::strconv::Quote(flag.defaultValue()) + ")"
                                       : " (default " + flag.defaultValue() + ")";
    }
    lines.push_back({std::move(head), std::move(usage)});
  }
  std::string out;
  const std::string indent(width + 2, ' ');
  for (const Line& line : lines) {
    // The help text starts two columns after the longest head; its own line
    // breaks are indented to that column.
    out += line.head + std::string(width - line.head.size() + 2, ' ');
    for (char c : line.usage) {
      out += c;
      if (c == '\n') out += indent;
    }
    out += '\n';
  }
  return out;
}

}  // namespace zuziradi::cli
