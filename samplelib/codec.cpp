#include "samplelib/codec.hpp"

#include <bit>
#include <cstring>

namespace kwm {
namespace {

static_assert(std::endian::native == std::endian::little,
              "16-bit sample words move between memory and files as they are");

ErrorCode ReadRaw(File& file, SampleBlock& block, uint8_t rawBytes, uint16_t n) {
  if (n > kMaxBlockSamples) n = kMaxBlockSamples;
  ErrorCode result = kOk;
  if (rawBytes == 2) {
    size_t got = file.Read(block.words, size_t{n} * 2);
    block.count = static_cast<uint16_t>(got / 2);
    if (got < size_t{n} * 2) result = kCantRead;
    return result;
  }
  uint8_t staging[kMaxBlockSamples * 4];
  size_t got = file.Read(staging, size_t{n} * rawBytes);
  uint16_t samples = static_cast<uint16_t>(got / rawBytes);
  if (got < size_t{n} * rawBytes) result = kCantRead;
  if (rawBytes == 1) {
    for (uint16_t i = 0; i < samples; ++i) block.words[i] = static_cast<uint16_t>(staging[i] << 8);
  } else {
    // The top two bytes of each little-endian sample are the word.
    const uint8_t* top = staging + rawBytes - 2;
    for (uint16_t i = 0; i < samples; ++i, top += rawBytes) {
      block.words[i] = static_cast<uint16_t>(top[0] | (top[1] << 8));
    }
  }
  block.count = samples;
  return result;
}

ErrorCode WriteRaw(File& file, const SampleBlock& block, uint8_t rawBytes) {
  size_t n = block.count;
  if (rawBytes == 2) {
    return file.Write(block.words, n * 2) == n * 2 ? kOk : kCantWrite;
  }
  uint8_t staging[kMaxBlockSamples * 4];
  if (rawBytes == 1) {
    for (size_t i = 0; i < n; ++i) staging[i] = static_cast<uint8_t>(block.words[i] >> 8);
  } else {
    std::memset(staging, 0, n * rawBytes);
    uint8_t* top = staging + rawBytes - 2;
    for (size_t i = 0; i < n; ++i, top += rawBytes) {
      top[0] = static_cast<uint8_t>(block.words[i] & 0xFF);
      top[1] = static_cast<uint8_t>(block.words[i] >> 8);
    }
  }
  return file.Write(staging, n * rawBytes) == n * rawBytes ? kOk : kCantWrite;
}

}  // namespace

uint8_t RawBytesPerSample(const FormatTag& tag, uint8_t bits) {
  if (bits <= 8) return 1;
  if (tag == kTagWav && bits > 16) return bits <= 24 ? 3 : 4;
  return 2;
}

ErrorCode ReadSampleBlock(File& file, SampleBlock& block, uint8_t bits, uint16_t n) {
  return ReadRaw(file, block, bits <= 8 ? 1 : 2, n);
}

ErrorCode ReadSampleBlock(File& file, SampleBlock& block, const FormatTag& tag, uint8_t bits,
                          uint16_t n) {
  return ReadRaw(file, block, RawBytesPerSample(tag, bits), n);
}

ErrorCode WriteSampleBlock(File& file, const SampleBlock& block, uint8_t bits) {
  return WriteRaw(file, block, bits <= 8 ? 1 : 2);
}

ErrorCode WriteSampleBlock(File& file, const SampleBlock& block, const FormatTag& tag,
                           uint8_t bits) {
  return WriteRaw(file, block, RawBytesPerSample(tag, bits));
}

bool IsTwosComplement(const FormatTag& tag, uint8_t bits) {
  return bits > 8 && (tag == kTagWav || tag == kTagSmp);
}

void SetBlockSignedness(SampleBlock& block, const FormatTag& tag, uint8_t bits) {
  block.signedData = IsTwosComplement(tag, bits) ? 1 : 0;
}

void ConvertBlockSignedness(SampleBlock& block, const FormatTag& tag, uint8_t bits) {
  if ((block.signedData != 0) != IsTwosComplement(tag, bits)) FlipBlockSign(block);
}

void FlipBlockSign(SampleBlock& block) {
  for (uint16_t i = 0; i < block.count; ++i) block.words[i] ^= 0x8000;
  block.signedData = block.signedData ? 0 : 1;
}

void ReduceBlockBits(SampleBlock& block, uint8_t bits) {
  if (bits >= 16) return;
  uint16_t mask = static_cast<uint16_t>(0xFFFF << (16 - bits));
  for (uint16_t i = 0; i < block.count; ++i) block.words[i] &= mask;
}

}  // namespace kwm
