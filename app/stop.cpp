/*
 * Provides one constructor per stop kind, each pairing the kind with its exit status. Errors,
 * hardware and runtime stops give kExitError; help and notice stops give kExitSuccess; a quiet
 * stop gives the status passed in.
 */
#include "app/stop.hpp"

namespace kwm {

Stop ErrorStop(std::string message) {
  return Stop{Stop::Kind::kError, std::move(message), {}, platform::kExitError};
}

Stop HardwareStop() {
  return Stop{Stop::Kind::kHardware, {}, {}, platform::kExitError};
}

// The reason goes in text and the file name in file; the report shows the file in parentheses.
Stop RuntimeStop(std::string reason, std::string file) {
  return Stop{Stop::Kind::kRuntime, std::move(reason), std::move(file), platform::kExitError};
}

Stop HelpStop(std::string key) {
  return Stop{Stop::Kind::kHelp, std::move(key), {}, platform::kExitSuccess};
}

Stop NoticeStop(std::string line) {
  return Stop{Stop::Kind::kNotice, std::move(line), {}, platform::kExitSuccess};
}

Stop QuietStop(int status) {
  return Stop{Stop::Kind::kQuiet, {}, {}, status};
}

}  // namespace kwm
