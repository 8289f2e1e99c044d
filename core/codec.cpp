#include "core/codec.hpp"

#include <bit>
#include <cmath>
#include <cstring>

#include "core/sample_kernels.hpp"

namespace kwm {
namespace {

static_assert(std::endian::native == std::endian::little,
              "16-bit sample words move between memory and files as they are");

constexpr uint32_t kSignBit = 0x80000000u;

// Mono 16-bit little-endian data, the paths of every 16-bit file: one copy from the
// file's buffer into the block, as fast as a plain read.
ErrorCode ReadMono16(File& file, SampleBlock& block, uint16_t n) {
  block.wide = false;
  size_t got = file.Read(block.words, size_t{n} * 2);
  block.count = static_cast<uint16_t>(got / 2);
  return got < size_t{n} * 2 ? kCantRead : kOk;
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

// Frames whose samples go through the per-sample decoder: the mix of several channels,
// and integers wider than 4 bytes.
ErrorCode ReadDecodedFrames(File& file, SampleBlock& block, const DataLayout& layout, uint16_t n) {
  const size_t frameBytes = size_t{layout.bytes} * layout.channels;
  const size_t framesPerRead = File::kInPlaceBytes / frameBytes;
  const bool mix = layout.take == kMixChannels;
  const size_t offset = mix ? 0 : size_t{static_cast<uint8_t>(layout.take - 1)} * layout.bytes;
  block.wide = true;
  block.count = 0;
  ErrorCode result = kOk;
  WithSampleDecoder(layout, [&](auto sampleAt) {
    while (block.count < n) {
      const size_t left = size_t{n} - block.count;
      const size_t want = left < framesPerRead ? left : framesPerRead;
      const uint8_t* frames = nullptr;
      const size_t got = file.ReadInPlace(want * frameBytes, frames) / frameBytes;
      const uint8_t* frame = frames + offset;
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

// One channel of integer or float frames, converted where they lie in the file's buffer
// by the vectorised loops. Samples of up to 2 bytes leave the block narrow.
ErrorCode ReadChannel(File& file, SampleBlock& block, const DataLayout& layout, uint16_t n) {
  const size_t frameBytes = size_t{layout.bytes} * layout.channels;
  const size_t framesPerRead = File::kInPlaceBytes / frameBytes;
  const size_t offset = size_t{static_cast<uint8_t>(layout.take - 1)} * layout.bytes;
  block.wide = layout.isFloat || layout.bytes > 2;
  block.count = 0;
  while (block.count < n) {
    const size_t left = size_t{n} - block.count;
    const size_t want = left < framesPerRead ? left : framesPerRead;
    const uint8_t* frames = nullptr;
    const size_t got = file.ReadInPlace(want * frameBytes, frames) / frameBytes;
    uint16_t* words = block.words + block.count;
    uint16_t* lows = block.lows + block.count;
    if (layout.isFloat) {
      kernels::SplitFloats(frames + offset, frameBytes, layout.bytes, layout.bigEndian,
                           SignificantBits(layout), got, words, lows);
      if (!layout.twosComplement) kernels::FlipWords(words, got, 0x8000);
    } else {
      kernels::SplitIntegers(frames + offset, frameBytes, layout.bytes, layout.bigEndian, got,
                             words, lows);
    }
    block.count = static_cast<uint16_t>(block.count + got);
    if (got < want) return kCantRead;
  }
  return kOk;
}

// Mono samples of 1 to 4 bytes in either byte order; 2-byte little-endian data are
// written as they lie in memory, the others packed straight into the file's buffer.
ErrorCode WriteRaw(File& file, const SampleBlock& block, uint8_t rawBytes, bool bigEndian) {
  const size_t n = block.count;
  if (rawBytes == 2 && !bigEndian) {
    return file.Write(block.words, n * 2) == n * 2 ? kOk : kCantWrite;
  }
  if (rawBytes < 1 || rawBytes > 4) rawBytes = 4;
  const size_t samplesPerWrite = File::kInPlaceBytes / rawBytes;
  for (size_t at = 0; at < n; at += samplesPerWrite) {
    const size_t m = n - at < samplesPerWrite ? n - at : samplesPerWrite;
    uint8_t* room = file.WriteInPlace(m * rawBytes);
    if (room == nullptr) return kCantWrite;
    kernels::PackIntegers(block.words + at, block.wide ? block.lows + at : nullptr, rawBytes,
                          bigEndian, m, room);
  }
  return kOk;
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
  if (layout.channels == 1 && !layout.isFloat && layout.bytes == 2 && !layout.bigEndian) {
    return ReadMono16(file, block, n);
  }
  if (layout.channels == 0 || layout.bytes == 0 || layout.bytes > 8) return kIllegalFormat;
  if (layout.take == kMixChannels || (!layout.isFloat && layout.bytes > 4)) {
    return ReadDecodedFrames(file, block, layout, n);
  }
  return ReadChannel(file, block, layout, n);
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
  kernels::FlipWords(block.words, block.count, 0x8000);
  block.signedData = block.signedData ? 0 : 1;
}

void ReduceBlockBits(SampleBlock& block, uint8_t bits) {
  if (bits >= 32) return;
  if (bits >= 16) {
    if (!block.wide) return;
    kernels::MaskWords(block.lows, block.count, static_cast<uint16_t>(0xFFFF << (32 - bits)));
    return;
  }
  kernels::MaskWords(block.words, block.count, static_cast<uint16_t>(0xFFFF << (16 - bits)));
  block.wide = false;
}

}  // namespace kwm
