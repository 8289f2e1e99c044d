#include "sender/command_line.hpp"

#include <string>

#include "app/command_line.hpp"
#include "app/option_rules.hpp"
#include "formats/sds_layout.hpp"
#include "midi/link.hpp"

namespace kwm {
namespace {

Outcome StoreDelay(Options& options, const OptionValue& value) {
  options.delayGiven = true;
  options.stepDelay = static_cast<uint16_t>(value.number);
  return {};
}

// A number, or FROM-NAME: the last one given counts.
Outcome StoreSenderNumber(Options& options, const OptionValue& value) {
  options.numberFromName = !value.text.empty();
  if (!options.numberFromName) return StoreNumber(options, value);
  return {};
}

Outcome StoreNoName(Options& options, const OptionValue&) {
  options.noName = true;
  return {};
}

Outcome StoreExtended(Options& options, const OptionValue&) {
  options.extendedHeader = true;
  return {};
}

}  // namespace

const OptionRule kSenderOptions[19] = {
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
    kAutoloopOption,
    kCrossfadeOption,
    kTrimOption,
    {"/NONAME", OptionGroup::kNone, ValueKind::kNone, 0, 0, StoreNoName},
    {"/EXTENDED", OptionGroup::kNone, ValueKind::kNone, 0, 0, StoreExtended},
};

Result<SenderCommandLine> ParseSenderCommandLine(const ArgumentList& arguments) {
  if (Outcome flags = TakeConventionalFlags(arguments, "kwmsend 1.2"); !flags.ok()) {
    return flags.stop();
  }
  // The destination is always the MIDI interface: every file is a source.
  const CommandLineRules rules{kSenderOptions, false, 0};
  Result<ParsedArguments> parsed = ParseArguments(arguments, rules);
  if (!parsed.ok()) return parsed.stop();
  SenderCommandLine line;
  line.device = MidiDeviceOptionsOf(*parsed);
  if (parsed->names.empty() && !line.device.list) return HelpStop("?");
  line.sourceNames = std::move(parsed->names);
  line.options = std::move(parsed->options);
  const Options& options = line.options;
  line.stepDelay = options.delayGiven ? options.stepDelay : kDefaultStepDelay;
  line.portBase = options.portGiven ? options.portBase : kDefaultMidiPort;
  return line;
}

Result<MidiDeviceOptions> SenderDeviceOptions(const ArgumentList& arguments) {
  Result<SenderCommandLine> line = ParseSenderCommandLine(arguments);
  if (!line.ok()) return line.stop();
  return line->device;
}

}  // namespace kwm
