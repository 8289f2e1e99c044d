#include "app/midi_program_main.hpp"

#include "app/fatal_error.hpp"
#include "midi/mpu401/emulator.hpp"
#include "platform/process.hpp"
#include "platform/real_host.hpp"

namespace kwm {

int MidiProgramMain(int argc, char** argv, std::string_view defaultName,
                    const std::function<void(const ArgumentList&)>& run) {
  platform::InstallRealHost();
  // The MIDI interface, emulated over the host's device for the whole run.
  platform::Mpu401Emulator emulator;
  platform::ScopedPorts ports(emulator);
  platform::InstallBreakHandling(platform::BreakMode::kEndAtOnce);
  programName.Assign(platform::ProgramNameFromPath(argc > 0 ? argv[0] : defaultName));
  const ArgumentList arguments = ArgumentList::FromMain(argc, argv);
  return platform::RunProgram([&] { run(arguments); });
}

}  // namespace kwm
