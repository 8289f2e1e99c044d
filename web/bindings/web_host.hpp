#pragma once
// The page's host for the portable code: a console that keeps the text a run writes, a
// keyboard without keys (the page ends transfers by itself) and the browser's clock.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/stop.hpp"
#include "app/stop_report.hpp"
#include "platform/host.hpp"

namespace kwm::web {

// Runs body on the page's host and gives the exit status it gives; the text the run wrote
// on the host's console is in RunOutput() until the next run.
int RunCaptured(const std::function<int(const platform::Host&)>& body);
const std::string& RunOutput();

// As RunCaptured, for a body that gives its stop back: the stop is reported on the page's
// console as the programs report theirs, and gives the exit code.
int RunReported(const std::function<Outcome(const platform::Host&)>& body, HelpPage showHelp);

// The "Error: ..." or "Runtime error: ..." line of the last run's output, empty without one.
std::string ErrorLine();

// The page hands over a command line one argument a line.
std::vector<std::string> SplitLines(std::string_view text);

// The text as a JSON string, quotes included.
std::string JsonString(std::string_view text);

}  // namespace kwm::web
