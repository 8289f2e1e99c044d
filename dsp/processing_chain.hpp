#pragma once
// The stages that make a sample ready for a sampler, in their fixed order between a source
// and the destination sink:
//   1. channel choice: done by the reader (DataLayout::take);
//   2. rate (ResampleSink): first, so that the gain judges the samples that go out;
//   3. gain or normalize (GainSink, with the factor from PlanGain over a PeakSink pass run
//      through the same rate stage);
//   4. bits with or without dither (BitsSink): last, so that nothing after it adds error.
// Stages 2 and 3 work in doubles and round to the source's width once each: a same rate and
// a factor of 1 pass the samples on bit for bit (24-bit samples too), and any 32-bit value
// is exact in a double, so rounding is the only change besides the processing itself.
// Every buffer of the stages is sized when a stage is made, so blocks allocate nothing
// (libsoxr sizes its own queues when the rate stage begins and over its first blocks).
#include <cstdint>
#include <memory>

#include "dsp/bits_sink.hpp"
#include "dsp/gain_sink.hpp"
#include "dsp/peak_sink.hpp"
#include "dsp/resample_sink.hpp"

namespace kwm::dsp {

struct ProcessingSettings {
  uint8_t sampleBits = 16;  // the width of the samples the source gives
  int32_t rate = 0;         // the rate to resample to; 0 keeps the source's
  double gainFactor = 1.0;  // PlanGain's factor
  uint8_t keepBits = 0;     // the width to narrow to; 0 keeps it
  Dither dither = Dither::kOff;
  uint64_t ditherSeed = kDefaultDitherSeed;
};

// The stages of the settings in front of a destination: begin, feed and finish Head() as
// the destination itself. Stages the settings leave idle pass blocks on untouched.
class ProcessingChain {
 public:
  // The source's rate is learnt from the header Head() is begun with.
  ProcessingChain(BlockSink& destination, const ProcessingSettings& settings);

  BlockSink& Head() { return *head_; }
  // Why the rate stage failed to begin or flush, for a message; empty otherwise.
  const char* ResampleProblem() const { return resample_ ? resample_->Problem() : ""; }

 private:
  BitsSink bits_;
  GainSink gain_;
  std::unique_ptr<ResampleSink> resample_;  // made only for a change of rate
  BlockSink* head_;
};

// The first pass of a normalization or a gain above 0 dB: the same rate stage in front of
// a PeakSink, so that the peak is the one of the samples the gain will scale.
class PeakPass {
 public:
  explicit PeakPass(const ProcessingSettings& settings);

  BlockSink& Head() { return *head_; }
  const PeakLevels& Levels() const { return peak_.Levels(); }

 private:
  PeakSink peak_;
  std::unique_ptr<ResampleSink> resample_;
  BlockSink* head_;
};

}  // namespace kwm::dsp
