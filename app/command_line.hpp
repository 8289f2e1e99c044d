#pragma once
// The command lines of the three programs, read by one parser in two passes: help
// requests and "-" words first, then options and file names.
#include <span>
#include <string_view>
#include <vector>

#include "app/arguments.hpp"
#include "app/option_table.hpp"
#include "app/options.hpp"
#include "core/text.hpp"

namespace kwm {

// Shows the help page for an upper-cased key and ends the program.
using HelpRoutine = void (*)(std::string_view key);

// What one program's command line is made of.
struct CommandLineRules {
  std::span<const OptionRule> options;
  HelpRoutine showHelp;
  bool takesCommand;  // a "-" word is the program's command, one at most
  int maxNames;       // file names it takes; 0 for any number
};

struct ParsedArguments {
  Text command;              // upper-cased "-" word when the program takes commands
  std::vector<Text> flags;   // upper-cased "-" words of a program without commands
  std::vector<Text> names;   // upper-cased file names, in the order given
  Options options;
};

// Reads the arguments: a "?" anywhere (also as an option value) shows its page, then the
// options with their values and the names. Does not return when help is due or the
// command line is wrong (FatalError: "Too many commands.", "Illegal parameter: k.",
// the options' own messages).
ParsedArguments ParseArguments(const ArgumentList& arguments, const CommandLineRules& rules);

// The converter's command line: command, source and destination names, and options.
struct CommandLine {
  Text command;          // upper-cased; "-C", "-D", "-E" or whatever the user typed
  Text sourceName;       // upper-cased; may be empty
  Text destinationName;  // upper-cased; may be empty
  Options options;
};

// Parses the converter's arguments and completes the command. Does not return when help
// is due (showHelp) or the command line is wrong (FatalError).
CommandLine ParseCommandLine(const ArgumentList& arguments, HelpRoutine showHelp);

// The flags users expect of any command-line tool, looked at before anything else:
// "--help" and "-h" show the page of "?", "--version" writes the version line; either
// ends the program with status 0.
void TakeConventionalFlags(const ArgumentList& arguments, HelpRoutine showHelp,
                           std::string_view versionLine);

// Calls the help routine and makes sure the program ends there.
[[noreturn]] void RunHelp(HelpRoutine showHelp, std::string_view key);

}  // namespace kwm
