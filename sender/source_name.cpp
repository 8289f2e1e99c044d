/*
 * Refuses a file to send on its name and tag alone, before anything is opened.
 */
#include "sender/source_name.hpp"

#include <string_view>

#include "formats/format_table.hpp"

namespace kwm {

Outcome CheckSourceName(const Text& sourceName, const FormatTag& sourceTag) {
  constexpr std::string_view kMidiDestination = "MIDI";
  // A name shorter than four characters compares in full, so "MID" passes and "MIDI" stops.
  if (sourceName.view().substr(0, 4) == kMidiDestination) {
    return ErrorStop("Filename can't be 'MIDI*.*'.");
  }
  if (!IsReadableTag(sourceTag)) return ErrorStop("Unknown fileformat (" + sourceName.str() + ").");
  return {};
}

}  // namespace kwm
