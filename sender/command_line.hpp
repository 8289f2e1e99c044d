#pragma once
// The sender's command line: options, /PORT, /DEVICE, /DELAY and the files to send.
#include <vector>

#include "app/arguments.hpp"
#include "app/midi_device_options.hpp"
#include "app/option_table.hpp"
#include "app/options.hpp"
#include "app/stop.hpp"
#include "core/text.hpp"
#include "midi/link.hpp"

namespace kwm {

// Milliseconds paused per step of the copy loop, unless /DELAY says otherwise.
inline constexpr uint16_t kDefaultStepDelay = 50;

struct SenderCommandLine {
  std::vector<Text> sourceNames;  // upper-cased, in the order given; sent in that order
  Options options;
  uint16_t stepDelay = kDefaultStepDelay;  // /DELAY, 0 to 1000 ms
  uint16_t portBase = kDefaultMidiPort;    // /PORT: the interface's data register
  MidiDeviceOptions device;                // -l, /DEVICE: settled by the program's main
};

// The value of /NUMBER that numbers every file by the leading digits of its name.
inline constexpr std::string_view kNumberFromName = "FROM-NAME";

// The sender's options: the converter's header and width options and its own /PORT,
// which moves the MIDI interface at once, /DEVICE and /DELAY; /RATE, /GAIN, /NORMALIZE and
// /DITHER as the converter has them; /NONAME and /EXTENDED.
extern const OptionRule kSenderOptions[19];

// "--help", "-h" and "--version" first, then the arguments in two passes: help requests,
// then options and the files. A help stop when a page is due (no file and no "-l", or a
// "?" anywhere), an error stop when the command line is wrong.
Result<SenderCommandLine> ParseSenderCommandLine(const ArgumentList& arguments);

// The device part of the command line, for the program's main.
Result<MidiDeviceOptions> SenderDeviceOptions(const ArgumentList& arguments);

}  // namespace kwm
