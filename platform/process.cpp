/*
 * Handles breaks and the program's last steps. In record mode the handler only stores the signal
 * in a flag that BreakPending reads and ClearBreak resets. In the other mode it restores the
 * terminal and ends the process by the same signal.
 */
#include "platform/process.hpp"

#include <signal.h>

#include <csignal>

#include "platform/real_host.hpp"

namespace kwm::platform {
namespace {

volatile std::sig_atomic_t breakSignal = 0;

void RecordBreak(int signal) {
  breakSignal = signal;
}

void EndAtOnce(int signal) {
  RestoreTerminal();
  std::signal(signal, SIG_DFL);
  // The default action is put back and the signal raised again, so the process ends as if killed
  // by it.
  std::raise(signal);
}

}  // namespace

void InstallBreakHandling(BreakMode mode) {
  struct sigaction action {};
  action.sa_handler = mode == BreakMode::kRecord ? RecordBreak : EndAtOnce;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking wait returns and sees the break
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool BreakPending() {
  return breakSignal != 0;
}

void ClearBreak() {
  breakSignal = 0;
}

std::string ProgramNameFromPath(std::string_view path) {
  size_t cut = path.find_last_of("/\\");
  std::string name(cut == std::string_view::npos ? path : path.substr(cut + 1));
  size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot, 4);
  return name;
}

void FinishProgram(Console& console) {
  console.Flush();
  RestoreTerminal();
}

}  // namespace kwm::platform
