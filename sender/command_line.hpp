#pragma once
// The sender's command line: options, /PORT and the one file to send.
#include "cli/arguments.hpp"
#include "cli/option_table.hpp"
#include "cli/options.hpp"
#include "samplelib/text.hpp"

namespace kwm {

struct SenderCommandLine {
  Text sourceName;  // upper-cased
  Options options;
};

// The sender's options: the converter's header and width options and its own /PORT,
// which moves the MIDI interface at once.
extern const OptionRule kSenderOptions[7];

// Reads the arguments in two passes: help requests first, then options and the file.
// Does not return when a help page is due (no file, or a "?" anywhere) or the command
// line is wrong (FatalError).
SenderCommandLine ParseSenderCommandLine(const ArgumentList& arguments);

}  // namespace kwm
