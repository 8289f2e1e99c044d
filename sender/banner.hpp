#pragma once
// The sender's box: its title line carries the progress bar during a dump, and the
// help page shows the same box with one more line.
#include <string>
#include <string_view>

namespace kwm {

// "│ KwmSend v1.2       Transmit sample by MIDI ... │": 79 columns.
std::string SenderTitleLine();
// A box line of 79 columns: the left corner or edge, 77 times "─", the right one.
std::string SenderBorder(std::string_view left, std::string_view right);
// Top border, title line, bottom border, each ended.
void WriteSenderBanner();

}  // namespace kwm
