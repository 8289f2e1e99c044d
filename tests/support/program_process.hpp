#pragma once
// A built program (kwmsend, kwmrecv) as a child process that a test can signal and type
// at while it runs, its MIDI device set by KWM_MIDI_DEVICE. With a terminal, that
// pseudo-terminal is the child's controlling terminal, so that a typed Ctrl-C is the
// signal it is for a person at a keyboard.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"

namespace kwm::test {

enum class ProcessTerminal {
  kNone,      // standard input /dev/null; output and errors through pipes
  kKeyboard,  // standard input a terminal (keys); output and errors through pipes
  kWhole,     // standard input, output and errors all on the terminal (80 by 60), as a
              // person runs it: `out` holds what the terminal was sent, errors included
};

class ProgramProcess {
 public:
  // Starts the program (a name in the build directory) in `directory`.
  ProgramProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::string& directory, const std::string& device, ProcessTerminal terminal);
  ~ProgramProcess();
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  // Types one byte on the terminal.
  void PressKey(uint8_t key);
  void Signal(int signal);
  // Reads the output until the program ends (killed after the time) and collects it.
  RunResult Finish(double timeoutSeconds = 60);
  // The terminal's slave side, to look at its mode; -1 without a terminal.
  int KeyboardFd() const { return terminalSlave_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  int terminalMaster_ = -1;
  int terminalSlave_ = -1;
  bool finished_ = false;
};

// The program run to its end in `directory` with no keyboard, its MIDI device set.
inline RunResult RunWithDevice(const std::string& program, const std::vector<std::string>& args,
                               const std::string& directory, const std::string& device,
                               double timeoutSeconds = 60) {
  return ProgramProcess(program, args, directory, device, ProcessTerminal::kNone)
      .Finish(timeoutSeconds);
}

}  // namespace kwm::test
