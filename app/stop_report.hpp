#pragma once
// The report of a stopped run, written by the program's driver: the one place the texts
// "Error: ...", "ERROR: Hardware failure." and "Runtime error: ..." are written.
#include <string_view>

#include "app/stop.hpp"
#include "platform/console.hpp"

namespace kwm {

// Shows the help page of an upper-cased key ("?", "?E", ...) for the program of that name
// on the console.
using HelpPage = void (*)(platform::Console& console, std::string_view program,
                          std::string_view key);

// Writes what the stop has to say (a help stop shows its page) and gives the exit status.
// Runtime errors go to standard error, after the console is flushed.
int ReportStop(const Stop& stop, platform::Console& console, HelpPage showHelp,
               std::string_view program);

}  // namespace kwm
