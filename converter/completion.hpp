#pragma once
// The end of a copy: abort, last packet or trailer, summary, and the replacement of the
// edited file by its temporary copy.
#include "converter/run_state.hpp"
#include "app/stop.hpp"
#include "formats/file_sink.hpp"

namespace kwm {

// After an abort: closes both files and gives the stop that writes "Aborted." (the
// unfinished copy goes with the run; the source and an existing destination stay
// untouched). Otherwise finishes the destination through the sink (every byte reached
// it, else code 21), writes the summary, and for an edit through a temporary file puts
// the copy in the source's place with one atomic rename.
Outcome CompleteCopy(ConverterRun& run, FileSink& sink);

}  // namespace kwm
