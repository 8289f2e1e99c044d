// Every raw layout the codec reads and writes, checked sample by sample against a plain
// reading of the bytes, over blocks long enough to cross the runs it converts at a time
// and short enough to leave a remainder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/codec.hpp"
#include "platform/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Seeded so that every run, and any failure, sees the same bytes; each byte is the low 8 bits of
// one generator output.
std::vector<unsigned char> RandomBytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<unsigned char> bytes(n);
  for (auto& b : bytes) b = static_cast<unsigned char>(random());
  return bytes;
}

// The stored integer of `bytes` bytes at p, left-justified in 32 bits.
uint32_t IntegerAt(const unsigned char* p, uint8_t bytes, bool bigEndian) {
  uint32_t v = 0;
  // Bytes are gathered most significant first: for 3 little-endian bytes {01 02 03}, v becomes
  // 0x030201.
  for (uint8_t i = 0; i < bytes; ++i) v = v << 8 | p[bigEndian ? i : bytes - 1 - i];
  // Left-justifies the value: the 0x030201 example becomes 0x03020100; four bytes shift by 0.
  return v << (32 - 8 * bytes);
}

// The float at p as an integer of `bits` bits, left-justified: rounded to nearest (halves
// to even), clipped at full scale, not-a-number as silence.
uint32_t FloatAt(const unsigned char* p, uint8_t bytes, bool bigEndian, uint8_t bits) {
  unsigned char raw[8];
  // Puts the bytes least significant first, reversing big-endian input.
  for (uint8_t i = 0; i < bytes; ++i) raw[i] = p[bigEndian ? bytes - 1 - i : i];
  double x;
  if (bytes == 8) {
    std::memcpy(&x, raw, 8);
  } else {
    float f;
    std::memcpy(&f, raw, 4);
    x = f;
  }
  // For 16 bits, full is 32768: 1.0 scales to 32768 and is clamped to 32767 before rounding.
  const double full = std::ldexp(1.0, bits - 1);
  double scaled = std::isnan(x) ? 0.0 : std::clamp(x * full, -full, full - 1);
  // Under the default rounding mode, halves go to even: 0.5 gives 0, 2.5 gives 2, 32766.5 gives
  // 32766.
  scaled = std::nearbyint(scaled);
  // Going through int32_t keeps the two's-complement pattern of negatives before the left shift.
  return static_cast<uint32_t>(static_cast<int32_t>(scaled)) << (32 - bits);
}

struct LayoutCase {
  std::string name;
  DataLayout layout;
};

DataLayout Layout(uint8_t bytes, bool bigEndian, uint8_t channels, uint8_t take,
                  bool isFloat = false, uint8_t bits = 0) {
  DataLayout layout;
  layout.bytes = bytes;
  // Bits default to the full width of the stored bytes.
  layout.bits = bits != 0 ? bits : static_cast<uint8_t>(8 * bytes);
  layout.bigEndian = bigEndian;
  layout.twosComplement = true;
  layout.isFloat = isFloat;
  layout.channels = channels;
  // `take` is the 1-based channel read from each frame.
  layout.take = take;
  return layout;
}

// 4 widths × 2 byte orders × (1 + 2 + 3) channel choices: 48 layouts.
std::vector<LayoutCase> IntegerLayouts() {
  std::vector<LayoutCase> cases;
  for (uint8_t bytes = 1; bytes <= 4; ++bytes) {
    for (bool big : {false, true}) {
      for (uint8_t channels = 1; channels <= 3; ++channels) {
        for (uint8_t take = 1; take <= channels; ++take) {
          cases.push_back({std::to_string(bytes) + (big ? " BE" : " LE") + " channel " +
                               std::to_string(take) + " of " + std::to_string(channels),
                           Layout(bytes, big, channels, take)});
        }
      }
    }
  }
  return cases;
}

// Blocks of one sample, of a few, and of the sizes the programs read, one after another,
// so that frames lie across every place where the file's buffer is refilled.
constexpr uint16_t kCounts[] = {1, 17, 4999, kMaxBlockSamples, 600};

TEST(CodecLayouts, IntegerFramesReadAsTheirBytesSay) {
  TempDir dir;
  const std::string path = dir / "FRAMES";
  constexpr size_t kFrames = 40000;
  for (const LayoutCase& c : IntegerLayouts()) {
    SCOPED_TRACE(c.name);
    const DataLayout& layout = c.layout;
    const size_t frameBytes = size_t{layout.bytes} * layout.channels;
    // The seed mixes width and channel count so each layout gets different bytes.
    const auto bytes = RandomBytes(frameBytes * kFrames, layout.bytes * 3u + layout.channels);
    WriteBytes(path, bytes);
    auto file = platform::OpenForReading(path);
    auto block = std::make_unique<SampleBlock>();
    // Byte offset of the taken channel inside a frame: channel 2 of 3 at 2 bytes starts at byte 2.
    const size_t offset = size_t{layout.take - 1u} * layout.bytes;
    for (size_t read = 0, step = 0; read < kFrames; ++step) {
      // Sizes cycle through kCounts, and the last block is cut to the frames left.
      const auto n = static_cast<uint16_t>(std::min<size_t>(kCounts[step % 5], kFrames - read));
      ASSERT_EQ(ReadSampleBlock(file, *block, layout, n), kOk) << "at frame " << read;
      ASSERT_EQ(block->count, n);
      // Only layouts wider than 2 bytes carry data in the low 16 bits.
      EXPECT_EQ(block->wide, layout.bytes > 2);
      for (size_t i = 0; i < n; ++i) {
        const uint32_t v =
            IntegerAt(&bytes[(read + i) * frameBytes + offset], layout.bytes, layout.bigEndian);
        // The high 16 bits go to `words`: one byte 0xAB gives 0xAB00 with low bits 0.
        ASSERT_EQ(block->words[i], v >> 16) << "frame " << read + i;
        ASSERT_EQ(LowBits(*block, static_cast<uint16_t>(i)), v & 0xFFFF) << "frame " << read + i;
      }
      read += n;
    }
    // With every frame consumed, a further read fails and leaves an empty block.
    EXPECT_EQ(ReadSampleBlock(file, *block, layout, 10), kCantRead);
    EXPECT_EQ(block->count, 0);
  }
}

// Random bit patterns (every exponent, infinities, not-a-number) and the values where
// rounding and clipping decide.
std::vector<unsigned char> FloatBytes(uint8_t bytes, bool bigEndian, size_t n, uint8_t bits) {
  auto raw = RandomBytes(n * bytes, bytes * 7u + bits);
  const double full = std::ldexp(1.0, bits - 1);
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // Halves between steps check rounding to even, ±1.0, 0.999, -1.001 and 1e30 check clipping, and
  // -0.0, infinities and not-a-number check the special cases.
  const double edges[] = {0.5 / full, 1.5 / full, 2.5 / full, -0.5 / full,    -2.5 / full,
                          1.0,        -1.0,       0.999,      -1.001,         1e30,
                          -0.0,       kInfinity,  -kInfinity, std::nan(""), (full - 1.5) / full};
  // Edge values replace only the first samples, and only as many as n holds.
  for (size_t e = 0; e < std::size(edges) && e < n; ++e) {
    unsigned char le[8];
    if (bytes == 8) {
      std::memcpy(le, &edges[e], 8);
    } else {
      const auto f = static_cast<float>(edges[e]);
      std::memcpy(le, &f, 4);
    }
    // Stored in the layout's byte order, most significant byte first for big-endian.
    for (uint8_t b = 0; b < bytes; ++b) raw[e * bytes + b] = le[bigEndian ? bytes - 1 - b : b];
  }
  return raw;
}

TEST(CodecLayouts, FloatsRoundAndClipAsOneSampleAtATime) {
  TempDir dir;
  const std::string path = dir / "FLOATS";
  for (uint8_t bytes : {4, 8}) {
    for (bool big : {false, true}) {
      for (uint8_t bits : {16, 24, 32}) {
        for (uint8_t channels : {1, 2}) {
          // Taking the last channel makes each frame's value sit at the offset computed at `at`.
          const DataLayout layout = Layout(bytes, big, channels, channels, true, bits);
          constexpr size_t kFrames = 20000;
          SCOPED_TRACE(std::to_string(bytes) + (big ? " BE " : " LE ") + std::to_string(bits) +
                       " bits, " + std::to_string(channels) + " channels");
          const auto raw = FloatBytes(bytes, big, kFrames * channels, bits);
          WriteBytes(path, raw);
          auto file = platform::OpenForReading(path);
          auto block = std::make_unique<SampleBlock>();
          const size_t frameBytes = size_t{bytes} * channels;
          // Advances by the count the block reports, so the next block starts where this one
          // ended.
          for (size_t read = 0, step = 0; read < kFrames; read += block->count, ++step) {
            const auto n =
                static_cast<uint16_t>(std::min<size_t>(kCounts[step % 5], kFrames - read));
            ASSERT_EQ(ReadSampleBlock(file, *block, layout, n), kOk);
            // Floats always yield wide blocks, whatever `bits` is.
            ASSERT_TRUE(block->wide);
            for (size_t i = 0; i < n; ++i) {
              const size_t at = (read + i) * frameBytes + (channels - 1u) * bytes;
              const uint32_t v = FloatAt(&raw[at], bytes, big, bits);
              ASSERT_EQ(block->words[i], v >> 16) << "frame " << read + i;
              ASSERT_EQ(block->lows[i], v & 0xFFFF) << "frame " << read + i;
            }
          }
        }
      }
    }
  }
}

TEST(CodecLayouts, ACutFileGivesTheWholeFramesThatCame) {
  TempDir dir;
  const std::string path = dir / "CUT";
  for (const LayoutCase& c : IntegerLayouts()) {
    SCOPED_TRACE(c.name);
    const size_t frameBytes = size_t{c.layout.bytes} * c.layout.channels;
    // 5,000 whole frames and part of the next, which is dropped.
    auto bytes = RandomBytes(frameBytes * 5000 + frameBytes / 2, 3);
    WriteBytes(path, bytes);
    auto file = platform::OpenForReading(path);
    auto block = std::make_unique<SampleBlock>();
    // A short file is reported as kCantRead, yet the block keeps every whole frame read.
    EXPECT_EQ(ReadSampleBlock(file, *block, c.layout, 6000), kCantRead);
    EXPECT_EQ(block->count, 5000);
  }
}

// Blocks of every size in a row, behind a header of odd length, as a writer puts them.
TEST(CodecLayouts, SamplesAreWrittenInEveryWidthAndByteOrder) {
  TempDir dir;
  const std::string path = dir / "OUT";
  // A 13-byte header puts the samples at an odd offset in the file.
  constexpr size_t kHeader = 13;
  for (uint8_t bytes = 1; bytes <= 4; ++bytes) {
    for (bool big : {false, true}) {
      for (bool wide : {false, true}) {
        SCOPED_TRACE(std::to_string(bytes) + (big ? " BE" : " LE") + (wide ? " wide" : ""));
        std::vector<uint32_t> samples;
        {
          // The file is closed at the end of this scope, before its bytes are read back.
          auto file = platform::CreateFile(path);
          ASSERT_EQ(file.Write("HEADER-BYTES!", kHeader), kHeader);
          auto block = std::make_unique<SampleBlock>();
          for (uint16_t n : kCounts) {
            block->count = n;
            block->wide = wide;
            const auto random = RandomBytes(size_t{n} * 4, n + bytes);
            std::memcpy(block->words, random.data(), size_t{n} * 2);
            std::memcpy(block->lows, random.data() + size_t{n} * 2, size_t{n} * 2);
            for (size_t i = 0; i < n; ++i) {
              // The expected sample is left-justified in 32 bits, with its low half zero when the
              // block is not wide.
              samples.push_back(uint32_t{block->words[i]} << 16 | (wide ? block->lows[i] : 0));
            }
            ASSERT_EQ(WriteSampleBlock(file, *block, Layout(bytes, big, 1, 1)), kOk);
          }
          ASSERT_TRUE(file.Close());
        }
        const auto written = ReadBytes(path);
        // Each sample takes exactly `bytes` bytes after the header, so narrower widths drop the
        // low bytes.
        ASSERT_EQ(written.size(), kHeader + samples.size() * bytes);
        for (size_t i = 0; i < samples.size(); ++i) {
          for (uint8_t b = 0; b < bytes; ++b) {
            // Byte b is the b-th most significant: for 2 bytes, bits 31–24 and then 23–16.
            const auto expected = static_cast<unsigned char>(samples[i] >> (24 - 8 * b));
            // Big-endian stores byte b at position b; little-endian stores it reversed.
            ASSERT_EQ(written[kHeader + i * bytes + (big ? b : bytes - 1 - b)], expected)
                << "sample " << i << " byte " << int(b);
          }
        }
      }
    }
  }
}

TEST(CodecLayouts, SignAndWidthChangesTouchOnlyTheirBits) {
  auto block = std::make_unique<SampleBlock>();
  block->count = kMaxBlockSamples;
  block->wide = true;
  const auto random = RandomBytes(size_t{kMaxBlockSamples} * 4, 9);
  std::memcpy(block->words, random.data(), size_t{kMaxBlockSamples} * 2);
  std::memcpy(block->lows, random.data() + size_t{kMaxBlockSamples} * 2,
              size_t{kMaxBlockSamples} * 2);
  // A copy of the untouched block, to compare each change against.
  const auto before = std::make_unique<SampleBlock>(*block);

  FlipBlockSign(*block);
  // Keeping 20 bits keeps all 16 of `words` and the top 4 of `lows`, hence the mask 0xF000.
  ReduceBlockBits(*block, 20);
  for (size_t i = 0; i < kMaxBlockSamples; ++i) {
    ASSERT_EQ(block->words[i], before->words[i] ^ 0x8000) << i;
    ASSERT_EQ(block->lows[i], before->lows[i] & 0xF000) << i;
  }
  // At 7 bits only the top 7 of `words` remain (mask 0xFE00), and the block stops being wide.
  ReduceBlockBits(*block, 7);
  EXPECT_FALSE(block->wide);
  for (size_t i = 0; i < kMaxBlockSamples; ++i) {
    ASSERT_EQ(block->words[i], (before->words[i] ^ 0x8000) & 0xFE00) << i;
  }
}

}  // namespace
}  // namespace kwm
