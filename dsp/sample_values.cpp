/*
 * Reads and writes each sample as a 32-bit value built from a high 16-bit word and a low 16-bit
 * word, left-justified, so every width shares one layout and one sign flip.
 */
#include "dsp/sample_values.hpp"

#include <cmath>

namespace kwm::dsp {

namespace {

constexpr uint32_t kSignBit = 0x80000000u;

}  // namespace

int32_t SampleValue(const SampleBlock& block, uint16_t i, uint8_t bits) {
  // The value is left-justified, so the arithmetic right shift keeps its top bits and their sign.
  uint32_t raw = static_cast<uint32_t>(block.words[i]) << 16 | LowBits(block, i);
  // Unsigned data differs from signed only in the top bit: a word of 0x8000 with zero low bits
  // reads as 0.
  if (block.signedData == 0) raw ^= kSignBit;
  return static_cast<int32_t>(raw) >> (32 - bits);
}

void StoreSampleValue(SampleBlock& block, uint16_t i, int32_t value, uint8_t bits) {
  uint32_t raw = static_cast<uint32_t>(value) << (32 - bits);
  if (block.signedData == 0) raw ^= kSignBit;
  block.words[i] = static_cast<uint16_t>(raw >> 16);
  block.lows[i] = static_cast<uint16_t>(raw);
}

int32_t RoundToWidth(double value, uint8_t bits) {
  // std::round rounds halves away from zero, so −2.5 gives −3. A value of 40000.4 at 16 bits is
  // held at 32767.
  const double rounded = std::round(value);
  if (!(rounded >= static_cast<double>(LowestValue(bits)))) {
    // NaN lands here too: silence rather than an undefined conversion.
    return std::isnan(rounded) ? 0 : static_cast<int32_t>(LowestValue(bits));
  }
  if (rounded > static_cast<double>(HighestValue(bits))) {
    return static_cast<int32_t>(HighestValue(bits));
  }
  return static_cast<int32_t>(rounded);
}

}  // namespace kwm::dsp
