#include "app/option_check.hpp"

#include <string>

#include "app/option_rules.hpp"
#include "formats/format_table.hpp"

namespace kwm {
namespace {

// The format that says what a kind holds: a dump to the interface carries SDS data.
const FormatDescriptor* DescribingFormat(const FormatTag& tag) {
  return FindFormat(tag == kTagMidi ? kTagSds : tag);
}

}  // namespace

bool IsWritableTag(const FormatTag& tag) {
  return tag == kTagMidi || FindWritableFormat(tag) != nullptr;
}

Outcome CheckOptionsForTag(const Options& options, const FormatTag& tag, std::string_view program) {
  const FormatDescriptor* format = DescribingFormat(tag);
  const FormatFields holds = format != nullptr ? format->holds : kUnknownFormatFields;
  const bool refused =
      ((options.nameGiven || options.noteGiven) && !holds.texts) ||
      ((options.channelGiven || options.numberGiven) && !holds.midiFields) ||
      ((options.loopStartGiven || options.loopEndGiven || options.loopTypeGiven ||
        options.loops.autoloop) &&
       !holds.loop);
  if (refused) {
    return ErrorStop("Option don't match filetype.  '" + std::string(program) + " ?E'  for help.");
  }
  // A name without extension becomes a KWM file, which keeps every width /FORMAT takes.
  const uint8_t maxBits = format != nullptr ? format->maxBits : kMaxFormatBits;
  if (options.formatGiven && options.values.bits > maxBits) {
    return ErrorStop("Value in option /FORMAT must be in range 1 to " + std::to_string(maxBits) +
                     ".");
  }
  return {};
}

}  // namespace kwm
