#include "platform/real_host.hpp"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace kwm::platform {
namespace {

// The terminal's mode before the keyboard changed it. File-level, not the keyboard's:
// the signal handlers that end a program at once restore it (RestoreTerminal), as the
// break flag belongs to them.
struct termios savedMode;
volatile bool modeSaved = false;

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

TerminalKeyboard::TerminalKeyboard() : enabled_(::isatty(STDIN_FILENO) == 1) {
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

TerminalKeyboard::~TerminalKeyboard() {
  RestoreTerminal();
}

bool TerminalKeyboard::KeyWaiting() {
  if (!enabled_) return false;
  struct pollfd p {
    STDIN_FILENO, POLLIN, 0
  };
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

int TerminalKeyboard::ReadKey() {
  if (!KeyWaiting()) return -1;
  unsigned char byte = 0;
  return ::read(STDIN_FILENO, &byte, 1) == 1 ? byte : -1;
}

void SystemClock::WaitMilliseconds(int ms) {
  if (ms <= 0) return;
  struct timespec t {
    ms / 1000, static_cast<long>(ms % 1000) * 1000000L
  };
  ::nanosleep(&t, nullptr);
}

double SystemClock::Seconds() {
  struct timespec t {};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

Date SystemClock::Today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

RealHost::RealHost() : console_(STDOUT_FILENO, StdoutIsTerminal(), NoColourAsked()) {
  // Before anything is written: a reader that goes away costs the text, not the process.
  ::signal(SIGPIPE, SIG_IGN);
}

void RestoreTerminal() {
  if (modeSaved) ::tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
}

}  // namespace kwm::platform
