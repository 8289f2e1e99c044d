#include "sender/copy_loop.hpp"

#include <string>

#include "app/run_report.hpp"
#include "app/sample_processing.hpp"
#include "midi/escape_key.hpp"
#include "formats/block_pump.hpp"
#include "formats/file_source.hpp"
#include "sender/transport_guard.hpp"

namespace kwm {
namespace {

// The sender's part in the copy: the bar moves, and Esc ends the dump. The waiting key is
// taken: any key but a lone Esc is swallowed and changes nothing.
class SendWatcher final : public PumpWatcher {
 public:
  SendWatcher(ProgressBar& bar, platform::Keyboard& keyboard) : bar_(bar), keyboard_(keyboard) {}
  bool Moved(int32_t samplesRead) override {
    UpdateProgressBar(bar_, samplesRead);
    return EscapePressed(keyboard_);
  }

 private:
  ProgressBar& bar_;
  platform::Keyboard& keyboard_;
};

PumpResult PlainSend(SenderRun& run, FileSource& source, MidiSink& sink, SendWatcher& watcher) {
  const uint8_t formatBits = run.options.values.bits;
  const bool narrowed = run.options.rewriteEdit && run.options.formatGiven;
  const uint8_t keepBits = narrowed && run.dump.header.bits > formatBits ? formatBits : 0;
  return PumpBlocks(source, sink, run.destinationHeader.length, keepBits, run.block, watcher);
}

// Through the stages; the bits stage narrows the samples instead of the pump.
PumpResult ProcessedSend(SenderRun& run, FileSource& source, MidiSink& sink,
                         SendWatcher& watcher) {
  ProcessingCopy copy(sink, run.processing);
  PumpResult result{PumpEnd::kSinkFailed, copy.Begin(run.dump.header)};
  if (result.code != kOk) return result;
  result = PumpBlocks(source, copy.Head(), run.dump.header.length, 0, run.block, watcher);
  if (result.end == PumpEnd::kDone) result.code = copy.Flush();
  if (result.code != kOk && result.end == PumpEnd::kDone) result.end = PumpEnd::kSinkFailed;
  return result;
}

}  // namespace

Outcome SendSampleData(SenderRun& run, MidiSink& sink) {
  FileSource source(run.dump.file, run.dump.header, run.dump.blockSize);
  SendWatcher watcher(run.bar, run.host.keyboard);
  const PumpResult result = ProcessingGiven(run.options)
                                ? ProcessedSend(run, source, sink, watcher)
                                : PlainSend(run, source, sink, watcher);
  if (run.dump.file.Failed()) return RuntimeStop(run.dump.file.Failure(), run.dump.file.Name());
  run.converted = source.SamplesRead();
  run.written = sink.SamplesSent();
  run.aborted = result.end == PumpEnd::kStopped;
  if (result.end == PumpEnd::kSourceFailed) {
    if (result.code == kHardwareFailure) return HardwareStop();
    if (Outcome broken = StopOnBreak(); !broken.ok()) return broken;
    // The sampler holds a dump it must not keep: it is called off at the packet awaited.
    run.transport->SendSdsCancel(run.transport->sds.sender.PacketsSent());
    ReportLine(run.host.console, "Position: " + std::to_string(source.FailedPosition()));
    // The headers were checked whole before the dump: data that end inside a packet now
    // are a file cut under us.
    const ErrorCode code = result.code == kSdsMessageCut ? ErrorCode{kCantRead} : result.code;
    return ErrorStop(ErrorMessage(code, run.dump.name));
  }
  if (result.end == PumpEnd::kSinkFailed) return CheckDumpResult(run, result.code);
  return {};
}

}  // namespace kwm
