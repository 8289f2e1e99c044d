#pragma once
// Writing the destination header with the writer of the destination's kind.
#include "converter/run_state.hpp"

namespace kwm {

// Writes run.destinationHeader at the start of run.destination; ends the run with the
// writer's message on failure, and with "Unknown file format (name)" for a kind that
// has no file writer (MIDI).
void WriteDestinationHeader(ConverterRun& run);

}  // namespace kwm
