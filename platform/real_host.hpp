#pragma once
// The console, keyboard and clock of a real process on Linux.
namespace kwm::platform {

// Installs the real host: UTF-8 console on standard output (colours only on a terminal
// whose TERM is not "dumb"), keys from a terminal on standard input (put into
// non-canonical no-echo mode, restored on every way out), system clock.
void InstallRealHost();
// Restores the terminal mode; safe to call more than once and from a signal handler.
void RestoreTerminal();

}  // namespace kwm::platform
