#pragma once
// The receiver's command line: /CHANNEL, /NUMBER, /TYPE, /PORT, /DEVICE, /LISTEN and the
// one file (or, for a backup of several samples, the directory) to write.
#include <vector>

#include "app/arguments.hpp"
#include "app/midi_device_options.hpp"
#include "app/option_table.hpp"
#include "app/stop.hpp"
#include "core/sample_header.hpp"
#include "core/text.hpp"
#include "midi/link.hpp"

namespace kwm {

struct ReceiverCommandLine {
  Text destinationName;  // upper-cased, as typed (with a "!" still on it)
  uint8_t channel = 0;   // 0 to 15
  uint16_t number = 0;   // the (first) sample number asked for
  std::vector<uint16_t> numbers{0};  // every number asked for, in order
  bool listen = false;
  FormatTag backupType = "WAV";  // /TYPE: the format of a backup's files
  bool typeGiven = false;
  uint16_t portBase = kDefaultMidiPort;  // /PORT: the interface's data register
  MidiDeviceOptions device;              // -l, /DEVICE: settled by the program's main
};

extern const OptionRule kReceiverOptions[6];

// "--help", "-h" and "--version" first, then help requests ("?" anywhere), then options
// and the file. A help stop when a page is due (no file and no "-l", or a request), an
// error stop when the command line is wrong.
Result<ReceiverCommandLine> ParseReceiverCommandLine(const ArgumentList& arguments);

// The device part of the command line, for the program's main.
Result<MidiDeviceOptions> ReceiverDeviceOptions(const ArgumentList& arguments);

}  // namespace kwm
