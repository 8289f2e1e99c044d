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
// A box line of 79 columns: "│", the text padded with blanks to 77 columns, "│".
std::string SenderBoxLine(std::string inside);
// Top border, the title line, the purpose line unless it is empty, bottom border; the
// box of the MIDI programs' banners and help pages.
void WriteSenderBox(std::string_view titleLine, std::string_view purposeLine);
// Top border, title line, bottom border, each ended.
void WriteSenderBanner();

}  // namespace kwm
