#include "core/codec.hpp"

#include <bit>
#include <cmath>
#include <cstring>


namespace kwm {
namespace {

static_assert(std::endian::native == std::endian::little,
              "16-bit sample words move between memory and files as they are");

constexpr uint32_t kSignBit = 0x80000000u;

// Mono data of 1 or 2 little-endian bytes: the paths of every 16-bit file, kept as fast
// as a plain read.
ErrorCode ReadNarrow(File& file, SampleBlock& block, uint8_t rawBytes, uint16_t n) {
  block.wide = false;
  if (rawBytes == 2) {
    size_t got = file.Read(block.words, size_t{n} * 2);
    block.count = static_cast<uint16_t>(got / 2);
    return got < size_t{n} * 2 ? kCantRead : kOk;
  }
  uint8_t staging[kMaxBlockSamples];
  size_t got = file.Read(staging, n);
  for (size_t i = 0; i < got; ++i) block.words[i] = static_cast<uint16_t>(staging[i] << 8);
  block.count = static_cast<uint16_t>(got);
  return got < n ? kCantRead : kOk;
}

// The stored integer at p, left-justified in 32 bits, in the file's sign convention.
template <uint8_t kBytes, bool kBigEndian>
inline uint32_t IntegerAt(const uint8_t* p) {
  uint32_t v = 0;
  for (uint8_t i = 0; i < kBytes; ++i) v = v << 8 | p[kBigEndian ? i : kBytes - 1 - i];
  return v << (32 - 8 * kBytes);
}

// Adding and taking away 1.5 * 2^52 rounds a double of magnitude below 2^51 to the
// nearest integer (halves to even) in the default rounding mode, without a library call.
constexpr double kRoundingShift = 6755399441055744.0;

// An IEEE float sample as a two's complement integer of `full` * 2 steps, left-justified
// by `shift`: rounded to nearest, clipped at full scale; not-a-number is silence.
template <bool kDouble, bool kBigEndian>
inline uint32_t FloatAt(const uint8_t* p, double full, uint8_t shift) {
  constexpr uint8_t kBytes = kDouble ? 8 : 4;
  uint8_t raw[kBytes];
  for (uint8_t i = 0; i < kBytes; ++i) raw[i] = p[kBigEndian ? kBytes - 1 - i : i];
  double x;
  if constexpr (kDouble) {
    std::memcpy(&x, raw, 8);
  } else {
    float f;
    std::memcpy(&f, raw, 4);
    x = f;
  }
  double scaled = x * full;
  if (!(scaled == scaled)) scaled = 0;  // NaN
  if (scaled > full - 1) scaled = full - 1;
  if (scaled < -full) scaled = -full;
  scaled = (scaled + kRoundingShift) - kRoundingShift;
  return static_cast<uint32_t>(static_cast<int32_t>(scaled)) << shift;
}

uint8_t SignificantBits(const DataLayout& layout) {
  return layout.bits == 0 || layout.bits > 32 ? 32 : layout.bits;
}

// Calls take(sampleAt) with the decoder of one channel's sample for the layout, chosen
// once per block so that the frame loop runs with fixed widths.
template <class Take>
void WithSampleDecoder(const DataLayout& layout, Take&& take) {
  const uint32_t flip = layout.twosComplement ? 0 : kSignBit;
  if (layout.isFloat) {
    const uint8_t bits = SignificantBits(layout);
    const double full = std::ldexp(1.0, bits - 1);
    const auto shift = static_cast<uint8_t>(32 - bits);
    if (layout.bytes == 8) {
      if (layout.bigEndian) {
        take([=](const uint8_t* p) { return FloatAt<true, true>(p, full, shift) ^ flip; });
      } else {
        take([=](const uint8_t* p) { return FloatAt<true, false>(p, full, shift) ^ flip; });
      }
    } else if (layout.bigEndian) {
      take([=](const uint8_t* p) { return FloatAt<false, true>(p, full, shift) ^ flip; });
    } else {
      take([=](const uint8_t* p) { return FloatAt<false, false>(p, full, shift) ^ flip; });
    }
    return;
  }
  const bool big = layout.bigEndian;
  switch (layout.bytes) {
    case 1:
      take([](const uint8_t* p) { return IntegerAt<1, false>(p); });
      break;
    case 2:
      big ? take([](const uint8_t* p) { return IntegerAt<2, true>(p); })
          : take([](const uint8_t* p) { return IntegerAt<2, false>(p); });
      break;
    case 3:
      big ? take([](const uint8_t* p) { return IntegerAt<3, true>(p); })
          : take([](const uint8_t* p) { return IntegerAt<3, false>(p); });
      break;
    default:
      big ? take([](const uint8_t* p) { return IntegerAt<4, true>(p); })
          : take([](const uint8_t* p) { return IntegerAt<4, false>(p); });
      break;
  }
}

// The average of all channels at the sample width, rounded to nearest (halves upwards).
template <class SampleAt>
inline uint32_t MixAt(const uint8_t* frame, const DataLayout& layout, SampleAt sampleAt) {
  const uint8_t bits = SignificantBits(layout);
  const uint32_t flip = layout.twosComplement ? 0 : kSignBit;
  int64_t sum = 0;
  const uint8_t* p = frame;
  for (uint8_t c = 0; c < layout.channels; ++c, p += layout.bytes) {
    sum += static_cast<int32_t>(sampleAt(p) ^ flip) >> (32 - bits);
  }
  const int64_t n = layout.channels;
  int64_t twice = 2 * sum + n;
  int64_t mean = twice >= 0 ? twice / (2 * n) : -((-twice + 2 * n - 1) / (2 * n));
  return (static_cast<uint32_t>(mean) << (32 - bits)) ^ flip;
}

ErrorCode ReadFrames(File& file, SampleBlock& block, const DataLayout& layout, uint16_t n) {
  const size_t frameBytes = size_t{layout.bytes} * layout.channels;
  uint8_t staging[1 << 16];
  const size_t framesPerRead = sizeof staging / frameBytes;
  const bool mix = layout.take == kMixChannels;
  const size_t offset = mix ? 0 : size_t{static_cast<uint8_t>(layout.take - 1)} * layout.bytes;
  block.wide = true;
  block.count = 0;
  ErrorCode result = kOk;
  WithSampleDecoder(layout, [&](auto sampleAt) {
    while (block.count < n) {
      const size_t left = size_t{n} - block.count;
      const size_t want = left < framesPerRead ? left : framesPerRead;
      const size_t got = file.Read(staging, want * frameBytes) / frameBytes;
      const uint8_t* frame = staging + offset;
      uint16_t* words = block.words + block.count;
      uint16_t* lows = block.lows + block.count;
      for (size_t i = 0; i < got; ++i, frame += frameBytes) {
        const uint32_t v = mix ? MixAt(frame, layout, sampleAt) : sampleAt(frame);
        words[i] = static_cast<uint16_t>(v >> 16);
        lows[i] = static_cast<uint16_t>(v & 0xFFFF);
      }
      block.count = static_cast<uint16_t>(block.count + got);
      if (got < want) {
        result = kCantRead;
        return;
      }
    }
  });
  return result;
}

// Writes the top kBytes bytes of each sample in the byte order, straight from the two
// halves of the sample.
template <uint8_t kBytes, bool kBigEndian, bool kWide>
void PackSamples(const SampleBlock& block, uint8_t* out) {
  const uint16_t* words = block.words;
  const uint16_t* lows = block.lows;
  for (uint16_t i = 0; i < block.count; ++i, out += kBytes) {
    const uint16_t word = words[i];
    const uint16_t low = kWide ? lows[i] : 0;
    const uint8_t bytes[4] = {static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word & 0xFF),
                              static_cast<uint8_t>(low >> 8), static_cast<uint8_t>(low & 0xFF)};
    for (uint8_t b = 0; b < kBytes; ++b) out[kBigEndian ? b : kBytes - 1 - b] = bytes[b];
  }
}

template <uint8_t kBytes, bool kBigEndian>
void PackSamples(const SampleBlock& block, uint8_t* out) {
  if (block.wide) {
    PackSamples<kBytes, kBigEndian, true>(block, out);
  } else {
    PackSamples<kBytes, kBigEndian, false>(block, out);
  }
}

// Mono samples of 1 to 4 bytes in either byte order; 2-byte little-endian data are
// written as they lie in memory.
ErrorCode WriteRaw(File& file, const SampleBlock& block, uint8_t rawBytes, bool bigEndian) {
  size_t n = block.count;
  if (rawBytes == 2 && !bigEndian) {
    return file.Write(block.words, n * 2) == n * 2 ? kOk : kCantWrite;
  }
  uint8_t staging[kMaxBlockSamples * 4];
  switch (rawBytes) {
    case 1:
      PackSamples<1, false>(block, staging);
      break;
    case 2:
      PackSamples<2, true>(block, staging);
      break;
    case 3:
      bigEndian ? PackSamples<3, true>(block, staging) : PackSamples<3, false>(block, staging);
      break;
    default:
      rawBytes = 4;
      bigEndian ? PackSamples<4, true>(block, staging) : PackSamples<4, false>(block, staging);
      break;
  }
  return file.Write(staging, n * rawBytes) == n * rawBytes ? kOk : kCantWrite;
}

}  // namespace

DataLayout NarrowLayout(uint8_t bits) {
  DataLayout layout;
  layout.bytes = bits <= 8 ? 1 : 2;
  layout.bits = bits;
  return layout;
}

ErrorCode ReadSampleBlock(File& file, SampleBlock& block, const DataLayout& layout, uint16_t n) {
  if (n > kMaxBlockSamples) n = kMaxBlockSamples;
  if (layout.channels == 1 && !layout.isFloat && layout.bytes <= 2 &&
      (!layout.bigEndian || layout.bytes == 1)) {
    return ReadNarrow(file, block, layout.bytes, n);
  }
  if (layout.channels == 0 || layout.bytes == 0 || layout.bytes > 8) return kIllegalFormat;
  return ReadFrames(file, block, layout, n);
}

ErrorCode ReadSampleBlock(File& file, SampleBlock& block, uint8_t bits, uint16_t n) {
  return ReadSampleBlock(file, block, NarrowLayout(bits), n);
}

ErrorCode WriteSampleBlock(File& file, const SampleBlock& block, const DataLayout& layout) {
  return WriteRaw(file, block, layout.bytes, layout.bigEndian);
}

ErrorCode WriteSampleBlock(File& file, const SampleBlock& block, uint8_t bits) {
  return WriteSampleBlock(file, block, NarrowLayout(bits));
}

void ConvertBlockSignedness(SampleBlock& block, bool twosComplement) {
  if ((block.signedData != 0) != twosComplement) FlipBlockSign(block);
}

void FlipBlockSign(SampleBlock& block) {
  for (uint16_t i = 0; i < block.count; ++i) block.words[i] ^= 0x8000;
  block.signedData = block.signedData ? 0 : 1;
}

void ReduceBlockBits(SampleBlock& block, uint8_t bits) {
  if (bits >= 32) return;
  if (bits >= 16) {
    if (!block.wide) return;
    const auto mask = static_cast<uint16_t>(0xFFFF << (32 - bits));
    for (uint16_t i = 0; i < block.count; ++i) block.lows[i] &= mask;
    return;
  }
  const auto mask = static_cast<uint16_t>(0xFFFF << (16 - bits));
  for (uint16_t i = 0; i < block.count; ++i) block.words[i] &= mask;
  block.wide = false;
}

}  // namespace kwm
