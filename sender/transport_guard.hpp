#pragma once
// Once the MIDI transport is open, every way out of the run closes it, so that the
// sampler always gets the closing ACK and CANCEL: an error, the Esc abort, a break
// (Ctrl-C, SIGTERM, SIGHUP) and the normal end.
#include <string_view>

#include "app/stop.hpp"
#include "core/errors.hpp"
#include "midi/sds_transport.hpp"
#include "platform/console.hpp"
#include "platform/file.hpp"

namespace kwm {

struct SenderRun;

// Owned by the run from the transport's opening: until released, its end closes the
// source and the transport (after a break, first a CANCEL for the last packet and
// "Aborted.", as for Esc). While it is there, breaks are recorded instead of ending the
// program at once, so that the copy loop and the MIDI waits stop the run and it returns.
// The run ends it after its outcome has been reported, so that anything the closing has
// to say comes after that report.
class TransportGuard {
 public:
  // What the closing has to say goes to console.
  TransportGuard(MidiTransport& transport, platform::File& source, platform::Console& console);
  ~TransportGuard();
  TransportGuard(const TransportGuard&) = delete;
  TransportGuard& operator=(const TransportGuard&) = delete;

  // The normal end closes everything itself. Breaks stay recorded until the program ends.
  void Release() { armed_ = false; }

 private:
  MidiTransport& transport_;
  platform::File& source_;
  platform::Console& console_;
  bool armed_ = true;
};

// The stop of a run in which a break has been recorded (exit status 1); ok without one.
Outcome StopOnBreak();
// A failed transport operation: a break that ended one of its waits stops the run with
// exit status 1; anything else is an error with the code's message.
Stop TransportStop(ErrorCode code, std::string_view fileName);

// Esc during the dump: a CANCEL for the last packet sent (packet 0 when none went out
// yet), "Aborted." and exit status 1.
Stop AbortDump(SenderRun& run);
// The result of sending the header or packets: ok for 0; Esc in a wait for an answer
// stops as AbortDump; a break with exit status 1; anything else is an error whose
// message names the packet that failed (the last one counted by the packet writer).
Outcome CheckDumpResult(SenderRun& run, ErrorCode code);

}  // namespace kwm
