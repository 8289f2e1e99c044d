#include "sender/command_line.hpp"

#include <string>

#include "app/command_line.hpp"
#include "app/fatal_error.hpp"
#include "app/option_rules.hpp"
#include "midi/mpu401/port_driver.hpp"
#include "formats/sds_layout.hpp"
#include "sender/help_page.hpp"

namespace kwm {
namespace {

void StoreDelay(Options& options, const OptionValue& value) {
  options.delayGiven = true;
  options.stepDelay = static_cast<uint16_t>(value.number);
}

// Help wins over everything: a "?" anywhere, also as an option value, shows its page.
// Arguments that start with "-" are not looked at: the sender has no commands.
void FirstPass(const ArgumentList& arguments) {
  for (int k = 1; k <= arguments.Count(); ++k) {
    if (StartsWith(arguments[k], '?')) RunHelp(ShowSenderHelp, UpperCase(arguments[k]));
  }
}

void SecondPass(const ArgumentList& arguments, SenderCommandLine& line) {
  for (int k = 1; k <= arguments.Count(); ++k) {
    std::string_view argument = arguments[k];
    if (StartsWith(argument, '-')) continue;
    if (IsOptionWord(argument)) {
      TakeOption(kSenderOptions, arguments, k, line.options);
      continue;
    }
    // The destination is always the MIDI interface: every file is a source.
    line.sourceNames.emplace_back();
    line.sourceNames.back().Assign(UpperCase(argument));
  }
}

}  // namespace

const OptionRule kSenderOptions[13] = {
    kPortOption,
    kChannelOption,
    // A dump header carries the sample number in two 7-bit groups: 16383 is the largest
    // number that reaches a sampler intact.
    {"/NUMBER", OptionGroup::kHeader, ValueKind::kNumber, 0, kMaxSdsNumber, StoreNumber},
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
};

SenderCommandLine ParseSenderCommandLine(const ArgumentList& arguments) {
  SenderCommandLine line;
  TakeConventionalFlags(arguments, ShowSenderHelp, "kwmsend 1.2");
  FirstPass(arguments);
  SecondPass(arguments, line);
  if (line.sourceNames.empty()) RunHelp(ShowSenderHelp, "?");
  const Options& options = line.options;
  line.stepDelay = options.delayGiven ? options.stepDelay : kDefaultStepDelay;
  line.portBase = options.portGiven ? options.portBase : kDefaultMidiPort;
  return line;
}

}  // namespace kwm
