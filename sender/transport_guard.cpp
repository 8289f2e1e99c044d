#include "sender/transport_guard.hpp"

#include <string>

#include "platform/process.hpp"
#include "sender/run_state.hpp"

namespace kwm {
namespace {

// The end of a dump the user broke off: a CANCEL for the last packet sent (packet 0 when
// none went out yet) and "Aborted.".
ErrorCode CancelAborted(MidiTransport& transport, platform::Console& console) {
  transport.Clock().WaitMilliseconds(10);
  // A break in an open-loop pause can keep the packet the writer counted from going out.
  const uint32_t sent = transport.sds.sender.PacketsSent();
  const ErrorCode code = transport.SendSdsCancel(sent > 0 ? sent - 1 : 0);
  console.Write("Aborted.");
  console.EndLine();
  return code;
}

}  // namespace

TransportGuard::TransportGuard(MidiTransport& transport, platform::File& source,
                               platform::Console& console)
    : transport_(transport), source_(source), console_(console) {
  platform::InstallBreakHandling(platform::BreakMode::kRecord);
}

TransportGuard::~TransportGuard() {
  if (!armed_) return;
  const bool broken = platform::BreakPending();
  // Before the sender took them over, breaks ended the program at once; they do again,
  // so that a second Ctrl-C still gets out of a close that hangs on a dead device.
  platform::InstallBreakHandling(platform::BreakMode::kEndAtOnce);
  // The break that ended the run must not cut the closing messages short.
  platform::ClearBreak();
  // Ctrl-C ends a dump as Esc does.
  if (broken) CancelAborted(transport_, console_);
  source_.Close();
  const ErrorCode code = transport_.CloseSdsTransport();
  if (code != kOk) {
    // The run's own stop has been reported by now: this line follows it.
    console_.Write("Error: " + ErrorMessage(code, ""));
    console_.EndLine();
  }
}

Outcome StopOnBreak() {
  if (platform::BreakPending()) return QuietStop(platform::kExitByUser);
  return {};
}

Stop TransportStop(ErrorCode code, std::string_view fileName) {
  if (platform::BreakPending()) return QuietStop(platform::kExitByUser);
  return ErrorStop(ErrorMessage(code, fileName));
}

Stop AbortDump(SenderRun& run) {
  const ErrorCode code = CancelAborted(*run.transport, run.host.console);
  if (code != kOk) return TransportStop(code, "");
  return QuietStop(platform::kExitByUser);
}

Outcome CheckDumpResult(SenderRun& run, ErrorCode code) {
  if (code == kOk) return {};
  if (Outcome broken = StopOnBreak(); !broken.ok()) return broken;
  if (code == kMidiAbort) return AbortDump(run);
  // The packet writer has counted the packet that failed; before the first, the header.
  const uint32_t counted = run.packetWriter.packetsWritten;
  const std::string what =
      counted == 0 ? std::string("dump header") : "packet " + std::to_string(counted - 1);
  return TransportStop(code, code == kPacketRejected ? std::to_string(counted - 1) : what);
}

}  // namespace kwm
