/*
 * Parses a program's arguments in two sweeps over the same list, both filling one ParsedArguments.
 * The first sweep handles help requests and "-" words; the second handles options with their
 * values and file names, and skips "-" words. ParseCommandLine runs both sweeps with the
 * converter's rules, hands the names out as source and destination, and then lets CompleteCommand
 * fill in a missing command. Each step returns its stop as soon as it fails, and the caller acts
 * on that stop.
 */
#include "app/command_line.hpp"

#include <string>

#include "app/file_names.hpp"
#include "app/option_rules.hpp"

namespace kwm {
namespace {

// Help requests and "-" words, in argument order: a "?" wins over everything after it.
Outcome FirstPass(const ArgumentList& arguments, const CommandLineRules& rules,
                  ParsedArguments& parsed) {
  for (int k = 1; k <= arguments.Count(); ++k) {
    std::string_view argument = arguments[k];
    // Checked before anything else in each argument, so "-C -D ?" gives the help page instead of
    // "Too many commands.". The key is upper-cased, so "?c" gives "?C".
    if (StartsWith(argument, '?')) return HelpStop(UpperCase(argument));
    // A "-" text that IsDecibelValue takes as an option's value is neither a command nor a flag.
    if (!StartsWith(argument, '-') || IsDecibelValue(rules.options, arguments, k)) continue;
    if (!rules.takesCommand) {
      parsed.flags.emplace_back().Assign(UpperCase(argument));
      continue;
    }
    // A second "-" word is refused even when it repeats the first.
    if (!parsed.command.empty()) return ErrorStop("Too many commands.");
    parsed.command.Assign(UpperCase(argument));
  }
  return {};
}

// Options with their values, and the file names.
Outcome SecondPass(const ArgumentList& arguments, const CommandLineRules& rules,
                   ParsedArguments& parsed) {
  for (int k = 1; k <= arguments.Count(); ++k) {
    std::string_view argument = arguments[k];
    if (StartsWith(argument, '-')) continue;
    if (IsOptionWord(argument)) {
      // TakeOption checks the option against rules.options and stores it in parsed.options; its
      // failure stop is passed on unchanged.
      if (Outcome taken = TakeOption(rules.options, arguments, k, parsed.options); !taken.ok()) {
        return taken;
      }
      continue;
    }
    // k counts every argument, options included: with at most two names, "A /X B C" stops with
    // "Illegal parameter: 4.".
    if (rules.maxNames > 0 && parsed.names.size() == static_cast<size_t>(rules.maxNames)) {
      return ErrorStop("Illegal parameter: " + NumberText(k, 0, ' ') + ".");
    }
    parsed.names.push_back(FileArgument(argument));
  }
  return {};
}

Outcome CompleteCommand(CommandLine& line) {
  Options& options = line.options;
  if (line.command.empty()) {
    // No command and no source gives the general help page.
    if (line.sourceName.empty()) return HelpStop("?");
    if (line.destinationName.empty()) {
      // The command follows from what was given: no destination means display, or edit when a
      // header or rewrite edit is asked for; a destination means copy.
      line.command = options.headerEdit || options.rewriteEdit ? "-E" : "-D";
    } else {
      line.command = "-C";
    }
  }
  if (line.sourceName.empty()) {
    // Without a source, the help page of the command is shown; other typed commands pass on to the
    // caller.
    if (line.command.view() == "-C") return HelpStop("?C");
    if (line.command.view() == "-D") return HelpStop("?D");
    if (line.command.view() == "-E") return HelpStop("?E");
  }
  if (line.command.view() == "-C" && line.destinationName.empty()) {
    return ErrorStop("Destination file missing.");
  }
  // A display that does not ask for audio shows the data.
  if (line.command.view() == "-D" && !options.audio) options.data = true;
  return {};
}

}  // namespace

Result<ParsedArguments> ParseArguments(const ArgumentList& arguments,
                                       const CommandLineRules& rules) {
  ParsedArguments parsed;
  if (Outcome first = FirstPass(arguments, rules, parsed); !first.ok()) return first.stop();
  if (Outcome second = SecondPass(arguments, rules, parsed); !second.ok()) return second.stop();
  return parsed;
}

Outcome TakeConventionalFlags(const ArgumentList& arguments, std::string_view versionLine) {
  for (int k = 1; k <= arguments.Count(); ++k) {
    std::string_view argument = arguments[k];
    // Matched exactly and in argument order, so "--version --help" gives the version and "--HELP"
    // matches nothing.
    if (argument == "--help" || argument == "-h" || argument == "-H") return HelpStop("?");
    if (argument == "--version") return NoticeStop(std::string(versionLine));
  }
  return {};
}

Result<CommandLine> ParseCommandLine(const ArgumentList& arguments) {
  // Converter rules: its option table, one command, at most two file names.
  const CommandLineRules rules{kConverterOptions, true, 2};
  Result<ParsedArguments> parsed = ParseArguments(arguments, rules);
  if (!parsed.ok()) return parsed.stop();
  CommandLine line;
  line.command = std::move(parsed->command);
  // The first name is the source, the second the destination.
  if (!parsed->names.empty()) line.sourceName = std::move(parsed->names[0]);
  if (parsed->names.size() > 1) line.destinationName = std::move(parsed->names[1]);
  line.options = std::move(parsed->options);
  if (Outcome complete = CompleteCommand(line); !complete.ok()) return complete.stop();
  return line;
}

}  // namespace kwm
