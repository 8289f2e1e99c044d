#pragma once
// The one way a run ends with a message, and the program name used in messages.
#include <string_view>

#include "core/text.hpp"

namespace kwm {

// The name the program was started under, without directory and extension.
extern Text programName;

// "Error: " + message, the rest of the line cleared, line end, exit status 2.
[[noreturn]] void FatalError(std::string_view message);

// "ERROR: Hardware failure." and line end, exit status 2: a device failed under a read.
[[noreturn]] void HardwareFailure();

}  // namespace kwm
