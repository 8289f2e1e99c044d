// WAV files whose format chunk uses the extensible layout, as recording programs write
// them for samples wider than 16 bits.
#include <gtest/gtest.h>

#include "samplelib/codec.hpp"
#include "samplelib/formats.hpp"
#include "tests/formats/format_fixture.hpp"

namespace kwm::test {
namespace {

Bytes ExtensibleWav(uint16_t subFormat, uint32_t formatSize = 40) {
  Bytes b;
  Append(b, "RIFF");
  AppendLong(b, 0);
  Append(b, "WAVE");
  Append(b, "fmt ");
  AppendLong(b, formatSize);
  AppendWord(b, 0xFFFE);
  AppendWord(b, 1);          // channels
  AppendLong(b, 48000);      // rate
  AppendLong(b, 144000);     // byte rate
  AppendWord(b, 3);          // block alignment
  AppendWord(b, 24);         // bits
  AppendWord(b, 22);         // extension size
  AppendWord(b, 24);         // valid bits
  AppendLong(b, 4);          // channel mask
  AppendWord(b, subFormat);  // sub-format GUID
  for (unsigned char c :
       {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}) {
    b.push_back(c);
  }
  for (uint32_t i = 40; i < formatSize; ++i) b.push_back(0xEE);  // further extension bytes
  Append(b, "data");
  AppendLong(b, 6);
  for (unsigned char c : {0x00, 0x34, 0x12, 0xFF, 0xFF, 0xFF}) b.push_back(c);
  return b;
}

TEST(WavExtensible, PcmSubFormatReadsLikePcm) {
  for (uint32_t formatSize : {40u, 42u}) {
    ScratchFile scratch;
    auto file = scratch.Holding(ExtensibleWav(1, formatSize));
    SampleHeader header;
    ASSERT_EQ(ReadWavHeader(file, header), kOk) << formatSize;
    EXPECT_EQ(header.bits, 24);
    EXPECT_EQ(header.rate, 48000);
    EXPECT_EQ(header.length, 2);
    SampleBlock block;
    ASSERT_EQ(ReadSampleBlock(file, block, kTagWav, header.bits, 2), kOk);
    EXPECT_EQ(block.words[0], 0x1234);
    EXPECT_EQ(block.words[1], 0xFFFF);
  }
}

TEST(WavExtensible, OtherSubFormatsAndShortChunksAreNotPcm) {
  ScratchFile scratch;
  SampleHeader header;
  auto alawFile = scratch.Holding(ExtensibleWav(6));  // A-law
  EXPECT_EQ(ReadWavHeader(alawFile, header), kNotPcm);
  ScratchFile shortChunk;
  Bytes cut = ExtensibleWav(1, 40);
  PutLongAt(cut, 16, 18);  // a chunk too small to hold the sub-format
  auto cutFile = shortChunk.Holding(cut);
  EXPECT_EQ(ReadWavHeader(cutFile, header), kNotPcm);
}

}  // namespace
}  // namespace kwm::test
