/*
 * Builds a copy from samples held in memory. PrepareHeldCopy fills run.held, run.loopPlan and
 * run.processing, and sets the loop and length of run.destinationHeader. HeldCopy runs after the
 * destination has been begun and reads those same fields to pass the held samples through the
 * processing stages into the sink.
 */
#include "converter/held_copy.hpp"

#include "app/sample_processing.hpp"
#include "app/seam_tap.hpp"
#include "dsp/loop_seam.hpp"

namespace kwm {

Outcome PrepareHeldCopy(ConverterRun& run) {
  const CopySource from{run.source, run.sourceHeader, run.blockSize, run.sourceName};
  Result<HeldSample> held = ReadHeldSample(run.options, from, run.destinationHeader, run.block);
  if (!held.ok()) return held.stop();
  run.held = std::move(*held);
  Result<LoopPlan> plan = PlanLoopEdits(run.options, run.held, run.destinationHeader);
  if (!plan.ok()) return plan.stop();
  run.loopPlan = *plan;
  ApplyLoopPlan(run.loopPlan, run.held, run.destinationHeader);
  Result<dsp::ProcessingSettings> settings = PlanHeldProcessing(
      run.options, run.held, NarrowedBits(run.options, run.sourceHeader, run.destinationHeader));
  if (!settings.ok()) return settings.stop();
  run.processing = *settings;
  return {};
}

PumpResult HeldCopy(ConverterRun& run, BlockSink& sink, PumpWatcher& watcher) {
  // The summary's seam is the one of the samples written.
  SeamTap tap(sink, run.destinationHeader, run.held.bits, dsp::SeamHalfWindow(run.held.rate));
  // When the plan asks for a seam line, the tap sits between the stages and the sink, so it
  // measures the samples as they are written.
  ProcessingCopy copy(run.loopPlan.seamLine ? static_cast<BlockSink&>(tap) : sink, run.processing);
  SampleHeader begun = run.sourceHeader;
  // The stages begin from the source's header, but at the rate of the held samples.
  begun.rate = run.held.rate;
  // If Begin fails, this value is already a sink failure that carries Begin's code.
  PumpResult result{PumpEnd::kSinkFailed, copy.Begin(begun)};
  if (result.code != kOk) return result;
  result = PumpHeld(run.held, copy.Head(), run.block, watcher, run.sourceHeader.length);
  if (result.end == PumpEnd::kDone) result.code = copy.Flush();
  // A complete pump whose flush fails is still reported as a sink failure.
  if (result.code != kOk && result.end == PumpEnd::kDone) result.end = PumpEnd::kSinkFailed;
  if (run.loopPlan.seamLine) run.loopPlan.seam = tap.Figure();
  return result;
}

}  // namespace kwm
