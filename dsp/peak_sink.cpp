/*
 * Tracks the highest and lowest sample value it is given, in steps of its width; Begin clears
 * both, so the same sink can measure again.
 */
#include "dsp/peak_sink.hpp"

#include <algorithm>

#include "dsp/sample_values.hpp"

namespace kwm::dsp {

ErrorCode PeakSink::Begin(const SampleHeader&) {
  // Starting from 0 keeps highest at or above 0 and lowest at or below 0, so all-positive samples
  // still report a lowest of 0.
  levels_.highest = 0;
  levels_.lowest = 0;
  return IsSampleWidth(levels_.bits) ? kOk : kIllegalFormat;
}

ErrorCode PeakSink::Take(SampleBlock& block) {
  for (uint16_t i = 0; i < block.count; ++i) {
    const int32_t value = SampleValue(block, i, levels_.bits);
    levels_.highest = std::max(levels_.highest, value);
    levels_.lowest = std::min(levels_.lowest, value);
  }
  return kOk;
}

}  // namespace kwm::dsp
