/*
 * Runs the common main of the MIDI programs. It builds the real host, makes a break end the
 * program at once, reads the arguments and then the device options, and either lists the devices
 * or opens the MPU-401 emulator on the settled paths and gives the program's run a link over it.
 * Every stop, whether from reading the device options or from the run through report, becomes an
 * exit status through ReportStop.
 */
#include "app/midi_program_main.hpp"

#include <cstdlib>
#include <optional>
#include <string>

#include "midi/mpu401/emulator.hpp"
#include "midi/mpu401/mpu401_link.hpp"
#include "platform/process.hpp"
#include "platform/real_host.hpp"

namespace kwm {
namespace {

std::string EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable reads as empty, which the callers treat as not given.
  return value != nullptr ? value : "";
}

MidiDeviceRoots DeviceRoots() {
  MidiDeviceRoots roots;
  const std::string root = EnvironmentText("KWM_MIDI_DEVICE_ROOT");
  if (!root.empty()) {
    // The root is joined to each default path by plain concatenation, with no separator added.
    roots.devices = root + roots.devices;
    roots.cardInfo = root + roots.cardInfo;
  }
  return roots;
}

// Reads the device options, then lists the devices or runs the program over the link to
// the one chosen, which lasts until the run has ended.
int RunOverDevice(const ArgumentList& arguments, const platform::Host& host,
                  MidiDeviceOptionsReader readDeviceOptions, const OutcomeReport& report,
                  const MidiRun& run) {
  const Result<MidiDeviceOptions> options = readDeviceOptions(arguments);
  if (!options.ok()) return report(options.stop());
  const MidiDeviceRoots roots = DeviceRoots();
  const std::vector<MidiDevice> devices = ListMidiDevices(roots);
  if (options->list) {
    WriteMidiDeviceList(host.console, devices, roots);
    return platform::kExitSuccess;
  }
  Result<std::vector<std::string>> device = SettleMidiDevice(
      *options, EnvironmentText("KWM_MIDI_DEVICE"), devices, roots, arguments.Program());
  if (!device.ok()) return report(device.stop());
  // The emulator and the link live in this frame, so they stay open until run returns.
  platform::Mpu401Emulator emulator(*device);
  Mpu401Link link(emulator, host.clock, host.keyboard);
  return run(arguments, host, link, report);
}

}  // namespace

int MidiProgramMain(int argc, char** argv, std::string_view defaultName,
                    MidiDeviceOptionsReader readDeviceOptions, HelpPage showHelp,
                    const MidiRun& run) {
  const platform::RealHost realHost;
  const platform::Host& host = realHost.Services();
  platform::InstallBreakHandling(platform::BreakMode::kEndAtOnce);
  const ArgumentList arguments = ArgumentList::FromMain(argc, argv, defaultName);
  const std::string program(arguments.Program());
  // A successful outcome gives kExitSuccess and prints nothing; a stop is reported with the
  // program's name and its help page.
  const OutcomeReport report = [showHelp, &program, &host](const Outcome& outcome) {
    if (outcome.ok()) return platform::kExitSuccess;
    return ReportStop(outcome.stop(), host.console, showHelp, program);
  };
  const int status = RunOverDevice(arguments, host, readDeviceOptions, report, run);
  // Runs once the status is known, after listing, after the run, or after an error stop.
  platform::FinishProgram(host.console);
  return status;
}

}  // namespace kwm
