#include "platform/process.hpp"

#include <signal.h>

#include <csignal>
#include <cstdio>
#include <vector>

#include "platform/display_text.hpp"
#include "platform/host.hpp"
#include "platform/real_host.hpp"

namespace kwm::platform {
namespace {

std::vector<ExitStep>& Steps() {
  static std::vector<ExitStep> steps;
  return steps;
}

volatile std::sig_atomic_t breakSignal = 0;

void RecordBreak(int signal) {
  breakSignal = signal;
}

void EndAtOnce(int signal) {
  RestoreTerminal();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void ExitProgram(int code) {
  throw ProgramExit{code};
}

void RuntimeError(std::string_view reason, std::string_view fileName) {
  if (Console* console = CurrentHost().console) console->Flush();
  std::string line =
      "Runtime error: " + std::string(reason) + " (" + ToDisplayText(fileName) + ")\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  throw ProgramExit{kExitError};
}

void AddExitStep(ExitStep step) {
  Steps().push_back(std::move(step));
}

void RemoveLastExitStep() {
  if (!Steps().empty()) Steps().pop_back();
}

void RunExitSteps() {
  auto& steps = Steps();
  while (!steps.empty()) {
    ExitStep step = std::move(steps.back());
    steps.pop_back();
    try {
      step();
    } catch (const ProgramExit&) {
      // An exit step that ends the program ends only itself; the others still run.
    }
  }
}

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

int RunProgram(const std::function<void()>& body) {
  int code = 0;
  try {
    body();
  } catch (const ProgramExit& exit) {
    code = exit.code;
  }
  try {
    RunExitSteps();
  } catch (const ProgramExit&) {
  }
  if (Console* console = CurrentHost().console) console->Flush();
  RestoreTerminal();
  return code;
}

}  // namespace kwm::platform
