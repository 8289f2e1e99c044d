#pragma once
// Runs the parser on fakes and records how it ended.
#include <string>

#include "app/arguments.hpp"
#include "app/command_line.hpp"
#include "tests/support/fake_host.hpp"

namespace kwm::test {

struct ParseOutcome {
  bool ended = false;  // the program ended (help or error) instead of returning
  int exitCode = -1;
  std::string output;  // what the console received, lines joined with "\n"
  CommandLine line;
};

// The help routine of the tests: writes "HELP <key>" and ends the program.
void FakeHelp(std::string_view key);

ParseOutcome Parse(const ArgumentList& arguments);

}  // namespace kwm::test
