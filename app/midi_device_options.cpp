/*
 * Builds the device options from parsed arguments: -L or --LIST among the flags sets list, and
 * /DEVICE is copied as parsed.
 */
#include "app/midi_device_options.hpp"

namespace kwm {

MidiDeviceOptions MidiDeviceOptionsOf(const ParsedArguments& parsed) {
  MidiDeviceOptions options;
  for (const Text& flag : parsed.flags) {
    if (flag.view() == "-L" || flag.view() == "--LIST") options.list = true;
  }
  options.deviceGiven = parsed.options.deviceGiven;
  options.device = parsed.options.device;
  return options;
}

}  // namespace kwm
