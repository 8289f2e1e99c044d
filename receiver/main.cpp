// The kwmrecv program: receives one sample from a sampler over MIDI into a file.
#include "cli/arguments.hpp"
#include "cli/fatal_error.hpp"
#include "platform/mpu401_emulator.hpp"
#include "platform/process.hpp"
#include "platform/real_host.hpp"
#include "receiver/driver.hpp"

int main(int argc, char** argv) {
  using namespace kwm;
  platform::InstallRealHost();
  platform::InstallMpu401Emulator();
  // Until the interface is open a break ends the program at once; from then on the
  // receiver records it and ends through its exit steps.
  platform::InstallBreakHandling(platform::BreakMode::kEndAtOnce);
  programName.Assign(platform::ProgramNameFromPath(argc > 0 ? argv[0] : "kwmrecv"));
  const ArgumentList arguments = ArgumentList::FromMain(argc, argv);
  // Static: the exit steps still erase its unfinished file after the run has ended.
  static ReceiverRun run;
  return platform::RunProgram([&] { RunReceiver(arguments, run); });
}
