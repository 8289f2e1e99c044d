// The kwmsend program: sends one sample file to a sampler over MIDI.
#include "cli/arguments.hpp"
#include "cli/fatal_error.hpp"
#include "platform/mpu401_emulator.hpp"
#include "platform/process.hpp"
#include "platform/real_host.hpp"
#include "sender/driver.hpp"

int main(int argc, char** argv) {
  using namespace kwm;
  platform::InstallRealHost();
  platform::InstallMpu401Emulator();
  // Until the transport is open a break ends the program at once; from then on the
  // sender records it and ends through its exit steps.
  platform::InstallBreakHandling(platform::BreakMode::kEndAtOnce);
  programName.Assign(platform::ProgramNameFromPath(argc > 0 ? argv[0] : "kwmsend"));
  const ArgumentList arguments = ArgumentList::FromMain(argc, argv);
  // Static: the exit steps close its source file after the run has ended.
  static SenderRun run;
  return platform::RunProgram([&] { RunSender(arguments, run); });
}
