#pragma once
// The destination file of a received sample. It is written under a temporary name beside
// the destination and takes the destination's place only once the dump is complete, so
// that a dump that fails leaves nothing behind and an existing file given with "!" stays
// as it was until then.
#include <cstdint>
#include <string>

#include "app/stop.hpp"
#include "receiver/run_state.hpp"
#include "formats/block_sink.hpp"

namespace kwm {

// Takes the "!" mark, gives a name without extension ".KWM", and stops the run with the
// converter's messages for a format that cannot be written or an existing file
// without "!".
Outcome SettleDestination(ReceiverRun& run);
// A backup's files: settles the format /TYPE names (WAV without it).
void SettleBackupType(ReceiverRun& run);
// Erases the temporary file of a dump that did not complete, at once.
void DiscardDestination(ReceiverRun& run);
// Creates the temporary file exclusively in the destination's directory; the run's end
// erases it unless it was kept.
Outcome OpenTemporaryDestination(ReceiverRun& run);
// The destination header for a dump header (channel, number, bits, rate, length, loop),
// adjusted to the format's widths; the SMP extras to match.
SampleHeader DestinationHeaderOf(ReceiverRun& run, const SampleHeader& dumpHeader);
// Finishes the file through its sink (last SDS packet, SMP trailer), closes it and
// renames it to the destination, keeping its size in run.bytesWritten. Gives the stop of
// a failure (the run's end then erases the file), ok once the file has its name.
Outcome CompleteDestination(ReceiverRun& run, BlockSink& sink);

}  // namespace kwm
