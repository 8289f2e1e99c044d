#include "platform/real_host.hpp"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/host.hpp"
#include "platform/terminal_console.hpp"

namespace kwm::platform {
namespace {

struct termios savedMode;
volatile bool modeSaved = false;

class TerminalKeyboard final : public Keyboard {
 public:
  TerminalKeyboard() : enabled_(::isatty(STDIN_FILENO) == 1) {
    if (!enabled_) return;
    if (::tcgetattr(STDIN_FILENO, &savedMode) != 0) {
      enabled_ = false;
      return;
    }
    modeSaved = true;
    struct termios raw = savedMode;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }

  bool KeyWaiting() override {
    if (!enabled_) return false;
    struct pollfd p {
      STDIN_FILENO, POLLIN, 0
    };
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
  }

  int ReadKey() override {
    if (!KeyWaiting()) return -1;
    unsigned char byte = 0;
    return ::read(STDIN_FILENO, &byte, 1) == 1 ? byte : -1;
  }

 private:
  bool enabled_;
};

class SystemClock final : public Clock {
 public:
  void WaitMilliseconds(int ms) override {
    if (ms <= 0) return;
    struct timespec t {
      ms / 1000, static_cast<long>(ms % 1000) * 1000000L
    };
    ::nanosleep(&t, nullptr);
  }
  double Seconds() override {
    struct timespec t {};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  }
  Date Today() override {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  }
};

bool StdoutIsTerminal() {
  if (::isatty(STDOUT_FILENO) != 1) return false;
  const char* term = std::getenv("TERM");
  return term == nullptr || std::strcmp(term, "dumb") != 0;
}

bool NoColourAsked() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

}  // namespace

void InstallRealHost() {
  // A reader that goes away (kwm ... | head) loses the text, never the file work: the
  // console drops what it cannot write instead of the process dying half-way.
  ::signal(SIGPIPE, SIG_IGN);
  static TerminalConsole console(STDOUT_FILENO, StdoutIsTerminal(), NoColourAsked());
  static TerminalKeyboard keyboard;
  static SystemClock clock;
  CurrentHost() = Host{&console, &keyboard, &clock};
}

void RestoreTerminal() {
  if (modeSaved) ::tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
}

}  // namespace kwm::platform
