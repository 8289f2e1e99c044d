/*
 * Moves sample data between files and SampleBlocks under a DataLayout, which comes from the format
 * table for a tag or else is a plain 1- or 2-byte mono layout. Mono integer data of 1 byte, or 2
 * little-endian bytes, are read straight into 16-bit words. Other data are read frame by frame.
 * Integers or floats in either byte order are decoded, one channel is picked or all are mixed, and
 * each sample is kept left-justified in 32 bits: the high half in words, the low half in lows,
 * with wide set. The sign helpers keep signedData in step with a format's convention.
 */
#include "samplelib/codec.hpp"

#include <bit>
#include <cmath>
#include <cstring>

#include "samplelib/format_table.hpp"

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
    // This direct read into words relies on the little-endian assertion; a short read leaves count
    // at the whole samples that arrived.
    size_t got = file.Read(block.words, size_t{n} * 2);
    block.count = static_cast<uint16_t>(got / 2);
    return got < size_t{n} * 2 ? kCantRead : kOk;
  }
  uint8_t staging[kMaxBlockSamples];
  size_t got = file.Read(staging, n);
  // A byte goes to the top of its word (0x7F becomes 0x7F00), so narrow blocks always hold 16-bit
  // values.
  for (size_t i = 0; i < got; ++i) block.words[i] = static_cast<uint16_t>(staging[i] << 8);
  block.count = static_cast<uint16_t>(got);
  return got < n ? kCantRead : kOk;
}

// The stored integer at p, left-justified in 32 bits, in the file's sign convention.
uint32_t IntegerAt(const uint8_t* p, uint8_t bytes, bool bigEndian) {
  uint32_t v = 0;
  if (bigEndian) {
    for (uint8_t i = 0; i < bytes; ++i) v = v << 8 | p[i];
  } else {
    for (uint8_t i = bytes; i > 0; --i) v = v << 8 | p[i - 1];
  }
  // Example: big-endian bytes 12 34 56 give 0x123456, shifted left by 8 to 0x12345600.
  return v << (32 - 8 * bytes);
}

// An IEEE float sample as a two's complement integer of `bits`, left-justified: rounded
// to nearest, clipped at full scale; not-a-number is silence.
uint32_t FloatAt(const uint8_t* p, uint8_t bytes, bool bigEndian, uint8_t bits) {
  uint8_t raw[8];
  for (uint8_t i = 0; i < bytes; ++i) raw[i] = bigEndian ? p[bytes - 1 - i] : p[i];
  double x;
  if (bytes == 8) {
    std::memcpy(&x, raw, 8);
  } else {
    float f;
    std::memcpy(&f, raw, 4);
    x = f;
  }
  // With 16 bits, full is 32768: 1.0 clips to 32767 and -1.0 gives -32768.
  const double full = std::ldexp(1.0, bits - 1);
  double scaled = std::nearbyint(x * full);
  if (!(scaled == scaled)) scaled = 0;  // NaN
  if (scaled > full - 1) scaled = full - 1;
  if (scaled < -full) scaled = -full;
  const auto value = static_cast<int64_t>(scaled);
  // Shifting the 64-bit unsigned form keeps a negative value's bit pattern in the low 32 bits.
  return static_cast<uint32_t>(static_cast<uint64_t>(value) << (32 - bits));
}

// One channel's sample of a frame, left-justified, in the layout's sign convention.
uint32_t ChannelAt(const uint8_t* frame, const DataLayout& layout, uint8_t channel) {
  const uint8_t* p = frame + size_t{channel} * layout.bytes;
  if (!layout.isFloat) return IntegerAt(p, layout.bytes, layout.bigEndian);
  const uint32_t v = FloatAt(p, layout.bytes, layout.bigEndian, layout.bits);
  // FloatAt always yields two's complement, so for an offset-binary layout the top bit is flipped
  // to match what IntegerAt gives.
  return layout.twosComplement ? v : v ^ kSignBit;
}

// The average of all channels at the sample width, rounded to nearest (halves upwards).
uint32_t MixAt(const uint8_t* frame, const DataLayout& layout) {
  const uint8_t bits = layout.bits == 0 || layout.bits > 32 ? 32 : layout.bits;
  const uint32_t flip = layout.twosComplement ? 0 : kSignBit;
  int64_t sum = 0;
  for (uint8_t c = 0; c < layout.channels; ++c) {
    // Each channel is made two's complement, then the arithmetic shift sign-extends it to the
    // sample width, so channels add as signed values.
    sum += static_cast<int32_t>(ChannelAt(frame, layout, c) ^ flip) >> (32 - bits);
  }
  const int64_t n = layout.channels;
  int64_t twice = 2 * sum + n;
  // This is floor((2·sum + n) / 2n), which rounds half up: a sum of 3 over 2 channels gives 8/4 =
  // 2, and a sum of -3 gives -1.
  int64_t mean = twice >= 0 ? twice / (2 * n) : -((-twice + 2 * n - 1) / (2 * n));
  return (static_cast<uint32_t>(mean) << (32 - bits)) ^ flip;
}

ErrorCode ReadFrames(File& file, SampleBlock& block, const DataLayout& layout, uint16_t n) {
  const size_t frameBytes = size_t{layout.bytes} * layout.channels;
  // This staging buffer holds 64 KiB; frames are read in as many rounds as it takes.
  uint8_t staging[1 << 16];
  const size_t framesPerRead = sizeof staging / frameBytes;
  // take counts channels from 1 unless it is kMixChannels.
  const uint8_t channel = layout.take == kMixChannels ? 0 : static_cast<uint8_t>(layout.take - 1);
  block.wide = true;
  block.count = 0;
  while (block.count < n) {
    const size_t left = size_t{n} - block.count;
    const size_t want = left < framesPerRead ? left : framesPerRead;
    // A partial frame at the end is dropped by the division. Fewer frames than wanted give
    // kCantRead, with count covering those decoded.
    const size_t got = file.Read(staging, want * frameBytes) / frameBytes;
    const uint8_t* frame = staging;
    for (size_t i = 0; i < got; ++i, frame += frameBytes) {
      const uint32_t v =
          layout.take == kMixChannels ? MixAt(frame, layout) : ChannelAt(frame, layout, channel);
      block.words[block.count + i] = static_cast<uint16_t>(v >> 16);
      block.lows[block.count + i] = static_cast<uint16_t>(v & 0xFFFF);
    }
    block.count = static_cast<uint16_t>(block.count + got);
    if (got < want) return kCantRead;
  }
  return kOk;
}

// Mono samples of 1 to 4 bytes in either byte order; 2-byte little-endian data are
// written as they lie in memory.
ErrorCode WriteRaw(File& file, const SampleBlock& block, uint8_t rawBytes, bool bigEndian) {
  size_t n = block.count;
  if (rawBytes == 2 && !bigEndian) {
    return file.Write(block.words, n * 2) == n * 2 ? kOk : kCantWrite;
  }
  uint8_t staging[kMaxBlockSamples * 4];
  uint8_t* out = staging;
  for (uint16_t i = 0; i < n; ++i, out += rawBytes) {
    // Rebuilds the left-justified 32-bit value; its top rawBytes bytes are written.
    const uint32_t v = uint32_t{block.words[i]} << 16 | LowBits(block, i);
    for (uint8_t b = 0; b < rawBytes; ++b) {
      const uint8_t byte = static_cast<uint8_t>(v >> (24 - 8 * b));  // most significant first
      // Little-endian output fills from the far end: three bytes of 0x12345600 become 56 34 12.
      out[bigEndian ? b : rawBytes - 1 - b] = byte;
    }
  }
  return file.Write(staging, n * rawBytes) == n * rawBytes ? kOk : kCantWrite;
}

DataLayout NarrowLayout(uint8_t bits) {
  DataLayout layout;
  // Up to 8 bits take one byte and anything wider takes two; the other fields keep DataLayout's
  // defaults.
  layout.bytes = bits <= 8 ? 1 : 2;
  layout.bits = bits;
  return layout;
}

}  // namespace

DataLayout LayoutOf(const FormatTag& tag, const SampleHeader& header) {
  const FormatDescriptor* format = FindFormat(tag);
  if (format == nullptr || format->layout == nullptr) return NarrowLayout(header.bits);
  return format->layout(header);
}

// Only bits is set, so a format's layout function sees an otherwise default header.
uint8_t RawBytesPerSample(const FormatTag& tag, uint8_t bits) {
  SampleHeader header;
  header.bits = bits;
  return LayoutOf(tag, header).bytes;
}

ErrorCode ReadSampleBlock(File& file, SampleBlock& block, const DataLayout& layout, uint16_t n) {
  if (n > kMaxBlockSamples) n = kMaxBlockSamples;
  // Mono integer data of one byte, or two little-endian bytes, take the narrow path.
  if (layout.channels == 1 && !layout.isFloat && layout.bytes <= 2 &&
      (!layout.bigEndian || layout.bytes == 1)) {
    return ReadNarrow(file, block, layout.bytes, n);
  }
  // Zero channels or bytes would make frameBytes, a divisor in ReadFrames, zero.
  if (layout.channels == 0 || layout.bytes == 0 || layout.bytes > 8) return kIllegalFormat;
  return ReadFrames(file, block, layout, n);
}

ErrorCode ReadSampleBlock(File& file, SampleBlock& block, const FormatTag& tag, uint8_t bits,
                          uint16_t n) {
  SampleHeader header;
  header.bits = bits;
  return ReadSampleBlock(file, block, LayoutOf(tag, header), n);
}

ErrorCode ReadSampleBlock(File& file, SampleBlock& block, uint8_t bits, uint16_t n) {
  return ReadSampleBlock(file, block, NarrowLayout(bits), n);
}

ErrorCode WriteSampleBlock(File& file, const SampleBlock& block, const DataLayout& layout) {
  // Writing uses only the layout's byte count and byte order.
  return WriteRaw(file, block, layout.bytes, layout.bigEndian);
}

ErrorCode WriteSampleBlock(File& file, const SampleBlock& block, const FormatTag& tag,
                           uint8_t bits) {
  SampleHeader header;
  header.bits = bits;
  return WriteSampleBlock(file, block, LayoutOf(tag, header));
}

ErrorCode WriteSampleBlock(File& file, const SampleBlock& block, uint8_t bits) {
  return WriteSampleBlock(file, block, NarrowLayout(bits));
}

bool IsTwosComplement(const FormatTag& tag, uint8_t bits) {
  SampleHeader header;
  header.bits = bits;
  return LayoutOf(tag, header).twosComplement;
}

void SetBlockSignedness(SampleBlock& block, const FormatTag& tag, uint8_t bits) {
  block.signedData = IsTwosComplement(tag, bits) ? 1 : 0;
}

void ConvertBlockSignedness(SampleBlock& block, const FormatTag& tag, uint8_t bits) {
  // This flips only when the block's label differs from the format's convention;
  // SetBlockSignedness relabels without touching the data.
  if ((block.signedData != 0) != IsTwosComplement(tag, bits)) FlipBlockSign(block);
}

void FlipBlockSign(SampleBlock& block) {
  // Flipping bit 15 switches 16-bit values between offset binary and two's complement; lows carry
  // no sign bit.
  for (uint16_t i = 0; i < block.count; ++i) block.words[i] ^= 0x8000;
  block.signedData = block.signedData ? 0 : 1;
}

void ReduceBlockBits(SampleBlock& block, uint8_t bits) {
  if (bits >= 32) return;
  if (bits >= 16) {
    if (!block.wide) return;
    // For 16 to 31 bits only lows are masked: 24 bits gives 0xFF00, and 16 bits clears lows
    // entirely.
    const auto mask = static_cast<uint16_t>(0xFFFF << (32 - bits));
    for (uint16_t i = 0; i < block.count; ++i) block.lows[i] &= mask;
    return;
  }
  // Below 16 bits, words are masked (12 bits keeps 0xFFF0) and clearing wide drops lows.
  const auto mask = static_cast<uint16_t>(0xFFFF << (16 - bits));
  for (uint16_t i = 0; i < block.count; ++i) block.words[i] &= mask;
  block.wide = false;
}

}  // namespace kwm
