#pragma once
// Ending the program, exit steps, breaks and the run-time error report.
#include <functional>
#include <string>
#include <string_view>

namespace kwm::platform {

// Thrown to end the program with an exit code; RunProgram catches it, so that
// destructors and exit steps run and tests can observe the end of a run.
struct ProgramExit {
  int code;
};

// Exit statuses of every program: scripts tell success, a run the user ended and an
// error apart by them.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitByUser = 1;
inline constexpr int kExitError = 2;

[[noreturn]] void ExitProgram(int code);

// One line "Runtime error: <reason> (<file>)" on standard error, exit code 2.
[[noreturn]] void RuntimeError(std::string_view reason, std::string_view fileName);

// The chain of exit steps. A step added later runs earlier. Steps run once, when the
// program ends through ExitProgram or a fatal report (never inside a signal handler).
using ExitStep = std::function<void()>;
void AddExitStep(ExitStep step);
void RemoveLastExitStep();
void RunExitSteps();

// Breaks (Ctrl-C, SIGTERM, SIGHUP).
enum class BreakMode {
  kEndAtOnce,  // restore the terminal, then end by the signal itself (converter)
  kRecord,     // only record the break; the program polls BreakPending (sender)
};
void InstallBreakHandling(BreakMode mode);
bool BreakPending();
void ClearBreak();

// Program name from a path: directory (after the last "/" or "\") and the four
// characters from the first "." removed.
std::string ProgramNameFromPath(std::string_view path);

}  // namespace kwm::platform

namespace kwm::platform {

// Runs a program body: an ExitProgram or a fatal report inside it ends the body, the
// exit steps run, the console is flushed and the terminal restored. Gives the exit code.
int RunProgram(const std::function<void()>& body);

}  // namespace kwm::platform
