#pragma once
// Sample data in memory (left-justified 16-bit words), the raw sample data of KWM, WAV
// and SMP files, and the sign and width conversions between formats.
#include <cstdint>

#include "platform/file.hpp"
#include "samplelib/errors.hpp"
#include "samplelib/sample_header.hpp"

namespace kwm {

using platform::File;

inline constexpr uint16_t kMaxBlockSamples = 6000;

struct SampleBlock {
  uint8_t signedData = 0;  // 0: offset binary, 1: two's complement
  uint16_t count = 0;
  uint16_t words[kMaxBlockSamples] = {};
};

// Bytes per sample in a file's raw data: 1 up to 8 bits, else 2. WAV files of 17 to 24
// bits hold 3 and of 25 to 32 bits 4, of which the top two carry the word.
uint8_t RawBytesPerSample(const FormatTag& tag, uint8_t bits);

// Reads n samples (n at most 6000) of raw data; 22 when fewer came, with count set to
// the samples that did. signedData is left as it was.
ErrorCode ReadSampleBlock(File& file, SampleBlock& block, uint8_t bits, uint16_t n);
ErrorCode ReadSampleBlock(File& file, SampleBlock& block, const FormatTag& tag, uint8_t bits,
                          uint16_t n);
// Writes count samples of raw data; 21 when fewer bytes were written.
ErrorCode WriteSampleBlock(File& file, const SampleBlock& block, uint8_t bits);
ErrorCode WriteSampleBlock(File& file, const SampleBlock& block, const FormatTag& tag,
                           uint8_t bits);

// True when the format keeps samples of this width in two's complement.
bool IsTwosComplement(const FormatTag& tag, uint8_t bits);
void SetBlockSignedness(SampleBlock& block, const FormatTag& tag, uint8_t bits);
void ConvertBlockSignedness(SampleBlock& block, const FormatTag& tag, uint8_t bits);
void FlipBlockSign(SampleBlock& block);
// Clears the lowest 16 - bits bits of every word when bits is below 16.
void ReduceBlockBits(SampleBlock& block, uint8_t bits);

}  // namespace kwm
