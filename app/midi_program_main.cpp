#include "app/midi_program_main.hpp"

#include <cstdlib>
#include <optional>
#include <string>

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

// Reads the device options, then lists the devices or runs the program over the link to
// the one chosen, which lasts until the run has ended.
int RunOverDevice(const ArgumentList& arguments, MidiDeviceOptionsReader readDeviceOptions,
                  const OutcomeReport& report, const MidiRun& run) {
  const Result<MidiDeviceOptions> options = readDeviceOptions(arguments);
  if (!options.ok()) return report(options.stop());
  const MidiDeviceRoots roots = DeviceRoots();
  const std::vector<MidiDevice> devices = ListMidiDevices(roots);
  if (options->list) {
    WriteMidiDeviceList(devices, roots);
    return platform::kExitSuccess;
  }
  Result<std::vector<std::string>> device = SettleMidiDevice(
      *options, EnvironmentText("KWM_MIDI_DEVICE"), devices, roots, arguments.Program());
  if (!device.ok()) return report(device.stop());
  platform::Mpu401Emulator emulator(*device);
  Mpu401Link link(emulator, platform::TheClock(), platform::TheKeyboard());
  return run(arguments, link, report);
}

}  // namespace

int MidiProgramMain(int argc, char** argv, std::string_view defaultName,
                    MidiDeviceOptionsReader readDeviceOptions, HelpPage showHelp,
                    const MidiRun& run) {
  platform::InstallRealHost();
  platform::InstallBreakHandling(platform::BreakMode::kEndAtOnce);
  const ArgumentList arguments = ArgumentList::FromMain(argc, argv, defaultName);
  const std::string program(arguments.Program());
  const OutcomeReport report = [showHelp, &program](const Outcome& outcome) {
    if (outcome.ok()) return platform::kExitSuccess;
    return ReportStop(outcome.stop(), platform::TheConsole(), showHelp, program);
  };
  const int status = RunOverDevice(arguments, readDeviceOptions, report, run);
  platform::FinishProgram();
  return status;
}

}  // namespace kwm
