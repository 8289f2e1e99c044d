#include "app/command_line.hpp"

#include <string>

#include "app/fatal_error.hpp"
#include "app/option_rules.hpp"
#include "platform/host.hpp"
#include "platform/process.hpp"

namespace kwm {
namespace {

// Help requests and "-" words, in argument order: a "?" wins over everything after it.
void FirstPass(const ArgumentList& arguments, const CommandLineRules& rules,
               ParsedArguments& parsed) {
  for (int k = 1; k <= arguments.Count(); ++k) {
    std::string_view argument = arguments[k];
    if (StartsWith(argument, '?')) RunHelp(rules.showHelp, UpperCase(argument));
    if (!StartsWith(argument, '-') || IsDecibelValue(rules.options, arguments, k)) continue;
    if (!rules.takesCommand) {
      parsed.flags.emplace_back().Assign(UpperCase(argument));
      continue;
    }
    if (!parsed.command.empty()) FatalError("Too many commands.");
    parsed.command.Assign(UpperCase(argument));
  }
}

// Options with their values, and the file names.
void SecondPass(const ArgumentList& arguments, const CommandLineRules& rules,
                ParsedArguments& parsed) {
  for (int k = 1; k <= arguments.Count(); ++k) {
    std::string_view argument = arguments[k];
    if (StartsWith(argument, '-')) continue;
    if (IsOptionWord(argument)) {
      TakeOption(rules.options, arguments, k, parsed.options);
      continue;
    }
    if (rules.maxNames > 0 && parsed.names.size() == static_cast<size_t>(rules.maxNames)) {
      FatalError("Illegal parameter: " + NumberText(k, 0, ' ') + ".");
    }
    parsed.names.emplace_back().Assign(UpperCase(argument));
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

ParsedArguments ParseArguments(const ArgumentList& arguments, const CommandLineRules& rules) {
  ParsedArguments parsed;
  FirstPass(arguments, rules, parsed);
  SecondPass(arguments, rules, parsed);
  return parsed;
}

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
  const CommandLineRules rules{kConverterOptions, showHelp, true, 2};
  ParsedArguments parsed = ParseArguments(arguments, rules);
  CommandLine line;
  line.command = std::move(parsed.command);
  if (!parsed.names.empty()) line.sourceName = std::move(parsed.names[0]);
  if (parsed.names.size() > 1) line.destinationName = std::move(parsed.names[1]);
  line.options = std::move(parsed.options);
  CompleteCommand(showHelp, line);
  return line;
}

}  // namespace kwm
