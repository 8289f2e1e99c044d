#include "dsp/gain_sink.hpp"

#include "dsp/sample_values.hpp"

namespace kwm::dsp {

ErrorCode GainSink::Begin(const SampleHeader& header) {
  if (!IsSampleWidth(bits_)) return kIllegalFormat;
  return next_.Begin(header);
}

ErrorCode GainSink::Take(SampleBlock& block) {
  if (factor_ != 1.0) {
    // Every value of up to 32 bits and its product are exact enough in a double: the only
    // rounding is the one back to the width.
    for (uint16_t i = 0; i < block.count; ++i) {
      const double scaled = SampleValue(block, i, bits_) * factor_;
      StoreSampleValue(block, i, RoundToWidth(scaled, bits_), bits_);
    }
    MarkWidth(block, bits_);
  }
  return next_.Take(block);
}

}  // namespace kwm::dsp
