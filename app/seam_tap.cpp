/*
 * Passes every block on unchanged while copying two sets of samples into equal arrays: those in a
 * window around the loop start, and those around the sample after the loop end. Figure compares
 * the two arrays once the copy is done. position_ counts the samples seen so far, so blocks must
 * arrive in order from the first sample.
 */
#include "app/seam_tap.hpp"

#include <algorithm>

#include "dsp/sample_values.hpp"

namespace kwm {

SeamTap::SeamTap(BlockSink& next, const SampleHeader& header, uint8_t bits, int64_t halfWindow)
    : next_(next),
      bits_(bits),
      start_(header.loopStart),
      afterEnd_(int64_t{header.loopEnd} + 1),
      range_(dsp::SeamRangeOf(header.length, header.loopStart, header.loopEnd, halfWindow)) {
  // A range whose high bound is below its low bound gives size 0, so nothing is recorded and
  // Figure is told there is no data.
  const auto size = static_cast<size_t>(std::max<int64_t>(0, range_.high - range_.low + 1));
  atStart_.assign(size, 0);
  atAfter_.assign(size, 0);
}

ErrorCode SeamTap::Take(SampleBlock& block) {
  // Read before the next sink converts the block to its own sign convention.
  const auto size = static_cast<int64_t>(atStart_.size());
  for (uint16_t i = 0; i < block.count; ++i) {
    const int64_t p = position_ + i;
    // For example, with a loop start of 1000 and a low bound of -4, position 996 goes to index 0
    // and position 1000 to index 4.
    const int64_t fromStart = p - (start_ + range_.low);
    const int64_t fromAfter = p - (afterEnd_ + range_.low);
    if (fromStart >= 0 && fromStart < size) {
      atStart_[static_cast<size_t>(fromStart)] = dsp::SampleValue(block, i, bits_);
    }
    // If the two windows overlap, a sample is stored in both arrays.
    if (fromAfter >= 0 && fromAfter < size) {
      atAfter_[static_cast<size_t>(fromAfter)] = dsp::SampleValue(block, i, bits_);
    }
  }
  position_ += block.count;
  return next_.Take(block);
}

dsp::Seam SeamTap::Figure() const {
  dsp::SeamSums sums;
  for (size_t k = 0; k < atStart_.size(); ++k) {
    const double a = atStart_[k];
    const double d = a - atAfter_[k];
    sums.signal += a * a;
    sums.difference += d * d;
  }
  // The sums hold the squares of the start-side samples and the squares of their differences from
  // the after-end samples. The flag tells whether any sample was kept.
  return dsp::SeamFromSums({&sums, 1}, !atStart_.empty());
}

}  // namespace kwm
