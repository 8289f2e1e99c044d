#pragma once
// The converter's help pages.
#include <string_view>

#include "platform/console.hpp"

namespace kwm {

// Box, empty line and the page for the upper-cased key ("?", "?D", "?E"; any other key
// shows no page). The usage page names the program as it was started. The run ends after
// it with status 0: that is the driver's part.
void ShowHelp(platform::Console& console, std::string_view program, std::string_view key);

// Writes text, then makes its first n cells bright white, then ends the line.
void HighlightedLine(platform::Console& console, std::string_view text, int n);
// A line of 79 "─" in dark grey; the attribute in force is kept.
void RuleLine(platform::Console& console);

}  // namespace kwm
