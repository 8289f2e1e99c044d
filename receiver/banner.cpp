/*
 * Writes the receiver's box and help page. Both go through WriteSenderBox with the line from
 * ReceiverTitleLine, so the receiver's box has the sender's layout. Help adds a purpose line and a
 * blank line, and only the "?" key goes on to the usage lines and kUsageBody.
 */
#include "receiver/banner.hpp"

#include "app/midi_banner.hpp"
#include "app/run_report.hpp"

namespace kwm {
namespace {

// Printed line by line, in order, after the two usage lines; each empty string prints as a blank
// line.
constexpr std::string_view kUsageBody[] = {
    "",
    "The file's extension picks its format: SDS, WAV, AIFF, KWM or SMP; without one",
    "the sample is written as KWM. An existing file is replaced only when its name",
    "ends with '!'.",
    "",
    "Options:",
    "        /CHANNEL ch     set midi channel",
    "        /NUMBER no      set sample number to ask for; a range (0-99) or a",
    "                        list (0,5,7-9) backs them up into a directory",
    "        /TYPE fmt       format of a backup's files (WAV if not given)",
    "        /LISTEN         send no request: wait for a dump the sampler starts",
    "",
    "        /PORT $no       set MIDI port number",
    "        /DEVICE dev     set MIDI device: its number or part of its name",
    "        -l              list the MIDI devices with their numbers",
    "",
    "The sample's name is asked for first and kept where the format holds one.",
    "A backup names its files \"NNN NAME.EXT\" and skips empty slots.",
    "Esc ends the transfer; the sampler gets a CANCEL and no file is written.",
};

}  // namespace

// The version is taken from kReceiverVersion, so the title and "--version" show the same number.
std::string ReceiverTitleLine() {
  // The same columns as the sender's: name from column 3, purpose from column 22.
  return BoxLine(" KwmRecv v" + std::string(kReceiverVersion) + "       Receive sample by MIDI");
}

void WriteReceiverBanner(platform::Console& console) {
  // The banner passes an empty second line where the help page passes its purpose line.
  WriteSenderBox(console, ReceiverTitleLine(), "");
}

void ShowReceiverHelp(platform::Console& console, std::string_view program, std::string_view key) {
  WriteSenderBox(console, ReceiverTitleLine(), BoxLine(
      " Receives a sample from a sampler as a MIDI Sample Dump into a file"));
  ReportLine(console, "");
  // Any other key ends the page after the box and the blank line.
  if (key != "?") return;
  // The usage lines name the program as it was started.
  const std::string p(program);
  ReportLine(console, "Usage:  " + p + "  [/options]  file");
  ReportLine(console, "        " + p + "  /NUMBER list  [/options]  directory");
  for (std::string_view line : kUsageBody) ReportLine(console, line);
}

}  // namespace kwm
