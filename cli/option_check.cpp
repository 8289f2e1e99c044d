/*
 * Ends the run when an option asks for a field the tag's format cannot hold: name or note need
 * texts, channel or number need MIDI fields, and any loop option needs a loop.
 */
#include "cli/option_check.hpp"

#include <string>

#include "cli/fatal_error.hpp"
#include "samplelib/format_table.hpp"

namespace kwm {

void CheckOptionsForTag(const Options& options, const FormatTag& tag) {
  const FormatDescriptor* format = FindFormat(tag);
  // A tag missing from the table is judged by kUnknownFormatFields.
  const FormatFields holds = format != nullptr ? format->holds : kUnknownFormatFields;
  const bool refused =
      ((options.nameGiven || options.noteGiven) && !holds.texts) ||
      ((options.channelGiven || options.numberGiven) && !holds.midiFields) ||
      ((options.loopStartGiven || options.loopEndGiven || options.loopTypeGiven) && !holds.loop);
  if (refused) {
    FatalError("Option don't match filetype.  '" + programName.str() + " ?E'  for help.");
  }
}

}  // namespace kwm
