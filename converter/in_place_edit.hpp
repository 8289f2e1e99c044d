#pragma once
// The light edit: only the header at the start of the source file is rewritten.
#include "converter/run_state.hpp"
#include "app/stop.hpp"

namespace kwm {

// True when the rewritten header takes exactly the room of the one in the file, so the
// sample data behind it stay where they are. (A KWM name longer than 255 characters is
// cut on reading, and its header would shrink.)
bool InPlaceHeaderFits(const ConverterRun& run);

// Rewrites the header of the source through run.destination (the source opened again for
// reading and writing); an SMP file also gets its first loop, kept in its trailer. An
// edit without any header option changes nothing and writes nothing. Closes both files.
// A write that fails puts the old bytes back and stops the run with its message.
Outcome EditInPlace(ConverterRun& run);

}  // namespace kwm
