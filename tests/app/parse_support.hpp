#pragma once
// Runs the converter's parser on fakes and records what it gave back.
#include <optional>
#include <string>

#include "app/arguments.hpp"
#include "app/command_line.hpp"
#include "app/stop.hpp"
#include "tests/support/fake_host.hpp"

namespace kwm::test {

struct ParseOutcome {
  std::optional<Stop> stop;  // the help or error stop, when the line gives no command
  CommandLine line;
  std::string output;  // what reached the console: the parser itself writes nothing
};

ParseOutcome Parse(const ArgumentList& arguments);

}  // namespace kwm::test
