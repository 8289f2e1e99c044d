#pragma once
// The console, keyboard and clock of a real process on Linux.
#include "platform/host.hpp"
#include "platform/terminal_console.hpp"

namespace kwm::platform {

// Keys from a terminal on standard input, put into non-canonical no-echo mode for the
// object's lifetime (and restored on every way out, see RestoreTerminal); none when
// standard input is no terminal.
class TerminalKeyboard final : public Keyboard {
 public:
  TerminalKeyboard();
  ~TerminalKeyboard() override;
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;
  bool KeyWaiting() override;
  int ReadKey() override;

 private:
  bool enabled_;
};

class SystemClock final : public Clock {
 public:
  void WaitMilliseconds(int ms) override;
  double Seconds() override;
  Date Today() override;
};

// The real host, owned by a program's main for the whole run: UTF-8 console on standard
// output (colours only on a terminal whose TERM is not "dumb" and without NO_COLOR), the
// terminal keyboard, the system clock. A reader that goes away (kwm ... | head) loses the
// text, never the file work: SIGPIPE is ignored from the start.
class RealHost {
 public:
  RealHost();
  RealHost(const RealHost&) = delete;
  RealHost& operator=(const RealHost&) = delete;
  const Host& Services() const { return services_; }

 private:
  TerminalConsole console_;
  TerminalKeyboard keyboard_;
  SystemClock clock_;
  Host services_{console_, keyboard_, clock_};
};

// Restores the terminal mode; safe to call more than once and from a signal handler.
void RestoreTerminal();

}  // namespace kwm::platform
