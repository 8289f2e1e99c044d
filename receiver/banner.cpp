#include "receiver/banner.hpp"

#include "cli/fatal_error.hpp"
#include "platform/host.hpp"
#include "sender/banner.hpp"

namespace kwm {
namespace {

constexpr size_t kInnerWidth = 77;

void Line(std::string_view text) {
  auto& console = platform::TheConsole();
  console.Write(text);
  console.EndLine();
}

std::string BoxLine(std::string inside) {
  inside.resize(kInnerWidth, ' ');
  return "│" + inside + "│";
}

constexpr std::string_view kUsageBody[] = {
    "",
    "The file's extension picks its format: SDS, WAV, AIFF, KWM or SMP; without one",
    "the sample is written as KWM. An existing file is replaced only when its name",
    "ends with '!'.",
    "",
    "Options:",
    "        /CHANNEL ch     set midi channel",
    "        /NUMBER no      set sample number to ask for",
    "        /LISTEN         send no request: wait for a dump the sampler starts",
    "",
    "        /PORT $no       set MIDI port number",
    "",
    "Esc ends the transfer; the sampler gets a CANCEL and no file is written.",
};

}  // namespace

std::string ReceiverTitleLine() {
  // The same columns as the sender's: name from column 3, purpose from column 22.
  return BoxLine(" KwmRecv v" + std::string(kReceiverVersion) + "       Receive sample by MIDI");
}

void WriteReceiverBanner() {
  Line(SenderBorder("┌", "┐"));
  Line(ReceiverTitleLine());
  Line(SenderBorder("└", "┘"));
}

void ShowReceiverHelp(std::string_view key) {
  Line(SenderBorder("┌", "┐"));
  Line(ReceiverTitleLine());
  Line(BoxLine(" Receives a sample from a sampler as a MIDI Sample Dump into a file"));
  Line(SenderBorder("└", "┘"));
  Line("");
  if (key != "?") return;
  Line("Usage:  " + programName.str() + "  [/options]  file");
  for (std::string_view line : kUsageBody) Line(line);
}

}  // namespace kwm
