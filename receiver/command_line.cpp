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

}  // namespace

const OptionRule kReceiverOptions[4] = {
    kPortOption,
    kChannelOption,
    // The sample number travels in two 7-bit groups, as in the sender's dump header.
    {"/NUMBER", OptionGroup::kHeader, ValueKind::kNumber, 0, kMaxSdsNumber, StoreNumber},
    {"/LISTEN", OptionGroup::kNone, ValueKind::kNone, 0, 0, StoreListen},
};

ReceiverCommandLine ParseReceiverCommandLine(const ArgumentList& arguments) {
  TakeConventionalFlags(arguments, ShowReceiverHelp, "kwmrecv " + std::string(kReceiverVersion));
  // Like the sender, no commands; one file to write.
  const CommandLineRules rules{kReceiverOptions, ShowReceiverHelp, false, 1};
  ParsedArguments parsed = ParseArguments(arguments, rules);
  if (parsed.names.empty()) RunHelp(ShowReceiverHelp, "?");
  ReceiverCommandLine line;
  line.destinationName = std::move(parsed.names[0]);
  const Options& options = parsed.options;
  line.channel = options.channelGiven ? options.values.channel : 0;
  line.number = options.numberGiven ? options.values.number : 0;
  line.listen = options.listen;
  line.portBase = options.portGiven ? options.portBase : kDefaultMidiPort;
  return line;
}

}  // namespace kwm
