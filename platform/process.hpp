#pragma once
// Exit statuses, breaks and the end of a program.
#include <string>
#include <string_view>

#include "platform/console.hpp"

namespace kwm::platform {

// Exit statuses of every program: scripts tell success, a run the user ended and an
// error apart by them.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitByUser = 1;
inline constexpr int kExitError = 2;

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

// What every program does last, whichever way its run ended: the console's text goes
// out and the terminal is put back as it was.
void FinishProgram(Console& console);

}  // namespace kwm::platform
