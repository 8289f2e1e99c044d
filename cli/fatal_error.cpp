/*
 * Writes "Error: " and the message as one console line, clearing the rest of it, then exits with
 * the error code.
 */
#include "cli/fatal_error.hpp"

#include "platform/host.hpp"
#include "platform/process.hpp"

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

}  // namespace kwm
