#pragma once
// The bits stage: narrows samples to keepBits significant bits. Without dither it clears
// the bits below, exactly as the copy always has (ReduceBlockBits). With dither it adds
// TPDF dither of ±1 step of the new width and rounds to the nearest step, so the error is
// noise of mean 0 and variance 1/4 step² (1/6 from the dither, 1/12 from the rounding),
// independent of the signal, instead of distortion that follows it.
#include <cstdint>

#include "dsp/tpdf_dither.hpp"
#include "formats/block_sink.hpp"

namespace kwm::dsp {

enum class Dither : uint8_t { kOff, kTpdf };

class BitsSink final : public BlockSink {
 public:
  // keepBits 0 passes every block on. Dither only when keepBits is below sampleBits (the
  // width the samples have): no narrowing, no noise.
  BitsSink(BlockSink& next, uint8_t keepBits, uint8_t sampleBits, Dither dither,
           uint64_t seed = kDefaultDitherSeed)
      : next_(next), keepBits_(keepBits), sampleBits_(sampleBits), dither_(dither), noise_(seed) {}

  // The header goes on as it is: the destination's width is the driver's to set.
  ErrorCode Begin(const SampleHeader& header) override { return next_.Begin(header); }
  ErrorCode Take(SampleBlock& block) override;
  ErrorCode Finish() override { return next_.Finish(); }

 private:
  void DitherBlock(SampleBlock& block);

  BlockSink& next_;
  uint8_t keepBits_;
  uint8_t sampleBits_;
  Dither dither_;
  TpdfDither noise_;
};

}  // namespace kwm::dsp
