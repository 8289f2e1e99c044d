#pragma once
// Sample data in memory (left-justified words of up to 32 bits), the raw sample data of
// KWM, WAV, SMP and AIFF files, and the sign and width conversions between formats.
#include <cstdint>

#include "platform/file.hpp"
#include "core/errors.hpp"
#include "core/sample_header.hpp"

namespace kwm {

using platform::File;

inline constexpr uint16_t kMaxBlockSamples = 6000;

// A sample is words[i] << 16 | lows[i]: the top 16 bits in words, as every 16-bit path
// has always moved them, and the next 16 bits in lows, meaningful only when wide is set
// (samples of more than 16 bits). Narrow paths never touch lows.
struct SampleBlock {
  uint8_t signedData = 0;  // 0: offset binary, 1: two's complement
  bool wide = false;
  uint16_t count = 0;
  uint16_t words[kMaxBlockSamples] = {};
  uint16_t lows[kMaxBlockSamples] = {};
};

// The low 16 bits of sample i: 0 unless the block is wide.
inline uint16_t LowBits(const SampleBlock& block, uint16_t i) {
  return block.wide ? block.lows[i] : 0;
}

// Mono, little-endian, offset binary samples of this width in 1 byte up to 8 bits, else 2:
// the data of KWM version 1, SDS and (signed) SMP files.
DataLayout NarrowLayout(uint8_t bits);

// The whole bytes that hold samples of this width, 1 to 4: (bits + 7) / 8 for 1 to 32 bits.
inline constexpr uint8_t ContainerBytes(uint8_t bits) {
  return bits <= 8 ? 1 : bits <= 16 ? 2 : bits <= 24 ? 3 : 4;
}

// Reads n frames (n at most 6000) of raw data in the layout, keeping one channel (or the
// mix) of each; 22 when fewer came, with count set to the frames that did. Float data
// become integers of layout.bits, rounded to nearest and clipped at full scale.
// signedData is left as it was. The bytes are converted where they lie in the file's
// buffer.
ErrorCode ReadSampleBlock(File& file, SampleBlock& block, const DataLayout& layout, uint16_t n);
// KWM and SMP data: 1 byte up to 8 bits, else 2.
ErrorCode ReadSampleBlock(File& file, SampleBlock& block, uint8_t bits, uint16_t n);

// Writes count mono samples of raw data in the layout; 21 when fewer bytes were written.
ErrorCode WriteSampleBlock(File& file, const SampleBlock& block, const DataLayout& layout);
ErrorCode WriteSampleBlock(File& file, const SampleBlock& block, uint8_t bits);

// The same with the convention looked up once before a copy loop, so that no block pays
// for a format lookup.
inline void SetBlockSignedness(SampleBlock& block, bool twosComplement) {
  block.signedData = twosComplement ? 1 : 0;
}
void ConvertBlockSignedness(SampleBlock& block, bool twosComplement);
void FlipBlockSign(SampleBlock& block);
// Clears every bit below the top `bits` of every sample.
void ReduceBlockBits(SampleBlock& block, uint8_t bits);

}  // namespace kwm
