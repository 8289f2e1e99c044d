/*
 * Refuses a source whose name begins with "MIDI", and a source whose format cannot be read.
 */
#include "app/sending/source_name.hpp"

#include <string_view>

#include "app/fatal_error.hpp"
#include "formats/format_table.hpp"

namespace kwm {

void CheckSourceName(const Text& sourceName, const FormatTag& sourceTag) {
  constexpr std::string_view kMidiDestination = "MIDI";
  // The comparison is case-sensitive on the first four characters, and a shorter name never
  // matches.
  if (sourceName.view().substr(0, 4) == kMidiDestination) {
    FatalError("Filename can't be 'MIDI*.*'.");
  }
  if (!IsReadableTag(sourceTag)) FatalError("Unknown fileformat (" + sourceName.str() + ").");
}

}  // namespace kwm
