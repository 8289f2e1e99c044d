#pragma once
// Moving the sample data from the source file into the dump, block by block.
#include "app/stop.hpp"
#include "sender/midi_sink.hpp"
#include "sender/run_state.hpp"

namespace kwm {

// The copy into the begun sink: reads up to destination length samples, clears the low
// bits for /FORMAT (or runs them through the processing stages of /RATE, /GAIN,
// /NORMALIZE and /DITHER), and hands them to the sink, with the progress bar on the banner.
// Stops early at the end of the source or after the Esc key (run.aborted). Read and send
// failures stop the run with their messages, a recorded break with exit status 1.
Outcome SendSampleData(SenderRun& run, MidiSink& sink);

}  // namespace kwm
