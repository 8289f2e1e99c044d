#pragma once
// The sender's help page.
#include <string_view>

#include "platform/console.hpp"

namespace kwm {

// Shows the box and an empty line, and for the key "?" the usage text, which names the
// program as it was started.
void ShowSenderHelp(platform::Console& console, std::string_view program, std::string_view key);

}  // namespace kwm
