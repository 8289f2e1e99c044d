/*
 * Tests the sample-block helpers: turning words between the sign conventions of each format and
 * width, clearing low bits, and writing and reading blocks in raw files. A word is 16 bits with
 * the sample left-aligned, so an 8-bit value sits in the high byte. The round trip writes a block,
 * checks the raw bytes, then reads it back with the same tag and width.
 */
#include "formats/format_layout.hpp"

#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Converts one word from a source format to a destination format the way the copy loop
// does, and gives the word that would reach the destination.
uint16_t Convert(uint16_t word, const FormatTag& from, uint8_t fromBits, const FormatTag& to,
                 uint8_t toBits) {
  SampleBlock block;
  block.count = 1;
  block.words[0] = word;
  // The source tag and width go in first and the destination's second. A flipped top bit (0x1234
  // to 0x9234) therefore means one side stores offset values and the other two's complement.
  SetBlockSignedness(block, from, fromBits);
  ConvertBlockSignedness(block, to, toBits);
  return block.words[0];
}

TEST(Codec, SignConventionsAcrossFormats) {
  const struct {
    uint16_t in;
    const char* from;
    uint8_t fromBits;
    const char* to;
    uint8_t toBits;
    uint16_t out;
  } cases[] = {
      {0x0000, "WAV", 16, "KWM", 16, 0x8000},  // zero level of two's complement
      {0x8000, "WAV", 16, "KWM", 16, 0x0000},  // most negative value
      {0x8000, "WAV", 8, "SMP", 16, 0x0000},   // 8-bit WAV is unsigned
      {0xFF00, "WAV", 8, "SMP", 16, 0x7F00},
      {0x1234, "WAV", 16, "KWM", 8, 0x9234},  // high byte 0x92 reaches an 8-bit file
      {0x9200, "SDS", 8, "KWM", 8, 0x9200},   // 8 bits: the same byte everywhere
      {0x9200, "KWM", 8, "WAV", 8, 0x9200},
      {0x1234, "SDS", 16, "KWM", 16, 0x1234},
      {0x1234, "WAV", 16, "SMP", 16, 0x1234},
      {0x1234, "SDS", 12, "WAV", 16, 0x9234},
      {0x1234, "WAV", 16, "MIDI", 16, 0x9234},
      {0x1234, "WAV", 24, "SDS", 24, 0x9234},
  };
  // The cases show that 16-bit WAV and SMP agree, as do 16-bit SDS and KWM, and all 8-bit formats
  // listed agree. A 16-bit WAV word flips bit 15 on its way to KWM or MIDI.
  for (const auto& c : cases) {
    EXPECT_EQ(Convert(c.in, c.from, c.fromBits, c.to, c.toBits), c.out)
        << c.from << int(c.fromBits) << " to " << c.to;
  }
}

TEST(Codec, ReduceBlockBitsClearsLowBits) {
  // Only the top bits survive. 12 bits give 0x1230, 8 give 0x1200, and 1 keeps bit 15, which is 0
  // in 0x1234. Widths of 16 and above change nothing.
  for (auto [bits, expected] : {std::pair<uint8_t, uint16_t>{12, 0x1230},
                                {8, 0x1200},
                                {20, 0x1234},
                                {16, 0x1234},
                                {1, 0x0000}}) {
    SampleBlock block;
    block.count = 1;
    block.words[0] = 0x1234;
    ReduceBlockBits(block, bits);
    EXPECT_EQ(block.words[0], expected) << int(bits);
  }
}

TEST(Codec, ShortReadsReportWhatCame) {
  TempDir dir;
  std::string path = dir / "DATA";
  // 3001 bytes at 16 bits hold 1500 whole samples. A request for 5000 gives kCantRead but still
  // sets count to what arrived.
  WriteBytes(path, std::vector<unsigned char>(3001, 0x11));
  auto file = platform::OpenForReading(path);
  SampleBlock block;
  EXPECT_EQ(ReadSampleBlock(file, block, 16, 5000), kCantRead);
  EXPECT_EQ(block.count, 1500);  // the odd last byte is dropped

  WriteBytes(path, std::vector<unsigned char>(10, 0x42));
  file = platform::OpenForReading(path);
  EXPECT_EQ(ReadSampleBlock(file, block, 8, 20), kCantRead);
  EXPECT_EQ(block.count, 10);
  // At 8 bits each byte lands in the high half of its word.
  EXPECT_EQ(block.words[9], 0x4200);
}

TEST(Codec, RawRoundTripAtEveryWidth) {
  TempDir dir;
  // The third field is bytes per sample on disk. KWM keeps 24 bits in 2 bytes, while WAV uses 3
  // for 24 bits and 4 for 32.
  for (auto [tag, bits, bytesPerSample] : {std::tuple<const char*, uint8_t, size_t>{"KWM", 8, 1},
                                           {"KWM", 16, 2},
                                           {"KWM", 24, 2},
                                           {"WAV", 8, 1},
                                           {"WAV", 16, 2},
                                           {"WAV", 24, 3},
                                           {"WAV", 32, 4}}) {
    SampleBlock out;
    out.count = 300;
    for (uint16_t i = 0; i < out.count; ++i) {
      // 299 * 217 + 5 = 64888 stays below 0x10000. 8-bit cases keep only the high byte, since that
      // is all the file holds.
      out.words[i] = static_cast<uint16_t>(i * 217 + 5);
      if (bits <= 8) out.words[i] &= 0xFF00;
    }
    std::string path = dir / (std::string("RT.") + tag);
    {
      auto file = platform::CreateFile(path);
      ASSERT_EQ(WriteSampleBlock(file, out, FormatTag(tag), bits), kOk);
      ASSERT_TRUE(file.Close());
    }
    auto bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), out.count * bytesPerSample) << tag << int(bits);
    if (bytesPerSample == 3) {  // little-endian, the low byte of a 24-bit sample is 0
      EXPECT_EQ(bytes[0], 0);
      EXPECT_EQ(bytes[1], out.words[0] & 0xFF);
      EXPECT_EQ(bytes[2], out.words[0] >> 8);
    }
    auto file = platform::OpenForReading(path);
    SampleBlock in;
    ASSERT_EQ(ReadSampleBlock(file, in, FormatTag(tag), bits, out.count), kOk);
    ASSERT_EQ(in.count, out.count);
    for (uint16_t i = 0; i < out.count; ++i) ASSERT_EQ(in.words[i], out.words[i]) << i;
  }
}

TEST(Codec, EmptyBlockMovesNothing) {
  TempDir dir;
  auto file = platform::CreateFile(dir / "EMPTY");
  SampleBlock block;
  // A block holding no samples and a request for zero samples both give kOk, and the file stays
  // empty.
  EXPECT_EQ(WriteSampleBlock(file, block, 16), kOk);
  EXPECT_EQ(ReadSampleBlock(file, block, 16, 0), kOk);
  EXPECT_EQ(file.Size(), 0);
}

}  // namespace
}  // namespace kwm
