// The kwm program: converts, displays and edits sample files.
#include "app/arguments.hpp"
#include "app/fatal_error.hpp"
#include "app/conversion/driver.hpp"
#include "platform/process.hpp"
#include "platform/real_host.hpp"

int main(int argc, char** argv) {
  using namespace kwm;
  platform::InstallRealHost();
  // A break ends the converter at once, as on the original system.
  platform::InstallBreakHandling(platform::BreakMode::kEndAtOnce);
  programName.Assign(platform::ProgramNameFromPath(argc > 0 ? argv[0] : "kwm"));
  const ArgumentList arguments = ArgumentList::FromMain(argc, argv);
  return platform::RunProgram([&] { RunConverter(arguments); });
}
