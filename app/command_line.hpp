#pragma once
// The command lines of the three programs, read by one parser in two passes: help
// requests and "-" words first, then options and file names.
#include <span>
#include <string_view>
#include <vector>

#include "app/arguments.hpp"
#include "app/option_table.hpp"
#include "app/options.hpp"
#include "app/stop.hpp"
#include "core/text.hpp"

namespace kwm {

// What one program's command line is made of.
struct CommandLineRules {
  std::span<const OptionRule> options;
  bool takesCommand;  // a "-" word is the program's command, one at most
  int maxNames;       // file names it takes; 0 for any number
};

struct ParsedArguments {
  Text command;              // upper-cased "-" word when the program takes commands
  std::vector<Text> flags;   // upper-cased "-" words of a program without commands
  std::vector<Text> names;   // upper-cased file names, in the order given
  Options options;
};

// Reads the arguments: a "?" anywhere (also as an option value) is the help stop of its
// upper-cased key, then the options with their values and the names. A wrong command line
// is an error stop ("Too many commands.", "Illegal parameter: k.", the options' own
// messages).
Result<ParsedArguments> ParseArguments(const ArgumentList& arguments,
                                       const CommandLineRules& rules);

// The converter's command line: command, source and destination names, and options.
struct CommandLine {
  Text command;          // upper-cased; "-C", "-D", "-E" or whatever the user typed
  Text sourceName;       // upper-cased; may be empty
  Text destinationName;  // upper-cased; may be empty
  Options options;
};

// Parses the converter's arguments and completes the command. A help stop when a page is
// due (no source: the page of the command), an error stop when the line is wrong.
Result<CommandLine> ParseCommandLine(const ArgumentList& arguments);

// The flags users expect of any command-line tool, looked at before anything else:
// "--help" and "-h" are the help stop of "?", "--version" the notice of the version line.
Outcome TakeConventionalFlags(const ArgumentList& arguments, std::string_view versionLine);

}  // namespace kwm
