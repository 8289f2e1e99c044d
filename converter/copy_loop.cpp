#include "converter/copy_loop.hpp"

#include <optional>
#include <string>

#include "converter/held_copy.hpp"
#include "app/file_failure.hpp"
#include "app/run_report.hpp"
#include "app/sample_processing.hpp"
#include "formats/block_pump.hpp"
#include "formats/file_source.hpp"
#include "formats/stored_copy.hpp"
#include "formats/stored_recode.hpp"

namespace kwm {
namespace {

// The converter's part in the copy: the bar moves, and any key ends the copy; the key
// stays waiting for whoever reads next.
class CopyWatcher final : public PumpWatcher {
 public:
  CopyWatcher(ProgressBar& bar, platform::Keyboard& keyboard) : bar_(bar), keyboard_(keyboard) {}
  bool Moved(int32_t samplesRead) override {
    UpdateProgressBar(bar_, samplesRead);
    return keyboard_.KeyWaiting();
  }

 private:
  ProgressBar& bar_;
  platform::Keyboard& keyboard_;
};

void StartProgressBar(ConverterRun& run) {
  platform::Console& console = run.host.console;
  console.EndLine();
  if (console.IsMonochrome()) run.bar.attribute = platform::kAttrBarReverse;
  // Three rows up from the cursor is the banner's title line.
  // The bar counts samples read, which /RATE makes differ from those written.
  InitProgressBar(run.bar, run.sourceHeader.length, 2, 78,
                  static_cast<uint8_t>(console.CursorRow() - 3));
}

// A truncated recording can still be salvaged: the pending copy keeps what was converted
// when the destination did not exist before.
Stop FailRead(ConverterRun& run, const FileSource& source, ErrorCode code) {
  if (code == kHardwareFailure) return HardwareStop();
  ReportLine(run.host.console, "Position: " + std::to_string(source.FailedPosition()));
  if (run.pending) {
    run.pending->readingSource = true;
    run.pending->samplesWritten = run.written;
  }
  return ErrorStop(ErrorMessage(code, run.sourceName));
}

PumpResult PlainCopy(ConverterRun& run, FileSource& source, FileSink& sink,
                     CopyWatcher& watcher) {
  // Bits are cleared when the user narrowed the width, by the value given: /FORMAT 4
  // into SDS keeps 4 significant bits in 8-bit samples.
  const uint8_t keepBits =
      run.options.formatGiven && run.sourceHeader.bits > run.options.values.bits
          ? run.options.values.bits
          : 0;
  int32_t length = run.destinationHeader.length;
  const DataLayout* written = sink.RawLayout();
  if (keepBits == 0 && written != nullptr) {
    const DataLayout& stored = run.sourceHeader.stored;
    StoredCopy copied;
    if (StoredAlike(stored, *written)) {
      copied = CopyStoredAlike(run.source, source, run.destination, sink, written->bytes, length,
                               watcher);
    } else if (const std::optional<StoredRecode> recode = PlanStoredRecode(stored, *written)) {
      copied = RecodeStored(run.source, source, run.destination, sink, *recode, length, watcher);
    }
    if (copied.result.end != PumpEnd::kDone) return copied.result;
    length -= copied.samples;
  }
  return PumpBlocks(source, sink, length, keepBits, run.block, watcher);
}

// Through the stages; the bits stage narrows the samples instead of the pump.
Result<PumpResult> ProcessedCopy(ConverterRun& run, FileSource& source, FileSink& sink,
                                 CopyWatcher& watcher) {
  ProcessingCopy copy(sink, run.processing);
  const ErrorCode begun = copy.Begin(run.sourceHeader);
  if (begun != kOk) return ErrorStop(ErrorMessage(begun, run.destinationName));
  PumpResult result =
      PumpBlocks(source, copy.Head(), run.sourceHeader.length, 0, run.block, watcher);
  if (result.end == PumpEnd::kDone) result.code = copy.Flush();
  if (result.code != kOk && result.end == PumpEnd::kDone) result.end = PumpEnd::kSinkFailed;
  return result;
}

}  // namespace

Outcome CopySampleData(ConverterRun& run, FileSink& sink) {
  const bool held = run.options.loops.EditsGiven();
  const bool processing = ProcessingGiven(run.options);
  if (held) {
    if (Outcome prepared = PrepareHeldCopy(run); !prepared.ok()) return prepared;
  } else if (processing) {
    const CopySource from{run.source, run.sourceHeader, run.blockSize, run.sourceName};
    Result<dsp::ProcessingSettings> planned = PlanProcessing(
        run.options, from, NarrowedBits(run.options, run.sourceHeader, run.destinationHeader),
        run.block);
    if (!planned.ok()) return planned.stop();
    run.processing = *planned;
  }
  const ErrorCode begun = sink.Begin(run.destinationHeader);
  if (Outcome file = FileOutcome(run.destination); !file.ok()) return file;
  if (begun != kOk) return ErrorStop(ErrorMessage(begun, run.destinationName));
  StartProgressBar(run);

  FileSource source(run.source, run.sourceHeader, run.blockSize);
  CopyWatcher watcher(run.bar, run.host.keyboard);
  const Result<PumpResult> copied =
      held         ? Result<PumpResult>(HeldCopy(run, sink, watcher))
      : processing ? ProcessedCopy(run, source, sink, watcher)
                   : Result<PumpResult>(PlainCopy(run, source, sink, watcher));
  if (!copied.ok()) return copied.stop();
  const PumpResult& result = *copied;
  run.converted = held ? run.sourceHeader.length : source.SamplesRead();
  run.written = sink.SamplesWritten();
  if (Outcome file = FileOutcome(run.source); !file.ok()) return file;
  if (Outcome file = FileOutcome(run.destination); !file.ok()) return file;
  if (result.end == PumpEnd::kSourceFailed) return FailRead(run, source, result.code);
  if (result.end == PumpEnd::kSinkFailed) {
    return ErrorStop(ErrorMessage(result.code, run.destinationName));
  }
  run.aborted = result.end == PumpEnd::kStopped;
  FinishProgressBar(run.bar);
  return {};
}

}  // namespace kwm
