#pragma once
// The gain stage: multiplies every sample by a factor (from PlanGain) and rounds it back to
// the width, in place. A factor of exactly 1 passes every block on untouched.
#include <cstdint>

#include "formats/block_sink.hpp"

namespace kwm::dsp {

class GainSink final : public BlockSink {
 public:
  GainSink(BlockSink& next, double factor, uint8_t sampleBits)
      : next_(next), factor_(factor), bits_(sampleBits) {}

  // The header goes on as it is; kIllegalFormat for a width out of 1 to 32 bits.
  ErrorCode Begin(const SampleHeader& header) override;
  ErrorCode Take(SampleBlock& block) override;
  ErrorCode Finish() override { return next_.Finish(); }

 private:
  BlockSink& next_;
  double factor_;
  uint8_t bits_;
};

}  // namespace kwm::dsp
