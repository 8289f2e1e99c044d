#include "app/midi_program_main.hpp"

#include <cstdlib>
#include <optional>
#include <string>

#include "app/fatal_error.hpp"
#include "midi/mpu401/emulator.hpp"
#include "midi/mpu401/mpu401_link.hpp"
#include "platform/host.hpp"
#include "platform/process.hpp"
#include "platform/real_host.hpp"

namespace kwm {
namespace {

std::string EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

MidiDeviceRoots DeviceRoots() {
  MidiDeviceRoots roots;
  const std::string root = EnvironmentText("KWM_MIDI_DEVICE_ROOT");
  if (!root.empty()) {
    roots.devices = root + roots.devices;
    roots.cardInfo = root + roots.cardInfo;
  }
  return roots;
}

}  // namespace

int MidiProgramMain(int argc, char** argv, std::string_view defaultName,
                    MidiDeviceOptionsReader readDeviceOptions, HelpPage showHelp,
                    const std::function<void(const ArgumentList&, MidiLink&)>& run) {
  platform::InstallRealHost();
  // The MIDI interface, emulated over the host's device for the whole run once the
  // command line has chosen it; the exit steps still reach it after the run.
  std::optional<platform::Mpu401Emulator> emulator;
  std::optional<Mpu401Link> link;
  platform::InstallBreakHandling(platform::BreakMode::kEndAtOnce);
  const ArgumentList arguments = ArgumentList::FromMain(argc, argv, defaultName);
  return platform::RunProgram([&] {
    const MidiDeviceOptions options =
        ValueOrEnd(readDeviceOptions(arguments), showHelp, arguments.Program());
    const MidiDeviceRoots roots = DeviceRoots();
    const std::vector<MidiDevice> devices = ListMidiDevices(roots);
    if (options.list) {
      WriteMidiDeviceList(devices, roots);
      platform::ExitProgram(platform::kExitSuccess);
    }
    emulator.emplace(ValueOrEnd(SettleMidiDevice(options, EnvironmentText("KWM_MIDI_DEVICE"),
                                                 devices, roots, arguments.Program())));
    link.emplace(*emulator, platform::TheClock(), platform::TheKeyboard());
    run(arguments, *link);
  });
}

}  // namespace kwm
