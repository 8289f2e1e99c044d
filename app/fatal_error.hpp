#pragma once
// The one way a run ends with a message.
#include <string_view>

#include "app/stop.hpp"
#include "app/stop_report.hpp"

namespace kwm {

// "Error: " + message, the rest of the line cleared, line end, exit status 2.
[[noreturn]] void FatalError(std::string_view message);

// "ERROR: Hardware failure." and line end, exit status 2: a device failed under a read.
[[noreturn]] void HardwareFailure();

// Bridge while the layers move to stops as values: ends the run the old way (the report,
// then ExitProgram) when the outcome is a stop; a help stop shows the program's page of
// its key.
void EndOnStop(const Outcome& outcome, HelpPage showHelp = nullptr, std::string_view program = {});
template <class T>
T ValueOrEnd(Result<T> result, HelpPage showHelp = nullptr, std::string_view program = {}) {
  if (!result.ok()) EndOnStop(result.stop(), showHelp, program);
  return std::move(*result);
}

}  // namespace kwm
