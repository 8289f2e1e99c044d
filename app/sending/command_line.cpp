#include "app/sending/command_line.hpp"

#include <string>

#include "app/command_line.hpp"
#include "app/fatal_error.hpp"
#include "app/option_rules.hpp"
#include "midi/link.hpp"
#include "formats/sds_layout.hpp"
#include "app/sending/help_page.hpp"

namespace kwm {
namespace {

void StoreDelay(Options& options, const OptionValue& value) {
  options.delayGiven = true;
  options.stepDelay = static_cast<uint16_t>(value.number);
}

// A number, or FROM-NAME: the last one given counts.
void StoreSenderNumber(Options& options, const OptionValue& value) {
  options.numberFromName = !value.text.empty();
  if (!options.numberFromName) StoreNumber(options, value);
}

void StoreNoName(Options& options, const OptionValue&) {
  options.noName = true;
}

void StoreExtended(Options& options, const OptionValue&) {
  options.extendedHeader = true;
}

}  // namespace

const OptionRule kSenderOptions[16] = {
    kPortOption,
    kDeviceOption,
    kChannelOption,
    // A dump header carries the sample number in two 7-bit groups: 16383 is the largest
    // number that reaches a sampler intact. FROM-NAME numbers each file by its name.
    {"/NUMBER", OptionGroup::kHeader, ValueKind::kNumberOrWord, 0, kMaxSdsNumber,
     StoreSenderNumber, kNumberFromName},
    // Dumps carry up to 28 bits.
    {"/FORMAT", OptionGroup::kRewrite, ValueKind::kNumber, 1, kMaxSdsBits, StoreFormat},
    kLoopStartOption,
    kLoopEndOption,
    kLoopTypeOption,
    {"/DELAY", OptionGroup::kNone, ValueKind::kNumber, 0, 1000, StoreDelay},
    kMonoOption,
    kRateOption,
    kGainOption,
    kNormalizeOption,
    kDitherOption,
    {"/NONAME", OptionGroup::kNone, ValueKind::kNone, 0, 0, StoreNoName},
    {"/EXTENDED", OptionGroup::kNone, ValueKind::kNone, 0, 0, StoreExtended},
};

SenderCommandLine ParseSenderCommandLine(const ArgumentList& arguments) {
  TakeConventionalFlags(arguments, ShowSenderHelp, "kwmsend 1.2");
  // The destination is always the MIDI interface: every file is a source.
  const CommandLineRules rules{kSenderOptions, ShowSenderHelp, false, 0};
  ParsedArguments parsed = ParseArguments(arguments, rules);
  SenderCommandLine line;
  line.device = MidiDeviceOptionsOf(parsed);
  if (parsed.names.empty() && !line.device.list) RunHelp(ShowSenderHelp, "?");
  line.sourceNames = std::move(parsed.names);
  line.options = std::move(parsed.options);
  const Options& options = line.options;
  line.stepDelay = options.delayGiven ? options.stepDelay : kDefaultStepDelay;
  line.portBase = options.portGiven ? options.portBase : kDefaultMidiPort;
  return line;
}

MidiDeviceOptions SenderDeviceOptions(const ArgumentList& arguments) {
  return ParseSenderCommandLine(arguments).device;
}

}  // namespace kwm
