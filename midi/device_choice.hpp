#pragma once
// Which MIDI device a run uses: the one the command line names (by its number in the
// list, a part of its card or port name or of its path), else the one the environment
// names, else the first listed device that opens.
#include <optional>
#include <string>
#include <vector>

#include "midi/device_list.hpp"

namespace kwm {

struct DeviceRequest {
  std::optional<std::string> named;  // the command line's name or number, when given
  std::string environment;           // a device path; empty when the variable is unset
};

enum class DeviceChoiceEnd {
  kChosen,
  kUnknown,    // the number or name fits no device
  kAmbiguous,  // the name fits several devices
  kNoDevice,   // a device was named, and there is none at all
};

struct DeviceChoice {
  DeviceChoiceEnd end = DeviceChoiceEnd::kChosen;
  // When chosen, the devices to try in order, the first that opens is used: the one named,
  // or every listed device when none was named (none at all when none was found).
  std::vector<std::string> paths;
  std::vector<MidiDevice> candidates;  // when ambiguous, the devices the name fits
};

// A name of decimal digits is a number of the list. Any other fits a device when it is,
// without regard to case, a part of the card name, the port name or the path; a whole
// name or path fitting one device wins over parts fitting others. A name with a "/" that
// fits no listed device but names a character device (a serial port, a pseudo-terminal)
// is taken as it is; any other file is no device.
DeviceChoice ChooseMidiDevice(const DeviceRequest& request, const std::vector<MidiDevice>& devices);

}  // namespace kwm
