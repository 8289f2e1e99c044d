#pragma once
// The loop options on a copy (/AUTOLOOP, /CROSSFADE, /TRIM): the loop search and the
// crossfade need every sample at once, so the source is first read through the channel
// choice and the rate stage into memory (4 bytes a sample), edited there, and then handed
// block by block to the rest of the chain (gain or normalize, bits and dither) and the
// destination. Without these options the copy never holds the sample.
#include <cstdint>
#include <vector>

#include "app/options.hpp"
#include "app/sample_processing.hpp"
#include "app/stop.hpp"
#include "core/codec.hpp"
#include "core/sample_header.hpp"
#include "dsp/loop_crossfade.hpp"
#include "dsp/loop_seam.hpp"
#include "dsp/processing_chain.hpp"
#include "dsp/sample_trim.hpp"
#include "formats/block_pump.hpp"
#include "platform/console.hpp"

namespace kwm {

// A sample after channel choice and rate, in memory.
struct HeldSample {
  std::vector<int32_t> values;  // in steps of bits
  uint8_t bits = 16;
  int32_t rate = 0;
};

// Reads the source (positioned at its sample data) through the channel choice and, at
// /RATE, the rate stage into memory; header is the destination's (its length reserves the
// room). A failed read stops the run.
Result<HeldSample> ReadHeldSample(const Options& options, const CopySource& source,
                                  const SampleHeader& header, SampleBlock& block);

// What the loop options decided for one sample; the sender decides once, when it checks
// the files, and applies the same decisions when it sends.
struct LoopPlan {
  bool autoloop = false;
  int64_t foundStart = 0;
  int64_t foundEnd = 0;
  dsp::Seam foundSeam;
  int64_t fade = 0;  // samples of the crossfade; 0 for none
  dsp::FadeShape shape = dsp::FadeShape::kLinear;
  bool trimmed = false;
  dsp::Trim trim;
  // After applying: the seam of the loop as the edits leave it (the copy replaces it with
  // the seam of the samples written, after the gain and the bits), and whether the
  // summary shows it.
  dsp::Seam seam;
  bool seamLine = false;
};

// The search, the crossfade and the trim planned on the held samples; header is the
// destination's (rate and option edits applied: /LOOPSTART and /LOOPEND given with
// /AUTOLOOP bound the search). Stops the run with a clear message when an option cannot be
// done: no loop fits, a crossfade without a forward loop or too near the start, a trim
// outside the sample or across the loop.
Result<LoopPlan> PlanLoopEdits(const Options& options, const HeldSample& held,
                               const SampleHeader& header);

// Crossfades and trims the held samples, and sets the header's loop and length to match;
// notes the final seam in the plan.
void ApplyLoopPlan(LoopPlan& plan, HeldSample& held, SampleHeader& header);

// The stages after the loop edits: no rate stage (the held samples have the new rate
// already), the gain planned on the held samples' peak, bits with or without dither.
Result<dsp::ProcessingSettings> PlanHeldProcessing(const Options& options, const HeldSample& held,
                                                   uint8_t keepBits);

// Hands the held samples to the begun sink block by block, in two's complement; the
// watcher sees the share done as samples of the source (sourceLength in all).
PumpResult PumpHeld(const HeldSample& held, BlockSink& sink, SampleBlock& block,
                    PumpWatcher& watcher, int32_t sourceLength);

// The summary's lines of a copy through the held samples, in the order of the stages:
// "Resampled to 32000 Hz", "Loop found   <start> to <end>, seam <N.N> dB", "Crossfade of
// <n> samples (linear)", "Trimmed to <n> samples", "Loop seam    <N.N> dB" (after a
// crossfade or trim), below 25 dB without a crossfade the line that suggests one, then
// the gain and dither lines. settings are PlanHeldProcessing's.
void ReportHeldCopy(platform::Console& console, const dsp::ProcessingSettings& settings,
                    int32_t sourceRate, const SampleHeader& destination, const LoopPlan& plan);

}  // namespace kwm
