#include "app/command_line.hpp"

#include <string>

#include "app/fatal_error.hpp"
#include "app/option_rules.hpp"
#include "platform/host.hpp"
#include "platform/process.hpp"

namespace kwm {
namespace {

// Help requests and the command, in argument order: a "?" wins over everything after it.
void FirstPass(const ArgumentList& arguments, HelpRoutine showHelp, CommandLine& line) {
  for (int k = 1; k <= arguments.Count(); ++k) {
    std::string_view argument = arguments[k];
    if (StartsWith(argument, '?')) RunHelp(showHelp, UpperCase(argument));
    if (StartsWith(argument, '-') && !IsDecibelValue(kConverterOptions, arguments, k)) {
      if (!line.command.empty()) FatalError("Too many commands.");
      line.command.Assign(UpperCase(argument));
    }
  }
}

// Options with their values, and the file names.
void SecondPass(const ArgumentList& arguments, CommandLine& line) {
  for (int k = 1; k <= arguments.Count(); ++k) {
    std::string_view argument = arguments[k];
    if (StartsWith(argument, '-')) continue;
    if (IsOptionWord(argument)) {
      TakeOption(kConverterOptions, arguments, k, line.options);
      continue;
    }
    const std::string name = UpperCase(argument);
    if (line.sourceName.empty()) {
      line.sourceName.Assign(name);
    } else if (line.destinationName.empty()) {
      line.destinationName.Assign(name);
    } else {
      FatalError("Illegal parameter: " + NumberText(k, 0, ' ') + ".");
    }
  }
}

void CompleteCommand(HelpRoutine showHelp, CommandLine& line) {
  Options& options = line.options;
  if (line.command.empty()) {
    if (line.sourceName.empty()) RunHelp(showHelp, "?");
    if (line.destinationName.empty()) {
      line.command = options.headerEdit || options.rewriteEdit ? "-E" : "-D";
    } else {
      line.command = "-C";
    }
  }
  if (line.sourceName.empty()) {
    if (line.command.view() == "-C") RunHelp(showHelp, "?C");
    if (line.command.view() == "-D") RunHelp(showHelp, "?D");
    if (line.command.view() == "-E") RunHelp(showHelp, "?E");
  }
  if (line.command.view() == "-C" && line.destinationName.empty()) {
    FatalError("Destination file missing.");
  }
  if (line.command.view() == "-D" && !options.audio) options.data = true;
}

}  // namespace

void TakeConventionalFlags(const ArgumentList& arguments, HelpRoutine showHelp,
                           std::string_view versionLine) {
  for (int k = 1; k <= arguments.Count(); ++k) {
    std::string_view argument = arguments[k];
    if (argument == "--help" || argument == "-h" || argument == "-H") RunHelp(showHelp, "?");
    if (argument == "--version") {
      auto& console = platform::TheConsole();
      console.Write(versionLine);
      console.EndLine();
      platform::ExitProgram(platform::kExitSuccess);
    }
  }
}

void RunHelp(HelpRoutine showHelp, std::string_view key) {
  showHelp(key);
  platform::ExitProgram(platform::kExitSuccess);
}

CommandLine ParseCommandLine(const ArgumentList& arguments, HelpRoutine showHelp) {
  CommandLine line;
  FirstPass(arguments, showHelp, line);
  SecondPass(arguments, line);
  CompleteCommand(showHelp, line);
  return line;
}

}  // namespace kwm
