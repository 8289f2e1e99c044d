#pragma once
// The format the destination is written in.
#include "converter/run_state.hpp"
#include "app/stop.hpp"
#include "formats/format_table.hpp"

namespace kwm {

// The format the destination is written in; stops the run with "Unknown file format
// (name)" for a kind that has no file writer (MIDI).
Result<const FormatDescriptor*> DestinationFormat(const ConverterRun& run);

}  // namespace kwm
