#pragma once
// kwm's copy through the samples held in memory, for /AUTOLOOP, /CROSSFADE and /TRIM (see
// app/loop_editing.hpp): the source is read once into memory before the destination's
// header is written, so that the header states the new loop and length.
#include "converter/run_state.hpp"
#include "app/stop.hpp"
#include "formats/block_pump.hpp"
#include "formats/block_sink.hpp"

namespace kwm {

// Reads the source into run.held, plans and applies the loop edits (run.loopPlan, the
// loop and length of run.destinationHeader) and the gain (run.processing). A refusal stops
// the run before anything is written.
Outcome PrepareHeldCopy(ConverterRun& run);

// Hands the held samples through the gain and bits stages to the begun destination.
PumpResult HeldCopy(ConverterRun& run, BlockSink& sink, PumpWatcher& watcher);

}  // namespace kwm
