#include "sender/help_page.hpp"

#include <string>

#include "cli/fatal_error.hpp"
#include "platform/host.hpp"
#include "sender/banner.hpp"

namespace kwm {
namespace {

void Line(std::string_view text) {
  auto& console = platform::TheConsole();
  console.Write(text);
  console.EndLine();
}

// The box's third line, between the title and the bottom border.
std::string PurposeLine() {
  std::string inside = " Sends an SDS, KWM or WAV file to a sampler as a MIDI Sample Dump";
  inside.resize(77, ' ');
  return "│" + inside + "│";
}

// The option lines keep their trailing blanks: they are part of the page.
constexpr std::string_view kUsageBody[] = {
    "",
    "Options:",
    "        /CHANNEL ch     set midi channel",
    "        /NUMBER no      set sample number",
    "",
    "        /FORMAT bits    change number of sigificant bits      ",
    "",
    "        /LOOPSTART pos  set loop start point                  ",
    "        /LOOPEND pos    set loop end point                    ",
    "        /LOOPTYPE type  set loop type (FWD,ALT,NO)        ",
    "        /MONO ch        send LEFT, RIGHT, MIX or channel n of several",
    "",
    "        /PORT $no       set MIDI port number",
    "        /DELAY ms       set pause per 600 samples (0 to 1000, default 50)",
    "",
    "This program is part of the KWM toolkit, and will be incorporated into",
    "the KWM program version 1.1.",
};

}  // namespace

void ShowSenderHelp(std::string_view key) {
  Line(SenderBorder("┌", "┐"));
  Line(SenderTitleLine());
  Line(PurposeLine());
  Line(SenderBorder("└", "┘"));
  Line("");
  if (key != "?") return;
  Line("Usage:  " + programName.str() + "  [/options]  file [file ...]");
  for (std::string_view line : kUsageBody) Line(line);
}

}  // namespace kwm
