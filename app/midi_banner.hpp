#pragma once
// The sender's box: its title line carries the progress bar during a dump, and the
// help page shows the same box with one more line.
#include <string>
#include <string_view>

#include "app/screen_box.hpp"
#include "platform/console.hpp"

namespace kwm {

// "│ KwmSend v1.2       Transmit sample by MIDI ... │": 79 columns.
std::string SenderTitleLine();
// Top border, the title line, the purpose line unless it is empty, bottom border; the
// box of the MIDI programs' banners and help pages.
void WriteSenderBox(platform::Console& console, std::string_view titleLine,
                    std::string_view purposeLine);
// Top border, title line, bottom border, each ended.
void WriteSenderBanner(platform::Console& console);

}  // namespace kwm
