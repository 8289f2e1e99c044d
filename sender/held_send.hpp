#pragma once
// kwmsend's dump through the samples held in memory, for /AUTOLOOP, /CROSSFADE and /TRIM
// (see app/loop_editing.hpp): the dump header states the new loop and length.
#include "app/stop.hpp"
#include "formats/block_pump.hpp"
#include "formats/block_sink.hpp"
#include "sender/run_state.hpp"

namespace kwm {

// Reads the current file into run.held and applies its loop plan (made here when the files
// are checked, the same one again when the file is sent) to run.destinationHeader; plans
// the gain on the held samples. A refusal stops the run before anything is sent.
Outcome PrepareHeldSend(SenderRun& run);

// Hands the held samples through the gain and bits stages to the begun dump.
PumpResult HeldSend(SenderRun& run, BlockSink& sink, PumpWatcher& watcher);

}  // namespace kwm
