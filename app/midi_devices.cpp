/*
 * Prints the device list for -l and turns a device request into the ordered paths to try. The list
 * pads each column to the widest of its title and entries, counting characters rather than bytes.
 * The choice itself comes from ChooseMidiDevice, and each of its ends other than kChosen becomes
 * an error stop with its own message.
 */
#include "app/midi_devices.hpp"

#include <algorithm>

#include "app/run_report.hpp"
#include "midi/device_choice.hpp"

namespace kwm {
namespace {

// Columns of the list count characters, not the bytes of a UTF-8 name.
size_t Width(std::string_view text) {
  // Counts each byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte "é" has width
  // 1.
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::string Padded(std::string_view text, size_t width) {
  std::string padded(text);
  // std::min keeps the pad count from wrapping around when the text is already wider than width.
  padded.append(width - std::min(width, Width(text)), ' ');
  return padded;
}

std::string ShownName(const std::string& name) {
  return name.empty() ? "-" : name;
}

std::string NoDeviceText(const MidiDeviceRoots& roots) {
  return "No MIDI device found in " + roots.devices + ".";
}

// How a candidate of an ambiguous name is told: its number, its best name and its file
// (ports of one card may have no names of their own).
std::string Candidate(const MidiDevice& d) {
  const std::string& name = !d.portName.empty() ? d.portName : d.cardName;
  // This is the part after the last '/'. With no '/', rfind gives npos, and npos + 1 wraps to 0,
  // so the whole path is used.
  const std::string file = d.path.substr(d.path.rfind('/') + 1);
  return std::to_string(d.number) + " " + (name.empty() ? file : name + " (" + file + ")");
}

}  // namespace

void WriteMidiDeviceList(platform::Console& console, const std::vector<MidiDevice>& devices,
                         const MidiDeviceRoots& roots) {
  if (devices.empty()) {
    ReportLine(console, NoDeviceText(roots));
    return;
  }
  // The port column comes last and is never padded, so it needs no width.
  size_t numberWidth = 3, pathWidth = 6, cardWidth = 4;  // the titles'
  for (const MidiDevice& d : devices) {
    numberWidth = std::max(numberWidth, std::to_string(d.number).size());
    pathWidth = std::max(pathWidth, Width(d.path));
    cardWidth = std::max(cardWidth, Width(ShownName(d.cardName)));
  }
  auto line = [&](std::string number, std::string_view path, std::string_view card,
                  std::string_view port) {
    // Right-aligns the number: with width 3, "7" becomes "  7".
    number.insert(0, numberWidth - number.size(), ' ');
    ReportLine(console, number + "  " + Padded(path, pathWidth) + "  " + Padded(card, cardWidth) +
                            "  " + std::string(port));
  };
  line("No.", "Device", "Card", "Port");
  for (const MidiDevice& d : devices) {
    line(std::to_string(d.number), d.path, ShownName(d.cardName), ShownName(d.portName));
  }
}

Result<std::vector<std::string>> SettleMidiDevice(const MidiDeviceOptions& options,
                                                  std::string_view environment,
                                                  const std::vector<MidiDevice>& devices,
                                                  const MidiDeviceRoots& roots,
                                                  std::string_view program) {
  DeviceRequest request;
  if (options.deviceGiven) request.named = options.device.str();
  request.environment = environment;
  DeviceChoice choice = ChooseMidiDevice(request, devices);
  const std::string asked = options.device.str();
  // kChosen breaks out of the switch to return the chosen paths.
  switch (choice.end) {
    case DeviceChoiceEnd::kChosen:
      break;
    case DeviceChoiceEnd::kUnknown:
      return ErrorStop("Unknown MIDI device (" + asked + "). " + std::string(program) +
                       " -l lists the devices.");
    case DeviceChoiceEnd::kAmbiguous: {
      std::string candidates;
      for (const MidiDevice& d : choice.candidates) {
        // The candidates are joined with ", ", so two of them read "1 A (x), 2 B (y)".
        candidates += (candidates.empty() ? "" : ", ") + Candidate(d);
      }
      return ErrorStop("Ambiguous MIDI device (" + asked + "): " + candidates +
                       ". Choose one by its number.");
    }
    case DeviceChoiceEnd::kNoDevice:
      return ErrorStop(NoDeviceText(roots));
  }
  // The paths are moved out, since choice is not used after this.
  return std::move(choice.paths);
}

}  // namespace kwm
