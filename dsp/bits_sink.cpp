#include "dsp/bits_sink.hpp"

#include "dsp/sample_values.hpp"

namespace kwm::dsp {

ErrorCode BitsSink::Take(SampleBlock& block) {
  if (keepBits_ != 0) {
    if (dither_ == Dither::kTpdf && keepBits_ < sampleBits_) {
      DitherBlock(block);
    } else {
      // Clearing low bits gives the same samples in either sign convention.
      ReduceBlockBits(block, keepBits_);
    }
  }
  return next_.Take(block);
}

void BitsSink::DitherBlock(SampleBlock& block) {
  // The whole 32-bit value in steps of the new width: a division by a power of two, exact.
  const double step = static_cast<double>(int64_t{1} << (32 - keepBits_));
  for (uint16_t i = 0; i < block.count; ++i) {
    const double value = SampleValue(block, i, 32) / step;
    StoreSampleValue(block, i, RoundToWidth(value + noise_.Next(), keepBits_), keepBits_);
  }
  MarkWidth(block, keepBits_);
}

}  // namespace kwm::dsp
