#pragma once
// The built kwmsend as a child process that a test can signal and type at while it runs:
// standard input is a pseudo-terminal (so the program sees keys) or /dev/null.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"

namespace kwm::test {

class SenderProcess {
 public:
  // Starts kwmsend in `directory` with KWM_MIDI_DEVICE set to `device`.
  SenderProcess(const std::vector<std::string>& args, const std::string& directory,
                const std::string& device, bool keyboard);
  ~SenderProcess();
  SenderProcess(const SenderProcess&) = delete;
  SenderProcess& operator=(const SenderProcess&) = delete;

  // Types one byte on the keyboard terminal.
  void PressKey(uint8_t key);
  void Signal(int signal);
  // Reads the output until the program ends (killed after the time) and collects it.
  RunResult Finish(double timeoutSeconds = 60);
  // The keyboard terminal's slave side, to look at its mode; -1 without a keyboard.
  int KeyboardFd() const { return keyboardSlave_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  int keyboardMaster_ = -1;
  int keyboardSlave_ = -1;
  bool finished_ = false;
};

// Runs kwmsend to its end with no keyboard.
RunResult RunSender(const std::vector<std::string>& args, const std::string& directory,
                    const std::string& device);

}  // namespace kwm::test
