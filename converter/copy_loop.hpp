#pragma once
// Moving the sample data from the source to the destination, block by block.
#include "converter/run_state.hpp"

namespace kwm {

// The copy loop with its progress bar: reads, converts and writes destination length
// samples, stopping early at the end of the source or after a key press (run.aborted,
// the key left unread). Read and write failures end the run with their messages.
void CopySampleData(ConverterRun& run);

}  // namespace kwm
