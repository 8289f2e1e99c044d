#include "receiver/command_line.hpp"

#include <string>

#include "app/command_line.hpp"
#include "app/fatal_error.hpp"
#include "app/option_rules.hpp"
#include "midi/mpu401/port_driver.hpp"
#include "receiver/banner.hpp"
#include "formats/sds_layout.hpp"

namespace kwm {
namespace {

void StoreListen(Options& options, const OptionValue&) {
  options.listen = true;
}

void FirstPass(const ArgumentList& arguments) {
  for (int k = 1; k <= arguments.Count(); ++k) {
    const std::string_view argument = arguments[k];
    if (StartsWith(argument, '?')) RunHelp(ShowReceiverHelp, UpperCase(argument));
  }
}

void SecondPass(const ArgumentList& arguments, ReceiverCommandLine& line, Options& options) {
  for (int k = 1; k <= arguments.Count(); ++k) {
    const std::string_view argument = arguments[k];
    if (StartsWith(argument, '-')) continue;  // like the sender, no commands
    if (IsOptionWord(argument)) {
      TakeOption(kReceiverOptions, arguments, k, options);
      continue;
    }
    if (!line.destinationName.empty()) FatalError("Illegal parameter: " + NumberText(k, 0, ' ') + ".");
    line.destinationName.Assign(UpperCase(argument));
  }
}

}  // namespace

const OptionRule kReceiverOptions[4] = {
    kPortOption,
    kChannelOption,
    // The sample number travels in two 7-bit groups, as in the sender's dump header.
    {"/NUMBER", OptionGroup::kHeader, ValueKind::kNumber, 0, kMaxSdsNumber, StoreNumber},
    {"/LISTEN", OptionGroup::kNone, ValueKind::kNone, 0, 0, StoreListen},
};

ReceiverCommandLine ParseReceiverCommandLine(const ArgumentList& arguments) {
  ReceiverCommandLine line;
  Options options;
  TakeConventionalFlags(arguments, ShowReceiverHelp, "kwmrecv " + std::string(kReceiverVersion));
  FirstPass(arguments);
  SecondPass(arguments, line, options);
  if (line.destinationName.empty()) RunHelp(ShowReceiverHelp, "?");
  line.channel = options.channelGiven ? options.values.channel : 0;
  line.number = options.numberGiven ? options.values.number : 0;
  line.listen = options.listen;
  line.portBase = options.portGiven ? options.portBase : kDefaultMidiPort;
  return line;
}

}  // namespace kwm
