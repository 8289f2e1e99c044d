#pragma once
// The device part of a MIDI program's command line: "-l" lists the host's MIDI devices,
// /DEVICE names one by its number or name.
#include "app/command_line.hpp"
#include "core/text.hpp"

namespace kwm {

struct MidiDeviceOptions {
  bool list = false;  // "-l" or "--list", in any case
  bool deviceGiven = false;
  Text device;  // /DEVICE, as typed
};

MidiDeviceOptions MidiDeviceOptionsOf(const ParsedArguments& parsed);

}  // namespace kwm
