#pragma once
// The built kwmsend run to its end with no keyboard.
#include <string>
#include <vector>

#include "tests/support/program_process.hpp"

namespace kwm::test {

inline RunResult RunSender(const std::vector<std::string>& args, const std::string& directory,
                           const std::string& device) {
  return ProgramProcess("kwmsend", args, directory, device, ProcessTerminal::kNone).Finish();
}

}  // namespace kwm::test
