#pragma once
// The first pass of a gain or a normalization: a sink that only notes the highest and the
// lowest sample it is given. Run it behind the same rate stage as the second pass, so that
// it measures the samples the gain will scale.
#include <cstdint>

#include "formats/block_sink.hpp"

namespace kwm::dsp {

// The extremes of a sample in steps of its width; 0 and 0 for silence or no samples.
struct PeakLevels {
  int32_t highest = 0;
  int32_t lowest = 0;
  uint8_t bits = 16;
};

class PeakSink final : public BlockSink {
 public:
  explicit PeakSink(uint8_t sampleBits) { levels_.bits = sampleBits; }

  // kIllegalFormat for a width out of 1 to 32 bits.
  ErrorCode Begin(const SampleHeader& header) override;
  ErrorCode Take(SampleBlock& block) override;
  ErrorCode Finish() override { return kOk; }

  const PeakLevels& Levels() const { return levels_; }

 private:
  PeakLevels levels_;
};

}  // namespace kwm::dsp
