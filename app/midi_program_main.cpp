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
                    const MidiRun& run) {
  platform::InstallRealHost();
  // The MIDI interface, emulated over the host's device for the whole run once the
  // command line has chosen it; it outlives what the run holds open.
  std::optional<platform::Mpu401Emulator> emulator;
  std::optional<Mpu401Link> link;
  platform::InstallBreakHandling(platform::BreakMode::kEndAtOnce);
  const ArgumentList arguments = ArgumentList::FromMain(argc, argv, defaultName);
  const std::string program(arguments.Program());
  const OutcomeReport report = [showHelp, &program](const Outcome& outcome) {
    if (outcome.ok()) return platform::kExitSuccess;
    return ReportStop(outcome.stop(), platform::TheConsole(), showHelp, program);
  };
  bool returned = false;
  int status = platform::kExitSuccess;
  // Steps that still end the run the old way come back here as an exit status.
  const int ended = platform::RunProgram([&] {
    const Result<MidiDeviceOptions> options = readDeviceOptions(arguments);
    if (!options.ok()) {
      status = report(options.stop());
      returned = true;
      return;
    }
    const MidiDeviceRoots roots = DeviceRoots();
    const std::vector<MidiDevice> devices = ListMidiDevices(roots);
    if (options->list) {
      WriteMidiDeviceList(devices, roots);
      returned = true;
      return;
    }
    Result<std::vector<std::string>> device = SettleMidiDevice(
        *options, EnvironmentText("KWM_MIDI_DEVICE"), devices, roots, program);
    if (!device.ok()) {
      status = report(device.stop());
      returned = true;
      return;
    }
    emulator.emplace(*device);
    link.emplace(*emulator, platform::TheClock(), platform::TheKeyboard());
    status = run(arguments, *link, report);
    returned = true;
  });
  return returned ? status : ended;
}

}  // namespace kwm
