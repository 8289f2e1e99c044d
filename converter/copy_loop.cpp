#include "converter/copy_loop.hpp"

#include <string>

#include "app/fatal_error.hpp"
#include "app/file_failure.hpp"
#include "app/run_report.hpp"
#include "platform/host.hpp"
#include "formats/block_pump.hpp"
#include "formats/file_source.hpp"

namespace kwm {
namespace {

// The converter's part in the copy: the bar moves, and any key ends the copy; the key
// stays waiting for whoever reads next.
class CopyWatcher final : public PumpWatcher {
 public:
  explicit CopyWatcher(ProgressBar& bar) : bar_(bar) {}
  bool Moved(int32_t samplesRead) override {
    UpdateProgressBar(bar_, samplesRead);
    return platform::TheKeyboard().KeyWaiting();
  }

 private:
  ProgressBar& bar_;
};

void StartProgressBar(ConverterRun& run) {
  auto& console = platform::TheConsole();
  console.EndLine();
  if (console.IsMonochrome()) run.bar.attribute = platform::kAttrBarReverse;
  // Three rows up from the cursor is the banner's title line.
  InitProgressBar(run.bar, run.destinationHeader.length, 2, 78,
                  static_cast<uint8_t>(console.CursorRow() - 3));
}

// A truncated recording can still be salvaged: the exit step keeps what was converted
// when the destination did not exist before.
[[noreturn]] void FailRead(ConverterRun& run, const FileSource& source, ErrorCode code) {
  if (code == kHardwareFailure) HardwareFailure();
  ReportLine("Position: " + std::to_string(source.FailedPosition()));
  if (run.pending) {
    run.pending->readingSource = true;
    run.pending->samplesWritten = run.written;
  }
  FatalError(ErrorMessage(code, run.sourceName));
}

}  // namespace

void CopySampleData(ConverterRun& run, FileSink& sink) {
  const ErrorCode begun = sink.Begin(run.destinationHeader);
  EndOnFileFailure(run.destination);
  if (begun != kOk) FatalError(ErrorMessage(begun, run.destinationName));
  StartProgressBar(run);

  // Bits are cleared when the user narrowed the width, by the value given: /FORMAT 4
  // into SDS keeps 4 significant bits in 8-bit samples.
  const uint8_t keepBits =
      run.options.formatGiven && run.sourceHeader.bits > run.options.values.bits
          ? run.options.values.bits
          : 0;
  FileSource source(run.source, run.sourceHeader, run.blockSize);
  CopyWatcher watcher(run.bar);
  const PumpResult result =
      PumpBlocks(source, sink, run.destinationHeader.length, keepBits, run.block, watcher);
  run.converted = source.SamplesRead();
  run.written = sink.SamplesWritten();
  EndOnFileFailure(run.source);
  EndOnFileFailure(run.destination);
  if (result.end == PumpEnd::kSourceFailed) FailRead(run, source, result.code);
  if (result.end == PumpEnd::kSinkFailed) FatalError(ErrorMessage(result.code, run.destinationName));
  run.aborted = result.end == PumpEnd::kStopped;
  FinishProgressBar(run.bar);
}

}  // namespace kwm
