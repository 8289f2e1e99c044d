#pragma once
// The host's MIDI devices as the MIDI programs show and choose them: the list of "-l", and
// the device of /DEVICE, else of KWM_MIDI_DEVICE, else the first that opens.
#include <string>
#include <string_view>
#include <vector>

#include "app/midi_device_options.hpp"
#include "app/stop.hpp"
#include "midi/device_list.hpp"
#include "platform/console.hpp"

namespace kwm {

// One line a device: number, path, card name and port name under a line of titles; one
// line saying so when there is none.
void WriteMidiDeviceList(platform::Console& console, const std::vector<MidiDevice>& devices,
                         const MidiDeviceRoots& roots);

// The devices the interface tries in order, the first that opens being used: /DEVICE's,
// else the environment's path (empty when unset), else every listed device. A /DEVICE
// that fits no device (the message points to the program's "-l") or several, and a host
// without devices, are error stops.
Result<std::vector<std::string>> SettleMidiDevice(const MidiDeviceOptions& options,
                                                  std::string_view environment,
                                                  const std::vector<MidiDevice>& devices,
                                                  const MidiDeviceRoots& roots,
                                                  std::string_view program);

}  // namespace kwm
