#pragma once
// Once the MIDI transport is open, every way out of the run closes it, so that the
// sampler always gets the closing ACK and CANCEL: a fatal error, the Esc abort, a break
// (Ctrl-C, SIGTERM, SIGHUP) and the normal end.
#include <string_view>

#include "core/errors.hpp"
#include "sender/run_state.hpp"

namespace kwm {

// Adds the exit step that closes the source and the transport ahead of the steps already
// there (after a break, first a CANCEL for the last packet and "Aborted.", as for Esc), and
// switches breaks from ending the program at once to being recorded, so that the copy loop and the
// MIDI waits end the run through the exit steps.
void GuardTransport(SenderRun& run);
// Removes the exit step for the normal end, which closes everything itself. Breaks stay
// recorded until the program ends.
void ReleaseTransportGuard();

// Ends the run with exit code 1 when a break has been recorded.
void EndOnBreak();
// A failed transport operation: a break that ended one of its waits ends the run with
// exit code 1; anything else is a fatal error with the code's message.
[[noreturn]] void FailTransport(ErrorCode code, std::string_view fileName);

// Esc during the dump: a CANCEL for the last packet sent (packet 0 when none went out
// yet), "Aborted." and exit code 1.
[[noreturn]] void EndAborted(SenderRun& run);
// The result of sending the header or packets: nothing for 0; Esc in a wait for an answer
// ends as EndAborted; a break with exit code 1; anything else is a fatal error whose
// message names the packet that failed (the last one counted by the packet writer).
void CheckDumpResult(SenderRun& run, ErrorCode code);

}  // namespace kwm
