#include "sender/transport_guard.hpp"

#include <string>

#include "app/fatal_error.hpp"
#include "midi/sds_transport.hpp"
#include "platform/host.hpp"
#include "platform/process.hpp"

namespace kwm {
namespace {

// The end of a dump the user broke off: a CANCEL for the last packet sent (packet 0 when
// none went out yet) and "Aborted.".
ErrorCode CancelAborted(SenderRun& run) {
  MidiTransport& transport = *run.transport;
  transport.Clock().WaitMilliseconds(10);
  // A break in an open-loop pause can keep the packet the writer counted from going out.
  const uint32_t sent = transport.sds.sender.PacketsSent();
  const ErrorCode code = transport.SendSdsCancel(sent > 0 ? sent - 1 : 0);
  auto& console = platform::TheConsole();
  console.Write("Aborted.");
  console.EndLine();
  return code;
}

void CloseOnExit(SenderRun& run) {
  const bool broken = platform::BreakPending();
  // Before the sender took them over, breaks ended the program at once; they do again,
  // so that a second Ctrl-C still gets out of a close that hangs on a dead device.
  platform::InstallBreakHandling(platform::BreakMode::kEndAtOnce);
  // The break that ended the run must not cut the closing messages short.
  platform::ClearBreak();
  // Ctrl-C ends a dump as Esc does.
  if (broken) CancelAborted(run);
  run.source.Close();
  const ErrorCode code = run.transport->CloseSdsTransport();
  if (code != kOk) {
    auto& console = platform::TheConsole();
    console.Write("Error: " + ErrorMessage(code, ""));
    console.EndLine();
  }
}

}  // namespace

void GuardTransport(SenderRun& run) {
  platform::AddExitStep([&run] { CloseOnExit(run); });
  platform::InstallBreakHandling(platform::BreakMode::kRecord);
}

void ReleaseTransportGuard() {
  platform::RemoveLastExitStep();
}

void EndOnBreak() {
  if (platform::BreakPending()) platform::ExitProgram(platform::kExitByUser);
}

void FailTransport(ErrorCode code, std::string_view fileName) {
  EndOnBreak();
  FatalError(ErrorMessage(code, fileName));
}

void EndAborted(SenderRun& run) {
  const ErrorCode code = CancelAborted(run);
  if (code != kOk) FailTransport(code, "");
  platform::ExitProgram(platform::kExitByUser);
}

void CheckDumpResult(SenderRun& run, ErrorCode code) {
  if (code == kOk) return;
  EndOnBreak();
  if (code == kMidiAbort) EndAborted(run);
  // The packet writer has counted the packet that failed; before the first, the header.
  const uint32_t counted = run.packetWriter.packetsWritten;
  const std::string what =
      counted == 0 ? std::string("dump header") : "packet " + std::to_string(counted - 1);
  FailTransport(code, code == kPacketRejected ? std::to_string(counted - 1) : what);
}

}  // namespace kwm
