#pragma once
// The one way a run ends with a message, and the program name used in messages.
#include <string_view>

#include "app/stop.hpp"
#include "core/text.hpp"

namespace kwm {

// The name the program was started under, without directory and extension.
extern Text programName;

// "Error: " + message, the rest of the line cleared, line end, exit status 2.
[[noreturn]] void FatalError(std::string_view message);

// "ERROR: Hardware failure." and line end, exit status 2: a device failed under a read.
[[noreturn]] void HardwareFailure();

// Bridge while the layers move to stops as values: ends the run the old way (the report,
// then ExitProgram) when the outcome is a stop; a help stop calls showHelp with its key.
void EndOnStop(const Outcome& outcome, void (*showHelp)(std::string_view key) = nullptr);
template <class T>
T ValueOrEnd(Result<T> result, void (*showHelp)(std::string_view key) = nullptr) {
  if (!result.ok()) EndOnStop(result.stop(), showHelp);
  return std::move(*result);
}

}  // namespace kwm
