#pragma once
// Samples of a block as signed integers of a given width, whatever the block's sign
// convention, and the rounding of processed values back to that width.
#include <cstdint>

#include "core/codec.hpp"

namespace kwm::dsp {

// The widths a stage processes: 1 to 32 bits.
inline constexpr bool IsSampleWidth(uint8_t bits) {
  return bits >= 1 && bits <= 32;
}

// The smallest and largest value of a signed sample of the width.
inline constexpr int64_t LowestValue(uint8_t bits) {
  return -(int64_t{1} << (bits - 1));
}
inline constexpr int64_t HighestValue(uint8_t bits) {
  return (int64_t{1} << (bits - 1)) - 1;
}

// Sample i as a signed value in steps of the width (bits below the width dropped).
int32_t SampleValue(const SampleBlock& block, uint16_t i, uint8_t bits);

// Stores a value of the width (already in range) as sample i, left-justified, in the
// block's sign convention, low 16 bits included. The block's wide flag is left alone, so
// that samples not yet read keep their low bits: MarkWidth once the block is done.
void StoreSampleValue(SampleBlock& block, uint16_t i, int32_t value, uint8_t bits);

// Wide exactly when the width is over 16 bits.
inline void MarkWidth(SampleBlock& block, uint8_t bits) {
  block.wide = bits > 16;
}

// The nearest value of the width (halves away from zero), held at the ends of its range:
// the stages never wrap around.
int32_t RoundToWidth(double value, uint8_t bits);

}  // namespace kwm::dsp
