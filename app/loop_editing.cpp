/*
 * Loads a whole sample into memory as plain integer values, plans the loop edits on them, applies
 * the edits and pumps the result on. ReadHeldSample runs the source through a processing chain
 * into a HoldingSink. PlanLoopEdits checks /AUTOLOOP, /CROSSFADE and /TRIM against the held values
 * without changing anything. ApplyLoopPlan then changes the values and the header together.
 * PlanHeldProcessing derives gain and dither from the held peak, PumpHeld feeds the values to a
 * sink in blocks, and ReportHeldCopy writes the lines describing what was done.
 */
#include "app/loop_editing.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "app/file_failure.hpp"
#include "app/run_report.hpp"
#include "dsp/gain_plan.hpp"
#include "dsp/loop_search.hpp"
#include "dsp/sample_values.hpp"
#include "formats/file_source.hpp"

namespace kwm {
namespace {

// Keeps every sample it is given, in steps of the width.
class HoldingSink final : public BlockSink {
 public:
  explicit HoldingSink(HeldSample& held) : held_(held) {}
  ErrorCode Begin(const SampleHeader&) override { return kOk; }
  // Appends every sample of every block in order, read at the held width.
  ErrorCode Take(SampleBlock& block) override {
    for (uint16_t i = 0; i < block.count; ++i) {
      held_.values.push_back(dsp::SampleValue(block, i, held_.bits));
    }
    return kOk;
  }
  ErrorCode Finish() override { return kOk; }

 private:
  HeldSample& held_;
};

// Rounds to the nearest sample: 10 ms at 44100 Hz gives 441, and 5 ms at 44100 Hz gives 220.5,
// which rounds to 221.
int64_t Samples(double ms, int32_t rate) {
  return std::llround(ms * static_cast<double>(rate) / 1000.0);
}

dsp::Frames<int32_t> FramesOf(const HeldSample& held) {
  return {held.values, 1};
}

Stop MemoryStop(int64_t samples) {
  return ErrorStop("Not enough memory to hold the " + std::to_string(samples) +
                   " samples the loop options work on.");
}

std::string Range(int64_t first, int64_t last) {
  return std::to_string(first) + " to " + std::to_string(last);
}

// The loop the search found, or the stop that says why none was.
Outcome FindAutoloop(const Options& options, const HeldSample& held, const SampleHeader& header,
                     LoopPlan& plan) {
  const LoopOptions& loops = options.loops;
  // The search only finds forward loops, so an explicitly given other loop type is refused.
  if (options.loopTypeGiven && header.loopType != LoopForward) {
    return ErrorStop("/AUTOLOOP finds a forward loop: leave out /LOOPTYPE or give FWD.");
  }
  const auto count = static_cast<int64_t>(held.values.size());
  dsp::LoopSearch search;
  search.rate = held.rate;
  // At least 2 samples, even when the option asks for 0 ms.
  search.minLength = std::max<int64_t>(2, Samples(loops.autoloopMs, held.rate));
  if (search.minLength > count) {
    return ErrorStop("The loop of /AUTOLOOP (" + std::to_string(search.minLength) +
                     " samples) is longer than the sample (" + std::to_string(count) +
                     " samples).");
  }
  // A crossfade needs its samples before the loop start.
  const int64_t earliest = loops.crossfadeMs > 0.0 ? Samples(loops.crossfadeMs, held.rate) : 0;
  // A given point bounds only its own side; the other side runs to the sample's edge.
  if (options.loopStartGiven || options.loopEndGiven) {
    // Each given point bounds its own side.
    search.windowGiven = true;
    search.window.first = options.loopStartGiven ? int64_t{header.loopStart} : 0;
    search.window.last = options.loopEndGiven ? int64_t{header.loopEnd} : count - 1;
    // Only the upper end is checked against the sample here.
    if (search.window.last >= count) {
      return ErrorStop("The search window of /LOOPSTART and /LOOPEND (" +
                       Range(search.window.first, search.window.last) +
                       ") reaches past the sample's last sample (" + std::to_string(count - 1) +
                       ").");
    }
  } else if (earliest > 0) {
    search.windowGiven = true;
    // Without given points, a crossfade limits the search to the part SustainedPart returns.
    search.window = dsp::SustainedPart(FramesOf(held), held.rate, search.minLength);
  }
  // Applied in every case, so a given /LOOPSTART below the crossfade's length is raised to it.
  search.window.first = std::max(search.window.first, earliest);
  dsp::FoundLoop found;
  try {
    found = dsp::FindLoop(FramesOf(held), search);
  } catch (const std::bad_alloc&) {
    return MemoryStop(count);
  }
  if (!found.found) {
    // The message shows found.window, the window the search actually used.
    return ErrorStop("No loop of " + std::to_string(search.minLength) + " samples fits between " +
                     std::to_string(found.window.first) + " and " +
                     std::to_string(found.window.last) + ".");
  }
  // Only recorded here; ApplyLoopPlan puts the loop into the header.
  plan.autoloop = true;
  plan.foundStart = found.start;
  plan.foundEnd = found.end;
  plan.foundSeam = found.seam;
  return {};
}

}  // namespace

Result<HeldSample> ReadHeldSample(const Options& options, const CopySource& source,
                                  const SampleHeader& header, SampleBlock& block) {
  HeldSample held;
  // The width comes from the source, but the rate is the header's, since the chain may resample.
  held.bits = source.header.bits;
  held.rate = header.rate;
  try {
    // A negative length reserves nothing; a failed reserve becomes the memory stop.
    held.values.reserve(static_cast<size_t>(std::max(header.length, 0)));
  } catch (const std::bad_alloc&) {
    return MemoryStop(header.length);
  }
  dsp::ProcessingSettings settings;
  settings.sampleBits = source.header.bits;
  // Rate stays 0 when /RATE equals the source rate, otherwise it is the option's rate.
  settings.rate = options.rate == source.header.rate ? 0 : options.rate;
  HoldingSink holding(held);
  dsp::ProcessingChain chain(holding, settings);
  FileSource reader(source.file, source.header, source.stepSamples);
  UnwatchedCopy watcher;
  ErrorCode code = chain.Head().Begin(source.header);
  // Begin, pump, Finish: the first failing code is kept, and Finish runs only after a clean pump.
  if (code == kOk) {
    const PumpResult result =
        PumpBlocks(reader, chain.Head(), source.header.length, 0, block, watcher);
    code = result.code != kOk ? result.code : chain.Head().Finish();
  }
  // A hardware failure keeps its own stop; any other code becomes the error message naming the
  // source.
  if (code == kHardwareFailure) return HardwareStop();
  if (code != kOk) return ErrorStop(ErrorMessage(code, source.name));
  return held;
}

Result<LoopPlan> PlanLoopEdits(const Options& options, const HeldSample& held,
                               const SampleHeader& header) {
  const LoopOptions& loops = options.loops;
  const auto count = static_cast<int64_t>(held.values.size());
  LoopPlan plan;
  bool looped = IsLooped(header);
  bool forward = header.loopType == LoopForward;
  int64_t start = header.loopStart;
  int64_t end = header.loopEnd;
  if (loops.autoloop) {
    // The found loop replaces the header's loop, so the crossfade and trim checks below see the
    // loop as it will be.
    if (Outcome found = FindAutoloop(options, held, header, plan); !found.ok()) return found.stop();
    looped = forward = true;
    start = plan.foundStart;
    end = plan.foundEnd;
  }
  if (loops.crossfadeMs > 0.0) {
    if (!looped) return ErrorStop("/CROSSFADE needs a loop: the sample has none.");
    if (!forward) return ErrorStop("/CROSSFADE needs a forward loop, not an alternating one.");
    // At least 1 sample: 2 ms at 44100 Hz gives 88.
    plan.fade = std::max<int64_t>(1, Samples(loops.crossfadeMs, held.rate));
    const std::string problem = dsp::CrossfadeProblem(count, start, end, plan.fade);
    if (!problem.empty()) return ErrorStop(problem);
    // The fade shape is chosen from how the two fade regions correlate.
    plan.shape = dsp::ShapeFor(dsp::FadeCorrelation<int32_t>(held.values, 1, start, end, plan.fade));
  }
  if (loops.trim != TrimMode::kNone) {
    const dsp::TrimLoop loop{looped, start, end};
    if (loops.trim == TrimMode::kAfterLoop) {
      if (!looped) return ErrorStop("/TRIM LOOP needs a loop: the sample has none.");
      plan.trim = dsp::TrimAfterLoop(loop);
    } else {
      // Without a loop mode, the given first and last samples are kept.
      plan.trim = {loops.trimFirst, loops.trimLast};
    }
    const std::string problem = dsp::TrimProblem(count, plan.trim, loop);
    if (!problem.empty()) return ErrorStop(problem);
    plan.trimmed = true;
  }
  // A plan only: neither held nor header has changed.
  return plan;
}

void ApplyLoopPlan(LoopPlan& plan, HeldSample& held, SampleHeader& header) {
  if (plan.autoloop) {
    header.loopType = LoopForward;
    header.loopStart = static_cast<int32_t>(plan.foundStart);
    header.loopEnd = static_cast<int32_t>(plan.foundEnd);
  }
  if (plan.fade > 0) {
    // Uses the header's loop points, set just above for an autoloop, with the width's lowest and
    // highest values as bounds.
    dsp::Crossfade<int32_t>(held.values, 1, header.loopStart, header.loopEnd, plan.fade, plan.shape,
                            static_cast<double>(dsp::LowestValue(held.bits)),
                            static_cast<double>(dsp::HighestValue(held.bits)));
  }
  if (plan.trimmed) {
    // The moved loop is computed from the untrimmed positions, before any erase.
    const dsp::TrimLoop moved =
        dsp::TrimmedLoop(plan.trim, {IsLooped(header), header.loopStart, header.loopEnd});
    // The tail goes first so that trim.last + 1 still indexes the untrimmed values: with 1000
    // values and a trim of 100 to 799, 700 remain.
    held.values.erase(held.values.begin() + static_cast<std::ptrdiff_t>(plan.trim.last + 1),
                      held.values.end());
    held.values.erase(held.values.begin(),
                      held.values.begin() + static_cast<std::ptrdiff_t>(plan.trim.first));
    header.loopStart = static_cast<int32_t>(moved.start);
    header.loopEnd = static_cast<int32_t>(moved.end);
  }
  // The length always follows the held count, also when no trim was done.
  header.length = static_cast<int32_t>(held.values.size());
  // The seam is measured only when both loop points lie inside the sample.
  plan.seamLine = IsLooped(header) && header.loopEnd < header.length && header.loopStart >= 0 &&
                  header.loopStart <= header.loopEnd;
  if (plan.seamLine) {
    plan.seam = dsp::SeamOf(FramesOf(held), header.loopStart, header.loopEnd,
                            dsp::SeamHalfWindow(held.rate));
  }
}

Result<dsp::ProcessingSettings> PlanHeldProcessing(const Options& options, const HeldSample& held,
                                                   uint8_t keepBits) {
  dsp::ProcessingSettings settings;
  settings.sampleBits = held.bits;
  settings.keepBits = keepBits;
  settings.dither = options.dither ? dsp::Dither::kTpdf : dsp::Dither::kOff;
  // Without gain, the values are not scanned.
  if (options.gain.mode == dsp::GainMode::kNone) return settings;
  dsp::PeakLevels peak;
  peak.bits = held.bits;
  for (const int32_t v : held.values) {
    peak.highest = std::max(peak.highest, v);
    peak.lowest = std::min(peak.lowest, v);
  }
  const dsp::GainPlan plan = dsp::PlanGain(options.gain, peak);
  // A refused gain plan stops with its own reason.
  if (plan.Refused()) return ErrorStop(plan.refusal);
  settings.gainFactor = plan.factor;
  return settings;
}

PumpResult PumpHeld(const HeldSample& held, BlockSink& sink, SampleBlock& block,
                    PumpWatcher& watcher, int32_t sourceLength) {
  const auto total = static_cast<int64_t>(held.values.size());
  for (int64_t done = 0; done < total;) {
    // Blocks of at most 600 samples: 1500 values go as 600, 600 and 300.
    const auto n = static_cast<uint16_t>(std::min<int64_t>(total - done, 600));
    block.signedData = 1;
    block.count = n;
    for (uint16_t i = 0; i < n; ++i) {
      dsp::StoreSampleValue(block, i, held.values[static_cast<size_t>(done + i)], held.bits);
    }
    dsp::MarkWidth(block, held.bits);
    if (const ErrorCode code = sink.Take(block); code != kOk) return {PumpEnd::kSinkFailed, code};
    done += n;
    // Progress is scaled to the source length: 1500 held values from a 3000-sample source report
    // 1200 after the first block. total is above 0 inside the loop, so the division is defined.
    if (watcher.Moved(static_cast<int32_t>(done * sourceLength / total))) {
      return {PumpEnd::kStopped, kOk};
    }
  }
  // An empty sample sends nothing and ends normally.
  return {};
}

void ReportHeldCopy(platform::Console& console, const dsp::ProcessingSettings& settings,
                    int32_t sourceRate, const SampleHeader& destination, const LoopPlan& plan) {
  if (destination.rate != sourceRate) {
    ReportLine(console, "Resampled to " + std::to_string(destination.rate) + " Hz");
  }
  const int64_t length = destination.length;
  if (plan.autoloop) {
    ReportLine(console, "Loop found   " + Range(plan.foundStart, plan.foundEnd) + ", seam " +
                            dsp::SeamText(plan.foundSeam));
  }
  if (plan.fade > 0) {
    ReportLine(console, "Crossfade of " + std::to_string(plan.fade) + " samples (" +
                            (plan.shape == dsp::FadeShape::kLinear ? "linear" : "equal power") +
                            ")");
  }
  if (plan.trimmed) ReportLine(console, "Trimmed to " + std::to_string(length) + " samples");
  if (plan.seamLine) {
    // The seam is reported again only when a crossfade or trim changed it; an autoloop's seam is
    // already in its own line.
    if (plan.fade > 0 || plan.trimmed) {
      ReportLine(console, "Loop seam    " + dsp::SeamText(plan.seam));
    }
    // The advice is given only when no crossfade was made and the seam needs one.
    if (plan.fade == 0 && dsp::SeamNeedsCrossfade(plan.seam)) {
      ReportLine(console, "Seam below 25 dB: /CROSSFADE ms blends the loop end into its start.");
    }
  }
  ReportProcessing(console, settings, 0);  // gain and dither: the rate is done
}

}  // namespace kwm
