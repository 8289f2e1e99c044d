#pragma once
// The destination's format, and its header written by that format's writer.
#include "converter/run_state.hpp"
#include "app/stop.hpp"
#include "formats/format_table.hpp"

namespace kwm {

// The format the destination is written in; stops the run with "Unknown file format
// (name)" for a kind that has no file writer (MIDI).
Result<const FormatDescriptor*> DestinationFormat(const ConverterRun& run);

// Writes run.destinationHeader at the start of run.destination; stops the run with the
// writer's message on failure, and with "Unknown file format (name)" for a kind that
// has no file writer (MIDI).
Outcome WriteDestinationHeader(ConverterRun& run);

}  // namespace kwm
