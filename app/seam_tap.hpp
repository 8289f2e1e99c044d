#pragma once
// Watches a mono sample pass block by block on its way to the destination and keeps the
// few samples the seam figure of its loop takes, so that a summary judges the loop as it
// is written (after the gain and the bits stages), with the figure dsp/loop_seam gives.
#include <cstdint>
#include <vector>

#include "core/sample_header.hpp"
#include "dsp/loop_seam.hpp"
#include "formats/block_sink.hpp"

namespace kwm {

class SeamTap final : public BlockSink {
 public:
  // header: the destination's (length and loop); bits: the width of the samples passing.
  SeamTap(BlockSink& next, const SampleHeader& header, uint8_t bits, int64_t halfWindow);

  ErrorCode Begin(const SampleHeader& header) override { return next_.Begin(header); }
  ErrorCode Take(SampleBlock& block) override;
  ErrorCode Finish() override { return next_.Finish(); }

  dsp::Seam Figure() const;

 private:
  BlockSink& next_;
  uint8_t bits_;
  int64_t start_;
  int64_t afterEnd_;
  dsp::SeamRange range_;
  std::vector<int32_t> atStart_;   // x[s+k], k = low … high
  std::vector<int32_t> atAfter_;   // x[e+1+k]
  int64_t position_ = 0;           // of the next sample to pass
};

}  // namespace kwm
