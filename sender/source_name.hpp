#pragma once
// Which names kwmsend and the page take as files to send.
#include "app/stop.hpp"
#include "core/sample_header.hpp"
#include "core/text.hpp"

namespace kwm {

// Stops the run when a file cannot be sent by its name alone, before anything is opened:
// a name starting "MIDI" (the interface's own name, which no program reads from) or of no
// readable format.
Outcome CheckSourceName(const Text& sourceName, const FormatTag& sourceTag);

}  // namespace kwm
