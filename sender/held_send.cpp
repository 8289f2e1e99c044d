/*
 * Prepares and sends a sample held in memory. PrepareHeldSend reads the current file into
 * run.held, plans the loop edit or reuses the stored plan, applies it to run.destinationHeader and
 * plans the processing settings. HeldSend then pumps run.held through a ProcessingCopy into the
 * sink, and measures the seam of the written samples when the plan asks for it. HeldSend reads
 * run.held, run.loopPlan and run.processing, so PrepareHeldSend must run first for the same file.
 */
#include "sender/held_send.hpp"

#include "app/sample_processing.hpp"
#include "app/seam_tap.hpp"
#include "dsp/loop_seam.hpp"

namespace kwm {

Outcome PrepareHeldSend(SenderRun& run) {
  const CopySource from{run.dump.file, run.dump.header, run.dump.blockSize, run.dump.name};
  Result<HeldSample> held = ReadHeldSample(run.options, from, run.destinationHeader, run.block);
  if (!held.ok()) return held.stop();
  run.held = std::move(*held);
  // A file is planned only the first time it is prepared, and its plan is stored at its index. A
  // second preparation of the same file reuses the stored plan, so the check and the send share
  // one plan. For example, with fileIndex 0 and an empty list the plan is made and pushed; later,
  // with a size of 1, entry 0 is read again.
  if (run.fileIndex >= run.plannedLoops.size()) {
    Result<LoopPlan> plan = PlanLoopEdits(run.options, run.held, run.destinationHeader);
    if (!plan.ok()) return plan.stop();
    run.plannedLoops.push_back(*plan);
  }
  run.loopPlan = run.plannedLoops[run.fileIndex];
  ApplyLoopPlan(run.loopPlan, run.held, run.destinationHeader);
  Result<dsp::ProcessingSettings> settings = PlanHeldProcessing(
      run.options, run.held, NarrowedBits(run.options, run.dump.header, run.destinationHeader));
  if (!settings.ok()) return settings.stop();
  run.processing = *settings;
  return {};
}

PumpResult HeldSend(SenderRun& run, BlockSink& sink, PumpWatcher& watcher) {
  // The summary's seam is the one of the samples written.
  SeamTap tap(sink, run.destinationHeader, run.held.bits, dsp::SeamHalfWindow(run.held.rate));
  // The SeamTap is put between the copy and the sink only when the plan has a seam line. Otherwise
  // the copy writes straight to the sink.
  ProcessingCopy copy(run.loopPlan.seamLine ? static_cast<BlockSink&>(tap) : sink, run.processing);
  SampleHeader begun = run.dump.header;
  begun.rate = run.held.rate;
  // The result starts as kSinkFailed carrying Begin's code, so a Begin that fails returns with
  // that end and nothing is pumped.
  PumpResult result{PumpEnd::kSinkFailed, copy.Begin(begun)};
  if (result.code != kOk) return result;
  result = PumpHeld(run.held, copy.Head(), run.block, watcher, run.dump.header.length);
  if (result.end == PumpEnd::kDone) result.code = copy.Flush();
  // Flush runs only after a pump that reached kDone. If the flush fails, that kDone is turned into
  // kSinkFailed.
  if (result.code != kOk && result.end == PumpEnd::kDone) result.end = PumpEnd::kSinkFailed;
  // The seam figure is taken after the pump whatever its end, so a dump that was cut short records
  // the seam of what was written.
  if (run.loopPlan.seamLine) run.loopPlan.seam = tap.Figure();
  return result;
}

}  // namespace kwm
