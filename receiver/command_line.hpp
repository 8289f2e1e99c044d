#pragma once
// The receiver's command line: /CHANNEL, /NUMBER, /PORT, /LISTEN and the one file to write.
#include "app/arguments.hpp"
#include "app/option_table.hpp"
#include "midi/mpu401/port_driver.hpp"
#include "core/text.hpp"

namespace kwm {

struct ReceiverCommandLine {
  Text destinationName;  // upper-cased, as typed (with a "!" still on it)
  uint8_t channel = 0;   // 0 to 15
  uint16_t number = 0;   // the sample number asked for
  bool listen = false;
  uint16_t portBase = kDefaultMidiPort;  // /PORT: the interface's data register
};

extern const OptionRule kReceiverOptions[4];

// "--help", "-h" and "--version" first, then help requests ("?" anywhere), then options
// and the file. Does not return when a page is due (no file, or a request) or the command
// line is wrong (FatalError).
ReceiverCommandLine ParseReceiverCommandLine(const ArgumentList& arguments);

}  // namespace kwm
