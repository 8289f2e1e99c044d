#pragma once
// The converter's command line: command, source and destination names, and options.
#include <string_view>

#include "app/arguments.hpp"
#include "app/options.hpp"
#include "core/text.hpp"

namespace kwm {

struct CommandLine {
  Text command;          // upper-cased; "-C", "-D", "-E" or whatever the user typed
  Text sourceName;       // upper-cased; may be empty
  Text destinationName;  // upper-cased; may be empty
  Options options;
};

// Shows the help page for an upper-cased key and ends the program.
using HelpRoutine = void (*)(std::string_view key);

// Parses the arguments in two passes (help and command first, then options and file
// names) and completes the command. Does not return when help is due (showHelp) or the
// command line is wrong (FatalError).
CommandLine ParseCommandLine(const ArgumentList& arguments, HelpRoutine showHelp);

// The flags users expect of any command-line tool, looked at before anything else:
// "--help" and "-h" show the page of "?", "--version" writes the version line; either
// ends the program with status 0.
void TakeConventionalFlags(const ArgumentList& arguments, HelpRoutine showHelp,
                           std::string_view versionLine);

// Calls the help routine and makes sure the program ends there.
[[noreturn]] void RunHelp(HelpRoutine showHelp, std::string_view key);

}  // namespace kwm
