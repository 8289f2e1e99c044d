#pragma once
// Moving the sample data from the source file into the destination file, block by block.
#include "converter/run_state.hpp"
#include "app/stop.hpp"
#include "formats/file_sink.hpp"

namespace kwm {

// Writes the destination header through the sink, then copies the source's samples with
// the progress bar, through the processing stages when their options were given (a gain
// that would clip is refused first, before the header is written), stopping early at the
// end of the source or after a key press (run.aborted, the key left unread). A refused
// header, a failed read or write stops the run with its message; after a failed read the
// position line comes first, and the pending copy is marked so that what was converted is
// kept in a destination that did not exist before.
Outcome CopySampleData(ConverterRun& run, FileSink& sink);

}  // namespace kwm
