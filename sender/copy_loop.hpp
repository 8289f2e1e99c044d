#pragma once
// Moving the sample data from the source file into the dump, block by block.
#include "sender/run_state.hpp"

namespace kwm {

// The copy loop: reads up to destination length samples, pauses run.stepDelay ms per
// step of 600 samples, converts them to offset binary (clearing the low bits for
// /FORMAT) and sends them as data packets, with the progress bar on the banner. Stops early at the
// end of the source or after the Esc key (run.aborted). Read and send failures end the run with
// their messages, a recorded break with exit code 1.
void SendSampleData(SenderRun& run);

}  // namespace kwm
