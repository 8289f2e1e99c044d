#include "app/midi_banner.hpp"

namespace kwm {

std::string SenderTitleLine() {
  // The frame in column 1, "KwmSend v1.2" from column 3, the purpose from column 22.
  return BoxLine(" KwmSend v1.2       Transmit sample by MIDI");
}

void WriteSenderBox(platform::Console& console, std::string_view titleLine,
                    std::string_view purposeLine) {
  if (purposeLine.empty()) {
    WriteBox(console, {titleLine});
  } else {
    WriteBox(console, {titleLine, purposeLine});
  }
}

void WriteSenderBanner(platform::Console& console) {
  WriteSenderBox(console, SenderTitleLine(), "");
}

}  // namespace kwm
