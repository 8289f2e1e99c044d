/*
 * Parses kwmrecv's command line into a ReceiverCommandLine. The conventional flags are taken
 * first, then ParseArguments applies kReceiverOptions, whose handlers fill Options. The parsed
 * options then become the line's fields, with defaults for what was not given, and /TYPE is
 * checked against the format table.
 */
#include "receiver/command_line.hpp"

#include <string>

#include "app/command_line.hpp"
#include "app/option_rules.hpp"
#include "formats/format_table.hpp"
#include "formats/sds_layout.hpp"
#include "midi/link.hpp"
#include "receiver/banner.hpp"
#include "receiver/number_list.hpp"

namespace kwm {
namespace {

// /LISTEN takes no value; its presence alone sets the flag.
Outcome StoreListen(Options& options, const OptionValue&) {
  options.listen = true;
  return {};
}

Outcome StoreNumberList(Options& options, const OptionValue& value) {
  // The list is bounded by kMaxSdsNumber; value.word is passed on for the problem's wording.
  NumberList list = ParseNumberList(value.text.view(), kMaxSdsNumber, value.word);
  // Any problem the list parser reports stops the parse with its text.
  if (!list.problem.empty()) return ErrorStop(list.problem);
  options.numberGiven = true;
  options.numberList = std::move(list.numbers);
  return {};
}

Outcome StoreType(Options& options, const OptionValue& value) {
  // Stored upper-cased, e.g. "wav" as "WAV"; it is checked only once parsing is done, in
  // BackupType.
  options.fileType.Assign(UpperCase(value.text.view()));
  return {};
}

// A backup's files: any format kwm writes to a file.
Result<FormatTag> BackupType(const Text& type) {
  const FormatDescriptor* format = FindFormat(type.view());
  // A format must be known, writable and have a writer to open; otherwise the message names the
  // type as stored.
  if (format == nullptr || !format->writable || format->openWriter == nullptr) {
    return ErrorStop("Unknown fileformat (" + type.str() + ").");
  }
  return FormatTag(type.view());
}

}  // namespace

// The three shared rules (port, device, channel) come first, then the receiver's own three.
const OptionRule kReceiverOptions[6] = {
    kPortOption,
    kDeviceOption,
    kChannelOption,
    // A number, a range or a list; each travels in two 7-bit groups, as in the sender's
    // dump header.
    {"/NUMBER", OptionGroup::kHeader, ValueKind::kText, 0, 0, StoreNumberList},
    {"/TYPE", OptionGroup::kNone, ValueKind::kText, 0, 0, StoreType},
    {"/LISTEN", OptionGroup::kNone, ValueKind::kNone, 0, 0, StoreListen},
};

Result<ReceiverCommandLine> ParseReceiverCommandLine(const ArgumentList& arguments) {
  // "--help", "-h" or "--version" end the parse here, before any option is read.
  if (Outcome flags = TakeConventionalFlags(arguments, "kwmrecv " + std::string(kReceiverVersion));
      !flags.ok()) {
    return flags.stop();
  }
  // Like the sender, no commands; one file (or directory) to write.
  const CommandLineRules rules{kReceiverOptions, false, 1};
  Result<ParsedArguments> parsed = ParseArguments(arguments, rules);
  if (!parsed.ok()) return parsed.stop();
  ReceiverCommandLine line;
  line.device = MidiDeviceOptionsOf(*parsed);
  // Neither a name nor "-l": the help page for "?", with usage.
  if (parsed->names.empty() && !line.device.list) return HelpStop("?");
  if (!parsed->names.empty()) line.destinationName = std::move(parsed->names[0]);
  const Options& options = parsed->options;
  // Channel 0 when /CHANNEL is absent.
  line.channel = options.channelGiven ? options.values.channel : 0;
  if (options.numberGiven) line.numbers = options.numberList;
  // Without /NUMBER, numbers keeps its default {0}, so number is 0; front() needs a non-empty
  // list.
  line.number = line.numbers.front();
  // Without /TYPE, backupType keeps its default "WAV".
  line.typeGiven = !options.fileType.empty();
  if (line.typeGiven) {
    Result<FormatTag> type = BackupType(options.fileType);
    if (!type.ok()) return type.stop();
    line.backupType = *type;
  }
  line.listen = options.listen;
  // The default port when /PORT is absent.
  line.portBase = options.portGiven ? options.portBase : kDefaultMidiPort;
  return line;
}

Result<MidiDeviceOptions> ReceiverDeviceOptions(const ArgumentList& arguments) {
  // The whole line is parsed, so a help or error stop also ends the device query.
  Result<ReceiverCommandLine> line = ParseReceiverCommandLine(arguments);
  if (!line.ok()) return line.stop();
  return line->device;
}

}  // namespace kwm
