/*
 * Prints the message as an error on the current console line, clears the rest of it and ends the
 * program with status 2.
 */
#include "receiver/failure.hpp"

#include "platform/host.hpp"
#include "platform/process.hpp"

namespace kwm {

void FailReceive(std::string_view message) {
  auto& console = platform::TheConsole();
  console.Write("Error: ");
  console.Write(message);
  console.ClearToEndOfLine();
  console.EndLine();
  platform::ExitProgram(2);
}

}  // namespace kwm
