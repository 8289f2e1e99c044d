// The kwm program: converts, displays and edits sample files.
#include "app/arguments.hpp"
#include "converter/driver.hpp"
#include "converter/help_screens.hpp"
#include "app/stop_report.hpp"
#include "platform/process.hpp"
#include "platform/real_host.hpp"

int main(int argc, char** argv) {
  using namespace kwm;
  const platform::RealHost realHost;
  const platform::Host& host = realHost.Services();
  // A break ends the converter at once, as on the original system.
  platform::InstallBreakHandling(platform::BreakMode::kEndAtOnce);
  const ArgumentList arguments = ArgumentList::FromMain(argc, argv, "kwm");
  const Outcome outcome = RunConverter(arguments, host);
  const int status = outcome.ok() ? platform::kExitSuccess
                                  : ReportStop(outcome.stop(), host.console, ShowHelp,
                                               arguments.Program());
  platform::FinishProgram(host.console);
  return status;
}
