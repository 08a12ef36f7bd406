// The recorded outputs of the zuziradi command line (tests/cli/data/
// command_lines.txt, recorded from cobra 1.6.1 with pflag running the same
// command tree), read for the in-process and the end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/support.hpp"

namespace zuziradi::cli::testing {

struct CommandLineCase {
  std::vector<std::string> args;
  std::string out;  // standard output
  std::string err;  // standard error
  int status = 0;
};

// The lines of a section body.
inline std::vector<std::string> Lines(const std::string& body) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < body.size();) {
    std::size_t end = body.find('\n', start);
    lines.push_back(body.substr(start, end - start));
    start = end == std::string::npos ? body.size() : end + 1;
  }
  return lines;
}

// body with each line "{{NAME}}" replaced by the defined text NAME.
inline std::string Expand(const std::string& body, const std::map<std::string, std::string>& defined) {
  std::string out;
  for (const std::string& line : Lines(body)) {
    if (line.starts_with("{{") && line.ends_with("}}")) {
      auto it = defined.find(line.substr(2, line.size() - 4));
      if (it == defined.end()) ADD_FAILURE() << "undefined " << line;
      else out += it->second;
    } else {
      out += line + "\n";
    }
  }
  return out;
}

inline std::vector<CommandLineCase> ReadCommandLineCases() {
  std::map<std::string, std::string> defined;
  std::vector<CommandLineCase> cases;
  for (const zztest::Section& section : zztest::ReadSections(zztest::SourcePath("tests/cli/data/command_lines.txt"))) {
    if (section.name.starts_with("define ")) {
      defined[section.name.substr(7)] = section.body;
    } else if (section.name == "args") {
      std::vector<std::string> args;
      for (const std::string& line : Lines(section.body)) args.push_back(zztest::Unescape(line));
      cases.push_back({args, "", "", 0});
    } else if (section.name == "stdout") {
      cases.back().out = Expand(section.body, defined);
    } else if (section.name == "stderr") {
      cases.back().err = Expand(section.body, defined);
    } else if (section.name == "status") {
      cases.back().status = std::stoi(section.body);
    } else {
      ADD_FAILURE() << "unknown section " << section.name;
    }
  }
  return cases;
}

}  // namespace zuziradi::cli::testing
