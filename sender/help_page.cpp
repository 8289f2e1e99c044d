/*
 * Prints the sender's help. It always writes the title box with its one-line description and then
 * an empty line. Only for the key "?" does it go on to print a usage line, which names the program
 * as it was started, followed by the fixed option lines of kUsageBody in their given order.
 */
#include "sender/help_page.hpp"

#include <string>

#include "app/midi_banner.hpp"
#include "app/run_report.hpp"

namespace kwm {
namespace {

// The option lines keep their trailing blanks: they are part of the page.
constexpr std::string_view kUsageBody[] = {
    "",
    "Options:",
    "        /CHANNEL ch     set midi channel",
    "        /NUMBER no      set sample number",
    "        /NUMBER FROM-NAME  the number each file name starts with",
    "        /NONAME         send no sample name after the dump",
    "        /EXTENDED       send the extended dump header (long samples)",
    "",
    "        /FORMAT bits    change number of sigificant bits      ",
    "",
    "        /LOOPSTART pos  set loop start point                  ",
    "        /LOOPEND pos    set loop end point                    ",
    "        /LOOPTYPE type  set loop type (FWD,ALT,NO)        ",
    "        /MONO ch        send LEFT, RIGHT, MIX or channel n of several",
    "",
    "        /RATE hz        convert the sample rate (1000 to 192000)",
    "        /GAIN dB        change the level, refused if it clips",
    "        /NORMALIZE [dB] set the peak level (default 0 dBFS)",
    "        /DITHER         dither where bits are removed",
    "        Done in this order: /MONO, /RATE, /GAIN or /NORMALIZE, /FORMAT",
    "",
    "        /PORT $no       set MIDI port number",
    "        /DEVICE dev     set MIDI device: its number or part of its name",
    "        /DELAY ms       set pause per 600 samples (0 to 1000, default 50)",
    "        -l              list the MIDI devices with their numbers",
    "",
    "This program is part of the KWM toolkit, and will be incorporated into",
    "the KWM program version 1.1.",
};

}  // namespace

void ShowSenderHelp(platform::Console& console, std::string_view program, std::string_view key) {
  // The box and the empty line are written before the key is checked, so any key, including an
  // unknown one, still shows them.
  WriteSenderBox(console, SenderTitleLine(), BoxLine(
      " Sends SDS, KWM, WAV, AIFF, FLAC or SMP files as MIDI Sample Dumps"));
  ReportLine(console, "");
  // Only the exact key "?" gets the usage text. A key such as "?C" ends here, after the empty
  // line.
  if (key != "?") return;
  // The program name is inserted as passed in. On a system that gives a path, it is the name the
  // program was started under, not a fixed "kwmsend".
  ReportLine(console, "Usage:  " + std::string(program) + "  [/options]  file [file ...]");
  for (std::string_view line : kUsageBody) ReportLine(console, line);
}

}  // namespace kwm
