#include "app/fatal_error.hpp"

#include "platform/host.hpp"
#include "platform/process.hpp"
#include "core/errors.hpp"

namespace kwm {

Text programName;

void FatalError(std::string_view message) {
  auto& console = platform::TheConsole();
  console.Write("Error: ");
  console.Write(message);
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

}  // namespace kwm
