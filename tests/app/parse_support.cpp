/*
 * Runs ParseCommandLine with a FakeHost in place and returns its command line or stop, together
 * with the console text.
 */
#include "tests/app/parse_support.hpp"

namespace kwm::test {

ParseOutcome Parse(const ArgumentList& arguments) {
  FakeHost host;
  ParseOutcome outcome;
  Result<CommandLine> line = ParseCommandLine(arguments);
  if (line.ok()) {
    outcome.line = std::move(*line);
  } else {
    outcome.stop = line.stop();
  }
  outcome.output = host.console.Text();
  return outcome;
}

}  // namespace kwm::test
