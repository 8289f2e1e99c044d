#pragma once
// The receiver's box (its title line carries the progress bar) and help page.
#include <string>
#include <string_view>

#include "platform/console.hpp"

namespace kwm {

inline constexpr std::string_view kReceiverVersion = "1.0";

// "│ KwmRecv v1.0       Receive sample by MIDI ... │": 79 columns.
std::string ReceiverTitleLine();
// Top border, title line, bottom border, each ended.
void WriteReceiverBanner(platform::Console& console);
// The box with a purpose line and an empty line, then for the key "?" the usage text,
// which names the program as it was started.
void ShowReceiverHelp(platform::Console& console, std::string_view program, std::string_view key);

}  // namespace kwm
