/*
 * Reopens the file a loop-point edit has just written and reads its header again. It then streams
 * every sample through a SeamTap into a sink that discards them, so the tap keeps only what its
 * seam figure needs. The figure is reported as a console line; when dsp::SeamNeedsCrossfade holds,
 * a second line suggests /CROSSFADE.
 */
#include "converter/loop_point_seam.hpp"

#include "app/file_failure.hpp"
#include "app/run_report.hpp"
#include "app/seam_tap.hpp"
#include "app/source_steps.hpp"
#include "dsp/loop_seam.hpp"
#include "formats/block_pump.hpp"
#include "formats/file_source.hpp"
#include "platform/files.hpp"

namespace kwm {
namespace {

constexpr uint16_t kSeamReadSamples = 4096;

// Takes the samples the tap has looked at and keeps none.
class DropSink final : public BlockSink {
 public:
  ErrorCode Begin(const SampleHeader&) override { return kOk; }
  ErrorCode Take(SampleBlock&) override { return kOk; }
  ErrorCode Finish() override { return kOk; }
};

}  // namespace

Outcome ReportLoopPointSeam(platform::Console& console, const Options& options,
                            const Text& fileName, const FormatTag& tag, SampleBlock& block) {
  if (!(options.loopStartGiven || options.loopEndGiven) || options.loops.EditsGiven()) return {};
  platform::File file = platform::OpenForReading(fileName);
  if (!file.IsOpen()) return ErrorStop(ErrorMessage(kCantRead, fileName));
  SampleHeader header;
  SmpExtras extras;
  const Result<uint16_t> step =
      ReadSourceHeader(tag, file, header, extras, kSeamReadSamples, fileName);
  if (!step.ok()) return step.stop();
  // Points outside 0 <= loopStart <= loopEnd < length, or a loop that is not forward or not mono,
  // give no line and no error.
  if (header.loopType != LoopForward || header.channels != 1 || header.loopStart < 0 ||
      header.loopStart > header.loopEnd || header.loopEnd >= header.length) {
    return {};
  }
  DropSink drop;
  SeamTap tap(drop, header, header.bits, dsp::SeamHalfWindow(header.rate));
  FileSource source(file, header, *step);
  UnwatchedCopy watcher;
  // All header.length samples must pass: an end other than kDone stops the run. A short read that
  // still carries kOk is reported as kCantRead.
  const PumpResult pumped = PumpBlocks(source, tap, header.length, 0, block, watcher);
  if (Outcome failed = FileOutcome(file); !failed.ok()) return failed;
  if (pumped.end != PumpEnd::kDone) {
    if (pumped.code == kHardwareFailure) return HardwareStop();
    return ErrorStop(ErrorMessage(pumped.code == kOk ? ErrorCode{kCantRead} : pumped.code, fileName));
  }
  const dsp::Seam seam = tap.Figure();
  ReportLine(console, "Loop seam    " + dsp::SeamText(seam));
  if (dsp::SeamNeedsCrossfade(seam)) {
    ReportLine(console, "Seam below 25 dB: /CROSSFADE ms blends the loop end into its start.");
  }
  return {};
}

}  // namespace kwm
