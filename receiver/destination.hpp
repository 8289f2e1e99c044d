#pragma once
// The destination file of a received sample. It is written under a temporary name beside
// the destination and takes the destination's place only once the dump is complete, so
// that a dump that fails leaves nothing behind and an existing file given with "!" stays
// as it was until then.
#include "receiver/run_state.hpp"
#include "samplelib/errors.hpp"

namespace kwm {

// Takes the "!" mark, gives a name without extension ".KWM", and ends the run with the
// converter's messages for a format that cannot be written or an existing file
// without "!".
void SettleDestination(ReceiverRun& run);
// Creates the temporary file exclusively in the destination's directory; an exit step
// erases it unless it was kept.
void OpenTemporaryDestination(ReceiverRun& run);
// The destination header from the dump header (channel, number, bits, rate, length,
// loop), adjusted to the format's widths, written at the start. 0 or the writer's code.
ErrorCode BeginDestination(ReceiverRun& run, const SampleHeader& dumpHeader);
// Writes one packet's samples (offset binary, as received). 0 or the writer's code.
ErrorCode WriteDestinationSamples(ReceiverRun& run, const SampleBlock& samples);
// Ends the file (last SDS packet, SMP trailer), flushes and closes it, and renames it to
// the destination. Gives the file's size; a failure ends the run.
int64_t CompleteDestination(ReceiverRun& run);

}  // namespace kwm
