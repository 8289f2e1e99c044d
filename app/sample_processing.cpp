/*
 * Prepares the processing stages of a copy. RatedHeader and NarrowedBits fix what the destination
 * gets, and PlanProcessing fills in the stage settings, reading the source once for its peak when
 * the gain needs it. ProcessingCopy puts the stage chain in front of the destination, and
 * ReportProcessing prints what changed. PlanProcessing expects the file to stand at its sample
 * data and puts it back there afterwards.
 */
#include "app/sample_processing.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/run_report.hpp"
#include "dsp/gain_plan.hpp"
#include "dsp/resample_header.hpp"
#include "formats/block_pump.hpp"
#include "formats/file_source.hpp"

namespace kwm {
namespace {

// A failing device becomes a hardware stop with no file name; every other code names the source.
Stop FirstReadStop(ErrorCode code, const Text& sourceName) {
  if (code == kHardwareFailure) return HardwareStop();
  return ErrorStop(ErrorMessage(code, sourceName));
}

Result<dsp::PeakLevels> ReadPeak(const dsp::ProcessingSettings& settings, const CopySource& source,
                                 SampleBlock& block) {
  // This position is kept so that, after the peak pass, the real copy can start again from the
  // first sample.
  const int64_t dataStart = source.file.Position();
  dsp::PeakPass pass(settings);
  FileSource reader(source.file, source.header, source.stepSamples);
  UnwatchedCopy watcher;
  ErrorCode code = pass.Head().Begin(source.header);
  if (code == kOk) {
    const PumpResult result =
        PumpBlocks(reader, pass.Head(), source.header.length, 0, block, watcher);
    // A failure of the pump wins, and Finish is called only when the pump succeeded.
    code = result.code != kOk ? result.code : pass.Head().Finish();
  }
  if (code != kOk) return FirstReadStop(code, source.name);
  // A failed seek back to the data is reported as a failed read of the source.
  if (!source.file.Seek(dataStart)) return FirstReadStop(kCantRead, source.name);
  return pass.Levels();
}

bool Dithers(const dsp::ProcessingSettings& settings) {
  // Dither applies only when it is asked for and bits are actually dropped, with 0 meaning keep
  // every bit. For example, keeping 12 of 16 bits dithers, but keeping 16 of 16 does not.
  return settings.dither == dsp::Dither::kTpdf && settings.keepBits != 0 &&
         settings.keepBits < settings.sampleBits;
}

}  // namespace

Result<SampleHeader> RatedHeader(const Options& options, const SampleHeader& source,
                                 const Text& sourceName) {
  // With a rate of 0 (no /RATE), or the source's own rate, the header goes back unchanged and
  // unchecked.
  if (options.rate == 0 || options.rate == source.rate) return source;
  const std::string problem = dsp::RateProblem(source.rate);
  if (!problem.empty()) return ErrorStop(problem);
  if (!dsp::ResampledLengthFits(source, options.rate)) {
    return ErrorStop(ErrorMessage(kIllegalFormat, sourceName));
  }
  return dsp::ResampledHeader(source, options.rate);
}

uint8_t NarrowedBits(const Options& options, const SampleHeader& source,
                     const SampleHeader& destination) {
  uint8_t bits = destination.bits;
  if (options.formatGiven) bits = std::min(bits, options.values.bits);
  // For example, a destination of 16 bits with /FORMAT 12 and a 24-bit source gives 12. A 24-bit
  // destination for a 16-bit source gives 0.
  return bits < source.bits ? bits : 0;
}

Result<dsp::ProcessingSettings> PlanProcessing(const Options& options, const CopySource& source,
                                               uint8_t keepBits, SampleBlock& block) {
  dsp::ProcessingSettings settings;
  settings.sampleBits = source.header.bits;
  // A request for the source's own rate is stored as 0, so ReportProcessing prints no resample
  // line for it.
  settings.rate = options.rate == source.header.rate ? 0 : options.rate;
  settings.keepBits = keepBits;
  settings.dither = options.dither ? dsp::Dither::kTpdf : dsp::Dither::kOff;
  if (options.gain.mode == dsp::GainMode::kNone) return settings;

  dsp::PeakLevels peak;
  // Without a peak pass, PlanGain gets levels that carry only the width.
  peak.bits = source.header.bits;
  if (dsp::NeedsPeakPass(options.gain)) {
    Result<dsp::PeakLevels> read = ReadPeak(settings, source, block);
    if (!read.ok()) return read.stop();
    peak = *read;
  }
  const dsp::GainPlan plan = dsp::PlanGain(options.gain, peak);
  // A refused gain stops the run here, before any sample is written or sent.
  if (plan.Refused()) return ErrorStop(plan.refusal);
  settings.gainFactor = plan.factor;
  return settings;
}

// passage_ is declared before chain_, so it already exists when the chain is built on top of it.
ProcessingCopy::ProcessingCopy(BlockSink& destination, const dsp::ProcessingSettings& settings)
    : passage_(destination), chain_(passage_, settings) {}

void ReportProcessing(platform::Console& console, const dsp::ProcessingSettings& settings,
                      int32_t sourceRate) {
  if (settings.rate != 0 && settings.rate != sourceRate) {
    ReportLine(console, "Resampled to " + std::to_string(settings.rate) + " Hz");
  }
  if (settings.gainFactor != 1.0) {
    char text[40];
    // The dB value is 20·log10 of the factor. For example, a factor of 0.668 prints "Gain of -3.5
    // dB", and the + flag also shows the sign of a boost.
    std::snprintf(text, sizeof text, "Gain of %+.1f dB", 20.0 * std::log10(settings.gainFactor));
    ReportLine(console, text);
  }
  if (Dithers(settings)) {
    ReportLine(console, "Dithered to " + std::to_string(settings.keepBits) + " bits");
  }
}

}  // namespace kwm
