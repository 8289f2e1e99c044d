/*
 * Ends the run with a console message and an exit status. FatalError and HardwareFailure write
 * their line and exit with kExitError. EndOnStop turns a stop value into one of those endings, or
 * into a help page, a notice or a silent exit with the stop's status.
 */
#include "app/fatal_error.hpp"

#include "platform/host.hpp"
#include "platform/process.hpp"
#include "core/errors.hpp"

namespace kwm {

void FatalError(std::string_view message) {
  auto& console = platform::TheConsole();
  console.Write("Error: ");
  console.Write(message);
  // Clears whatever is left on the console row after the message.
  console.ClearToEndOfLine();
  console.EndLine();
  platform::ExitProgram(platform::kExitError);
}

void HardwareFailure() {
  auto& console = platform::TheConsole();
  console.Write("ERROR: " + ErrorMessage(kHardwareFailure, ""));
  console.EndLine();
  platform::ExitProgram(platform::kExitError);
}

namespace {

void TheConsoleLine(std::string_view text) {
  auto& console = platform::TheConsole();
  console.Write(text);
  console.EndLine();
}

}  // namespace

void EndOnStop(const Outcome& outcome, HelpPage showHelp, std::string_view program) {
  if (outcome.ok()) return;
  const Stop& stop = outcome.stop();
  // kError and kHardware end inside their calls; help, notice and quiet break out to ExitProgram
  // with the stop's own status.
  switch (stop.kind) {
    case Stop::Kind::kError:
      FatalError(stop.text);
    case Stop::Kind::kHardware:
      HardwareFailure();
    case Stop::Kind::kRuntime:
      platform::RuntimeError(stop.text, stop.file);
    case Stop::Kind::kHelp:
      // A help stop without a page function exits without output.
      if (showHelp != nullptr) showHelp(program, stop.text);
      break;
    case Stop::Kind::kNotice:
      TheConsoleLine(stop.text);
      break;
    case Stop::Kind::kQuiet:
      break;
  }
  platform::ExitProgram(stop.status);
}

}  // namespace kwm
