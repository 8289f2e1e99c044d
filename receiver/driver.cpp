#include "receiver/driver.hpp"

#include <string>

#include "app/fatal_error.hpp"
#include "app/file_failure.hpp"
#include "app/received_dump.hpp"
#include "app/run_report.hpp"
#include "midi/mpu401/port_driver.hpp"
#include "sds/sds_receiver.hpp"
#include "midi/sds_transport.hpp"
#include "platform/host.hpp"
#include "midi/mpu401/port_io.hpp"
#include "platform/process.hpp"
#include "receiver/banner.hpp"
#include "receiver/command_line.hpp"
#include "receiver/destination.hpp"
#include "receiver/dump_link.hpp"
#include "receiver/summary.hpp"
#include "formats/file_sink.hpp"
#include "formats/format_table.hpp"

namespace kwm {
namespace {

// The interface back out of UART mode and reset, as the sender leaves it; no message
// goes to the sampler. It runs as the program ends, when the outcome has been told: an
// interface that does not answer within a second is left as it is.
void ResetInterface(MidiPort& port) {
  port.state.timeoutsOn = true;
  port.state.timeLimit = 1.0;
  port.state.escapeOn = false;
  if (port.LeaveUartMode() >= 0) port.ResetMidi();
}

void OpenInterface(ReceiverRun& run) {
  MidiTransport& transport = *run.transport;
  if (transport.OpenSdsTransport(run.line.channel, run.line.number) != kOk) {
    FatalError("Unable to reset MIDI.");
  }
  // From here every way out leaves the interface reset; breaks are recorded, so that the
  // MIDI waits end the run through these steps.
  platform::AddExitStep([&transport] {
    platform::InstallBreakHandling(platform::BreakMode::kEndAtOnce);
    platform::ClearBreak();
    ResetInterface(transport.port);
  });
  platform::InstallBreakHandling(platform::BreakMode::kRecord);
}

// The destination file as the dump's sink: its header made from the dump header, and
// the bar on the banner's title line moving as the packets arrive.
class ReceivingSink final : public BlockSink {
 public:
  explicit ReceivingSink(ReceiverRun& run)
      : run_(run),
        file_(run.file, *FindFormat(run.tag), run.extras, SdsFileEnd::kExactPackets) {}
  ErrorCode Begin(const SampleHeader& dumpHeader) override {
    StartMidiProgressBar(run_.bar, dumpHeader.length, run_.titleRow);
    return file_.Begin(DestinationHeaderOf(run_, dumpHeader));
  }
  ErrorCode Take(SampleBlock& block) override {
    const ErrorCode code = file_.Take(block);
    UpdateProgressBar(run_.bar, file_.SamplesWritten());
    return code;
  }
  // The whole file: its end written, closed and given its name.
  ErrorCode Finish() override {
    failure_ = CompleteDestination(run_, file_);
    return failure_.empty() ? kOk : kCantWrite;
  }
  // What to report for a failure the sink gave `code` for.
  std::string FailureMessage(ErrorCode code) const {
    return failure_.empty() ? ErrorMessage(code, run_.destinationName) : failure_;
  }

 private:
  ReceiverRun& run_;
  FileSink file_;
  std::string failure_;  // of Finish
};

[[noreturn]] void EndFailed(ReceiverRun& run, const LinkResult& result,
                            const SdsReceiver& receiver, const ReceivingSink& sink) {
  EndOnFileFailure(run.file);
  // No closing sweep: the run ends within a second after its limit.
  ClearProgressBar(run.bar);
  switch (result.end) {
    case LinkEnd::kAborted:
      EndAbortedByUser();
    case LinkEnd::kFailed:
      FatalError(ReceiveFailureMessage(result.failure, receiver.Header()));
    case LinkEnd::kSinkFailed:
      FatalError(sink.FailureMessage(result.code));
    default:
      FatalError(ErrorMessage(result.code, ""));
  }
}

}  // namespace

void RunReceiver(const ArgumentList& arguments, ReceiverRun& run) {
  run.transport.emplace(platform::ThePorts(), platform::TheClock(), platform::TheKeyboard());
  auto& console = platform::TheConsole();
  console.SetAttribute(platform::kAttrNormal);
  run.line = ParseReceiverCommandLine(arguments);
  run.transport->port.SetMidiPort(run.line.portBase);
  WriteReceiverBanner();
  run.titleRow = static_cast<uint8_t>(console.CursorRow() - 2);
  SettleDestination(run);
  // The interface first: until it is open a break ends the program at once, which must
  // leave no temporary file behind.
  OpenInterface(run);
  OpenTemporaryDestination(run);

  SdsReceiver receiver({run.line.channel, run.line.number, run.line.listen});
  ReceivingSink sink(run);
  const LinkResult result = RunDumpLink(run.transport->port, receiver, sink);
  if (result.end != LinkEnd::kComplete) EndFailed(run, result, receiver, sink);
  FinishProgressBar(run.bar);

  ReceiveSummary summary;
  summary.numberAsked = run.line.number;
  summary.numberReceived = receiver.Header().number;
  summary.listened = run.line.listen;
  summary.samples = receiver.SamplesReceived();
  summary.packets = receiver.PacketsReceived();
  summary.resends = receiver.ResendsAsked();
  summary.bytes = run.bytesWritten;
  summary.fileName = run.destinationName;
  WriteReceiveSummary(summary);
}

}  // namespace kwm
