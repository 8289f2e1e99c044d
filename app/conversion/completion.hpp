#pragma once
// The end of a copy: abort, last packet or trailer, summary, and the replacement of the
// edited file by its temporary copy.
#include "app/conversion/run_state.hpp"
#include "formats/file_sink.hpp"

namespace kwm {

// After an abort: closes and erases the destination (the source stays untouched) and
// writes "Aborted.". Otherwise finishes the destination through the sink (every byte
// reached it, else code 21), writes the summary, and for an edit through a temporary file
// puts the copy in the source's place with one atomic rename.
void CompleteCopy(ConverterRun& run, FileSink& sink);

}  // namespace kwm
