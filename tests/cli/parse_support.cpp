/*
 * Runs ParseCommandLine on a fake host with a help routine that writes "HELP <key>" and exits, and
 * turns any ProgramExit into a recorded outcome with the console text.
 */
#include "tests/cli/parse_support.hpp"

#include "platform/process.hpp"

namespace kwm::test {

void FakeHelp(std::string_view key) {
  platform::TheConsole().Write("HELP " + std::string(key));
  platform::ExitProgram(0);
}

ParseOutcome Parse(const ArgumentList& arguments) {
  FakeHost host;
  ParseOutcome outcome;
  try {
    outcome.line = ParseCommandLine(arguments, FakeHelp);
  } catch (const platform::ProgramExit& exit) {
    outcome.ended = true;
    outcome.exitCode = exit.code;
  }
  outcome.output = host.console.Text();
  return outcome;
}

}  // namespace kwm::test
