/*
 * Turns a device request into the list of paths to try. A name made only of digits picks the
 * listed device with that number. Any other name is matched against card names, port names and
 * paths, ignoring case, first as a whole and then as a part. Without a name, the environment's
 * path is used, else every listed device in list order.
 */
#include "midi/device_choice.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "core/text.hpp"

namespace kwm {
namespace {

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](char c) { return c >= '0' && c <= '9'; });
}

// The list's number the digits give; 0 when it is beyond any list.
int ListNumber(std::string_view digits) {
  // Seven or more digits give 0, which no device number equals because numbers start at 1, so the
  // name is reported as unknown.
  if (digits.size() > 6) return 0;
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

bool FitsWhole(const MidiDevice& d, const std::string& upperName) {
  return UpperCase(d.cardName) == upperName || UpperCase(d.portName) == upperName ||
         UpperCase(d.path) == upperName;
}

bool FitsPart(const MidiDevice& d, const std::string& upperName) {
  return UpperCase(d.cardName).find(upperName) != std::string::npos ||
         UpperCase(d.portName).find(upperName) != std::string::npos ||
         UpperCase(d.path).find(upperName) != std::string::npos;
}

std::vector<MidiDevice> Fitting(const std::vector<MidiDevice>& devices, const std::string& upperName,
                                bool (*fits)(const MidiDevice&, const std::string&)) {
  std::vector<MidiDevice> found;
  std::copy_if(devices.begin(), devices.end(), std::back_inserter(found),
               [&](const MidiDevice& d) { return fits(d, upperName); });
  return found;
}

// Only a character device: a sample file named by mistake must never be written to.
bool IsCharacterDevice(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

DeviceChoice Chosen(std::vector<std::string> paths) {
  DeviceChoice choice;
  choice.paths = std::move(paths);
  return choice;
}

DeviceChoice Failed(DeviceChoiceEnd end, std::vector<MidiDevice> candidates = {}) {
  DeviceChoice choice;
  choice.end = end;
  choice.candidates = std::move(candidates);
  return choice;
}

DeviceChoice ChooseByName(const std::string& name, const std::vector<MidiDevice>& devices) {
  const std::string upperName = UpperCase(name);
  if (!name.empty()) {
    // Whole matches come first: with cards "UM-ONE" and "UM-ONE 2", the name "um-one" fits the
    // first as a whole and is chosen, although as a part it fits both.
    for (auto fits : {FitsWhole, FitsPart}) {
      std::vector<MidiDevice> found = Fitting(devices, upperName, fits);
      if (found.size() == 1) return Chosen({found[0].path});
      if (found.size() > 1) return Failed(DeviceChoiceEnd::kAmbiguous, std::move(found));
    }
    // Reached only when neither pass fits any listed device, since one fit or several fits has
    // already returned.
    if (name.find('/') != std::string::npos && IsCharacterDevice(name)) return Chosen({name});
  }
  // An empty name also ends here, as unknown, or as no device when the list is empty.
  return Failed(devices.empty() ? DeviceChoiceEnd::kNoDevice : DeviceChoiceEnd::kUnknown);
}

}  // namespace

DeviceChoice ChooseMidiDevice(const DeviceRequest& request, const std::vector<MidiDevice>& devices) {
  if (request.named) {
    const std::string& name = *request.named;
    if (!AllDigits(name)) return ChooseByName(name, devices);
    if (devices.empty()) return Failed(DeviceChoiceEnd::kNoDevice);
    const int number = ListNumber(name);
    const auto found = std::find_if(devices.begin(), devices.end(),
                                    [number](const MidiDevice& d) { return d.number == number; });
    // A number past the end of the list, such as 5 among three devices, finds nothing and is
    // unknown.
    if (number == 0 || found == devices.end()) return Failed(DeviceChoiceEnd::kUnknown);
    return Chosen({found->path});
  }
  // The environment's path is taken without matching it to the list or checking that it is a
  // character device.
  if (!request.environment.empty()) return Chosen({request.environment});
  std::vector<std::string> paths;
  for (const MidiDevice& d : devices) paths.push_back(d.path);
  // With no listed devices, this is a choice with an empty path list rather than a failure.
  return Chosen(std::move(paths));
}

}  // namespace kwm
