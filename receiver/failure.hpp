#pragma once
// How a receiver run ends on an error.
#include <string_view>

namespace kwm {

// "Error: " + message, the rest of the line cleared, line end, exit status 2.
[[noreturn]] void FailReceive(std::string_view message);

}  // namespace kwm
